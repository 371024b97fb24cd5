/*
 * Holds what the commands share: error lines that also yield the exit status, loading a record,
 * and printing it. The error functions return the status so that a command can report and leave in
 * one statement. Both printing functions gather their text in a string and write it to the stream
 * in one go, with slot addresses last and only on request.
 */
#include "config/config_fields.h"
#include "config/edit_values.h"
#include "ioassign/field_texts.h"
#include "merixcfg/commands.h"
#include "merixcfg/merixcfg.h"

namespace merix::cli {

int usageError(CommandContext& context, std::string_view command, std::string_view message) {
    context.err << "merixcfg " << command << ": " << message << " (see merixcfg --help)\n";
    return kExitUsage;
}

int fileError(CommandContext& context, const std::filesystem::path& path, std::string_view reason) {
    context.err << "merixcfg: " << path.string() << ": " << reason << '\n';
    return kExitFailure;
}

ModuleConfig startRecord() {
    ModuleConfig config;
    config.appVersion = kProgramVersion;
    return config;
}

// The file is read into a local record, so after a failure the caller gets nothing rather than a
// half-filled one.
std::optional<ModuleConfig> loadRecord(CommandContext& context, const std::filesystem::path& path) {
    ModuleConfig config = startRecord();
    if (const ConfigFileResult result = loadConfigFile(config, path); !result) {
        fileError(context, path, result.reason());
        return std::nullopt;
    }
    return config;
}

void printRecord(std::ostream& out, const ModuleConfig& config, bool withSlotBases) {
    std::string text = formatFieldLines(config);
    if (withSlotBases) {
        for (std::size_t s = 0; s < config.slotBase.size(); ++s) {
            text +=
                "slotBase[" + std::to_string(s) + "]=" + std::to_string(config.slotBase[s]) + '\n';
        }
    }
    out << text;
}

void printShownRecord(std::ostream& out, const ModuleConfig& config, bool withSlotBases,
                      const TextService& texts) {
    const io::FieldTextSource source = io::fieldTextsOf(texts);
    std::string text;
    // The order of the tests matters: a code with a known meaning prints as number and item, even
    // if its form is plain. Other plain fields print the bare number, and the rest are left to
    // shownFieldValue().
    for (const ConfigField& field : configFields()) {
        text.append(field.name);
        text += '=';
        if (std::optional<std::string> meaning = io::codeMeaning(field, config, source))
            text += std::to_string(field.read(config)) + " (" + *meaning + ')';
        else if (field.form == FieldForm::plain)
            text += std::to_string(field.read(config));
        else
            text += io::shownFieldValue(field, config, source);
        text += '\n';
    }
    if (withSlotBases) {
        // The same address reads differently in the two listings: 1664 from printRecord() is R3200
        // here, as 3 * 512 + 2 * 64 = 1664.
        for (std::size_t s = 0; s < config.slotBase.size(); ++s) {
            text += "slotBase[" + std::to_string(s) + "]=R" +
                    octal_edit::setValue(config.slotBase[s]) + '\n';
        }
    }
    out << text;
}

}  // namespace merix::cli
