// decodeImage on any 256 bytes, into a start-value record and into one left by an earlier decode:
// every function code the image holds for a position that takes it lands in the record, the
// record keeps only codes its positions take, and it encodes without being changed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "config/function_codes.h"
#include "transfer/module_image.h"

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

void decodeAndEncode(const merix::ModuleImage& image, merix::ModuleConfig& cfg) {
    merix::decodeImage(image, cfg);
    for (int k = 0; k < 4; ++k) {
        const uint32_t input = (image.words[merix::image_offset::kInputModes] >> (4 * k)) & 0x0F;
        check(merix::inputTakesCode(k, cfg.inputMode[k]));
        check(!merix::inputTakesCode(k, input) || cfg.inputMode[k] == input);
        const uint32_t output = (image.words[merix::image_offset::kOutputModes] >> (4 * k)) & 0x0F;
        check(merix::outputTakesCode(k, cfg.outputMode[k]));
        check(!merix::outputTakesCode(k, output) || cfg.outputMode[k] == output);
    }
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
