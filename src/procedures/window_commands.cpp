#include "procedures/window_commands.h"

#include <utility>

#include "controls/edit_values.h"

namespace merix {

namespace {

const FileFilter kCfgFilter{"MERIX FILE (*.cfg)", "*.cfg"};
const FileFilter kTxtFilter{"文本文件 (*.txt)", "*.txt"};
const FileFilter kAllFilter{"所有文件 (*.*)", "*.*"};

}  // namespace

FileDialogRequest fileOperationsOpenRequest() {
    return {"", "*.*", {kCfgFilter, kTxtFilter, kAllFilter}, false};
}

FileDialogRequest fileOperationsSaveRequest(const MessageLookup& messages) {
    return {messages(msg::kDefaultFileName), "*.txt", {kCfgFilter, kTxtFilter, kAllFilter}, true};
}

FileDialogRequest saveBeforeSwitchRequest(const MessageLookup& messages) {
    return {messages(msg::kDefaultFileName), "*.txt", {kTxtFilter, kAllFilter}, true};
}

std::filesystem::path pathFromUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string unsupportedExtensionText(const std::string& path) {
    return "不能保存为 " + path + "：\r\n只支持 .cfg (MERIX FILE) 和 .txt (文本文件) 两种格式。";
}

std::string unsupportedExtensionStatus() {
    return "文件类型不支持...";
}

std::string fileFailureText(const std::string& path, const ConfigFileResult& result) {
    return "文件 " + path + " 操作失败：\r\n" + result.reason();
}

WindowCommands::WindowCommands(ModuleConfig& config, Procedures& procedures, Display& display,
                               Prompts& prompts, Scheduler& scheduler, MessageLookup messages)
    : cfg_(config),
      procedures_(procedures),
      display_(display),
      prompts_(prompts),
      scheduler_(scheduler),
      messages_(std::move(messages)) {}

bool WindowCommands::isOnline() const {
    return procedures_.session().online;
}

void WindowCommands::showConsistencyOffline() {
    display_.setLabel(control::kConsistency, text(msg::kSame), colour::kGood, colour::kBlack);
}

void WindowCommands::restoreDefaultsCommand() {
    if (!prompts_.askYesNo(text(msg::kRestoreDefaultsQuestion)))
        return;
    cfg_.restoreDefaults();
    // On-line the PLC still holds what was transferred: say whether the defaults equal it, and
    // keep configDiffers true so that a slot switch asks before the defaults are lost.
    if (isOnline())
        procedures_.showConsistency();
    else
        showConsistencyOffline();
    procedures_.updateFunctionLabels();
    for (int slot = 0; slot < 4; ++slot) {
        const int id = control::startAddress(slot);
        if (slot == cfg_.curSlot)
            display_.setText(id, octal_edit::setValue(cfg_.slotBase[slot]));
        display_.setEnabled(id, slot == cfg_.curSlot);
    }
}

void WindowCommands::showCurrentSlotInList() {
    const std::vector<int>& slots = procedures_.session().slotList;
    std::vector<std::string> entries;
    int selected = -1;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        entries.push_back(slotEntryText(slots[i]));
        if (slots[i] == cfg_.curSlot)
            selected = static_cast<int>(i);
    }
    display_.setSlotList(entries, selected);
}

void WindowCommands::selectSlot(const std::string& entryText) {
    const int slot = slotOfEntry(entryText);
    if (slot == cfg_.curSlot)
        return;
    if (procedures_.session().configDiffers && prompts_.askYesNo(text(msg::kSaveQuestion)) &&
        !saveConfigAs()) {
        showCurrentSlotInList();  // the unsaved record stays on its slot
        return;
    }
    cfg_.curSlot = slot;
    procedures_.readModule();
}

bool WindowCommands::saveConfigAs() {
    const std::optional<std::string> chosen = prompts_.saveFile(saveBeforeSwitchRequest(messages_));
    if (!chosen)
        return false;
    const std::filesystem::path path = pathFromUtf8(*chosen);
    if (!configFileFormat(path)) {
        prompts_.messageBox(unsupportedExtensionText(*chosen));
        return false;
    }
    const ConfigFileResult result = saveConfigFile(cfg_, path);
    if (!result) {
        prompts_.messageBox(fileFailureText(*chosen, result));
        return false;
    }
    return true;
}

void WindowCommands::configureIo(const std::function<void()>& openDialog) {
    if (!isOnline()) {
        openDialog();
        procedures_.updateFunctionLabels();
        return;
    }
    scheduler_.stopStatusTimer();
    openDialog();
    scheduler_.startStatusTimer(kStatusPeriodMs);
    procedures_.updateFunctionLabels();
    procedures_.showConsistency();
}

std::optional<std::string> WindowCommands::loadConfigCommand() {
    const std::optional<std::string> chosen = prompts_.openFile(fileOperationsOpenRequest());
    if (!chosen)
        return text(msg::kLoadCancelled);
    const ConfigFileResult result = loadConfigFile(cfg_, pathFromUtf8(*chosen));
    switch (result.error) {
        case ConfigFileError::none:
            return text(msg::kLoadDone);
        case ConfigFileError::unknownExtension:
        case ConfigFileError::badFormat:
            return text(msg::kFileFormatError);
        default:
            prompts_.messageBox(fileFailureText(*chosen, result));
            return std::nullopt;
    }
}

std::optional<std::string> WindowCommands::saveConfigCommand() {
    const std::optional<std::string> chosen =
        prompts_.saveFile(fileOperationsSaveRequest(messages_));
    if (!chosen)
        return text(msg::kSaveCancelled);
    const std::filesystem::path path = pathFromUtf8(*chosen);
    if (!configFileFormat(path))
        return unsupportedExtensionStatus();
    const ConfigFileResult result = saveConfigFile(cfg_, path);
    if (!result) {
        prompts_.messageBox(fileFailureText(*chosen, result));
        return std::nullopt;
    }
    return text(msg::kSaveDone);
}

void WindowCommands::afterFileOperations() {
    procedures_.updateFunctionLabels();
    if (!isOnline())
        return;
    const bool fromSlot1 = cfg_.plcTypeCode == 85 || cfg_.plcTypeCode == 87;
    for (int slot = 0; slot < 4; ++slot) {
        const bool shown = fromSlot1 ? slot != 0 : slot != 3;
        display_.setText(control::startAddress(slot),
                         shown ? octal_edit::setValue(cfg_.slotBase[slot]) : "---");
    }
    procedures_.showConsistency();
}

}  // namespace merix
