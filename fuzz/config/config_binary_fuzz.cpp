// The binary reader on arbitrary bytes: it either fails with the record unchanged or loads a
// record whose own image reads back to the same image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "config/config_binary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace merix;
    ModuleConfig config;
    config.appVersion = kProgramVersion;
    const ModuleConfig before = config;
    if (!parseConfigBinary(config, std::span(data, size))) {
        if (config.persistent() != before.persistent() || config.slotBase != before.slotBase) {
            std::abort();
        }
        return 0;
    }
    const ConfigBinary image = formatConfigBinary(config);
    ModuleConfig reread = config;
    if (!parseConfigBinary(reread, image))
        std::abort();
    if (formatConfigBinary(reread) != image)
        std::abort();
    return 0;
}
