// decodeImage on any 256 bytes, into a start-value record and into one left by an earlier decode;
// the record it leaves must encode, and encoding must not change it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "transfer/module_image.h"

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

void decodeAndEncode(const merix::ModuleImage& image, merix::ModuleConfig& cfg) {
    merix::decodeImage(image, cfg);
    const merix::PersistentConfig before = cfg.persistent();
    for (bool running : {false, true}) {
        const auto plan = merix::planWriteBlocks(cfg, running);
        check(plan.size() >= 8 && plan.size() <= 15);
        merix::ModuleImage written;
        for (const merix::WriteBlock& block : plan) {
            check(block.offset + block.words.size() <= merix::kImageWords);
            written.put(block.offset, block.words);
        }
    }
    check(cfg.persistent() == before);
    (void)merix::readStatusWords(image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const merix::ModuleImage first(bytes.first(std::min<std::size_t>(size, merix::kImageBytes)));
    merix::ModuleConfig cfg;
    decodeAndEncode(first, cfg);
    if (size > merix::kImageBytes) {
        decodeAndEncode(merix::ModuleImage(bytes.subspan(merix::kImageBytes)), cfg);
    }
    return 0;
}
