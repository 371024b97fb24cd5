// The profile reader on arbitrary file bytes: any lookup must end, and a value found is non-empty
// valid UTF-8 of one line within the byte limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/profile.h"
#include "app/text_encoding.h"

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

void lookUp(std::string_view bytes, std::string_view section, std::string_view key) {
    const auto value = merix::findProfileValueInBytes(bytes, section, key);
    if (!value)
        return;
    check(!value->empty());
    check(merix::isValidUtf8(*value));
    check(value->find_first_of("\r\n") == std::string::npos);
    check(value->size() <= 4 * merix::kProfileValueMaxBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    lookUp(bytes, "Msg", "MSG1094");
    lookUp(bytes, "String", "IDD102_-1");
    lookUp(bytes, "Z4MERIX", "Language Type");
    // A section and key taken from the input itself, so that lookups also hit.
    const std::size_t split = bytes.find('\n');
    if (split != std::string_view::npos) {
        const std::string_view first = bytes.substr(0, split);
        const std::size_t equals = first.find('=');
        lookUp(bytes, first.substr(0, std::min(equals, first.size())),
               equals == std::string_view::npos ? first : first.substr(equals + 1));
    }
    const std::string utf8 = merix::gbkToUtf8(bytes);
    check(merix::isValidUtf8(utf8));
    check(merix::isValidUtf8(merix::gbkToUtf8(merix::utf8ToGbk(bytes))));
    return 0;
}
