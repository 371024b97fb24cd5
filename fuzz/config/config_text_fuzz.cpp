// The text reader on arbitrary bytes: it either fails with the record unchanged or loads values
// that the writer prints and the reader reads back exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/config_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace merix;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ModuleConfig config;
    const ModuleConfig before = config;
    if (!parseConfigText(config, text)) {
        if (config.persistent() != before.persistent())
            std::abort();
        return 0;
    }
    ModuleConfig reread;
    if (!parseConfigText(reread, formatConfigText(config)))
        std::abort();
    if (reread.persistent() != config.persistent())
        std::abort();
    if (reread.slotBase != before.slotBase)
        std::abort();
    return 0;
}
