// merixcfg decode IMAGE [--base FILE]
#include <span>
#include <system_error>

#include "merixcfg/commands.h"
#include "merixcfg/merixcfg.h"
#include "transfer/module_image.h"

namespace merix::cli {

int runDecode(CommandContext& context) {
    std::optional<std::string> imagePath, basePath;
    const auto args = context.args;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--base") {
            if (i + 1 == args.size())
                return usageError(context, "decode", "--base needs a FILE");
            if (basePath)
                return usageError(context, "decode", "--base given twice");
            // Taking the next argument here means that a FILE beginning with a dash is not
            // mistaken for an option.
            basePath = args[++i];
        } else if (isOption(args[i])) {
            return usageError(context, "decode", "unknown option " + args[i]);
        } else if (imagePath) {
            return usageError(context, "decode", "expects one IMAGE");
        } else {
            imagePath = args[i];
        }
    }
    if (!imagePath)
        return usageError(context, "decode", "expects IMAGE");

    std::string bytes;
    // One byte more than an image is requested, so a file that is too long fails the size test
    // below without being read whole.
    if (const ConfigFileResult read = readFilePrefix(*imagePath, kImageBytes + 1, bytes); !read) {
        return fileError(context, *imagePath, read.reason());
    }
    if (bytes.size() != kImageBytes) {
        // The prefix does not tell how long a larger file is, so the message takes the size from
        // the file system, or the count of bytes read if that query fails.
        std::error_code ec;
        const auto size = std::filesystem::file_size(*imagePath, ec);
        return fileError(context, *imagePath,
                         "wrong size: " + std::to_string(ec ? bytes.size() : size) +
                             " bytes, a module image has 256");
    }

    // decodeImage changes this record in place. Whatever it does not set keeps the value from the
    // base file, or the start value without --base.
    std::optional<ModuleConfig> config = basePath ? loadRecord(context, *basePath) : startRecord();
    if (!config)
        return kExitFailure;

    const ModuleImage image(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    decodeImage(image, *config);
    const StatusWords status = readStatusWords(image);
    // The conversion to int makes the stream print the version as a number even if its type is a
    // character type.
    context.out << "run=" << (status.running ? 1 : 0) << "\nversion=" << int{status.version}
                << "\nscanTime=" << status.scanTime << "\nmaxScanTime=" << status.maxScanTime
                << '\n';
    printRecord(context.out, *config,
                basePath && configFileFormat(*basePath) == ConfigFileFormat::binary);
    return kExitOk;
}

}  // namespace merix::cli
