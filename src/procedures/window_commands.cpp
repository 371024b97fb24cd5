/*
 * Runs the window's commands as short sequences: ask or open a dialog through Prompts, change the
 * shared record `cfg_`, then let Procedures and Display show the result. Whether a comparison with
 * the PLC makes sense is decided from the session's online flag, so most commands branch on it
 * after touching the record. The free functions first build the dialog requests and turn a
 * ConfigFileResult into text for the load and save paths. Slot changes by pick and by refresh meet
 * in switchToSlot, where the save question must come before the read.
 */
#include "procedures/window_commands.h"

#include <cerrno>

#include <utility>

#include "config/edit_values.h"
#include "transfer/plc_map.h"

namespace merix {

namespace {

// What the consistency label shows off-line, as before the first connection.
constexpr const char* kNothingToCompare = "....";

FileFilter cfgFilter(const MessageLookup& messages) {
    return {messages(msg::kBinaryFileFilter), "*.cfg"};
}
FileFilter txtFilter(const MessageLookup& messages) {
    return {messages(msg::kTextFileFilter), "*.txt"};
}
FileFilter allFilter(const MessageLookup& messages) {
    return {messages(msg::kAllFilesFilter), "*.*"};
}

// The text with each "%s" replaced by the next argument, in order.
std::string fillIn(std::string text, std::initializer_list<std::string_view> arguments) {
    // Example: "%s: %s" with "a.cfg" and "disk full" puts the path at 0, sets `from` to 5, finds
    // the second mark at 7 and gives "a.cfg: disk full".
    std::size_t from = 0;
    for (std::string_view argument : arguments) {
        const std::size_t at = text.find("%s", from);
        // Surplus arguments are dropped; surplus marks stay in the text as they are.
        if (at == std::string::npos)
            break;
        text.replace(at, 2, argument);
        // The search goes on behind the inserted text, so a path that itself contains "%s" does
        // not take the next argument.
        from = at + argument.size();
    }
    return text;
}

}  // namespace

FileDialogRequest fileOperationsOpenRequest(const MessageLookup& messages) {
    return {"", "*.*", {cfgFilter(messages), txtFilter(messages), allFilter(messages)}, false};
}

FileDialogRequest fileOperationsSaveRequest(const MessageLookup& messages) {
    return {messages(msg::kDefaultFileName),
            "*.txt",
            {cfgFilter(messages), txtFilter(messages), allFilter(messages)},
            true};
}

// Offers no "*.cfg" filter, but a name typed with another extension is still judged by
// configFileFormat in saveConfigAs, not by the filter.
FileDialogRequest saveBeforeSwitchRequest(const MessageLookup& messages) {
    return {
        messages(msg::kDefaultFileName), "*.txt", {txtFilter(messages), allFilter(messages)}, true};
}

std::filesystem::path pathFromUtf8(const std::string& utf8) {
    // The u8string tells the path its bytes are UTF-8. From a plain std::string, Windows would
    // decode them in the native narrow encoding and names outside it would be misread.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string unsupportedExtensionText(const MessageLookup& messages, const std::string& path) {
    return fillIn(messages(msg::kUnsupportedSaveName), {path});
}

std::string unsupportedExtensionStatus(const MessageLookup& messages) {
    return messages(msg::kUnsupportedFileType);
}

std::string fileFailureReason(const MessageLookup& messages, const ConfigFileResult& result) {
    // Also the value that stands for badFormat, whose case below leaves it unchanged.
    int kind = msg::kReasonBadFormat;
    switch (result.error) {
        case ConfigFileError::none:
            return {};
        case ConfigFileError::unknownExtension:
            kind = msg::kReasonUnknownExtension;
            break;
        case ConfigFileError::notFound:
            kind = msg::kReasonNotFound;
            break;
        case ConfigFileError::notAFile:
            kind = msg::kReasonNotAFile;
            break;
        case ConfigFileError::cannotRead:
            kind = msg::kReasonCannotRead;
            break;
        case ConfigFileError::cannotWrite:
            kind = msg::kReasonCannotWrite;
            break;
        case ConfigFileError::badFormat:
            break;
    }
    // The system's own text is English whatever the interface language, so only the causes a
    // user can act on are named, in the language file's words.
    int cause = 0;
    // 0 stays for "no cause to name"; the kind is then shown alone. A full disk during a write
    // gives kReasonCannotWrite combined with kReasonDiskFull.
    switch (result.systemError) {
        case EACCES:
        case EPERM:
            cause = msg::kReasonNoPermission;
            break;
        case ENOSPC:
        case EDQUOT:
            cause = msg::kReasonDiskFull;
            break;
        case EROFS:
            cause = msg::kReasonReadOnly;
            break;
        case ENOENT:
        case ENOTDIR:
            // A missing path component explains a failed write. For the other kinds the cause is
            // left out and the kind's own text stands alone.
            if (result.error == ConfigFileError::cannotWrite)
                cause = msg::kReasonNoFolder;
            break;
        default:
            break;
    }
    if (cause == 0)
        return messages(kind);
    return withArguments(messages(msg::kReasonWithCause), {messages(kind), messages(cause)});
}

std::string fileFailureText(const MessageLookup& messages, const std::string& path,
                            const ConfigFileResult& result) {
    return fillIn(messages(msg::kFileOperationFailed), {path, fileFailureReason(messages, result)});
}

// The record, Procedures, Display, Prompts and Scheduler are held by reference and must outlive
// this object; the message lookup is its own.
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
    // No PLC to compare with: neither "相同" nor "不同".
    procedures_.showNoComparison(kNothingToCompare);
}

void WindowCommands::restoreDefaultsCommand() {
    if (!prompts_.askYesNo(text(msg::kRestoreDefaultsQuestion)))
        return;
    cfg_.restoreDefaults();
    // On-line the PLC still holds what was transferred: say whether the defaults equal it, and
    // keep configDiffers true so that a slot switch asks before the defaults are lost. Off-line
    // there is nothing to compare with.
    if (isOnline())
        procedures_.showConsistency();
    else
        showConsistencyOffline();
    procedures_.updateFunctionLabels();
    // Just the current slot's address field is written and enabled; the others are disabled and
    // keep their text. With curSlot -1 all four end up disabled.
    for (int slot = 0; slot < 4; ++slot) {
        const int id = control::startAddress(slot);
        if (slot == cfg_.curSlot)
            display_.setText(id, octal_edit::setValue(cfg_.slotBase[slot]));
        display_.setEnabled(id, slot == cfg_.curSlot);
    }
}

void WindowCommands::putBackRecord(const PersistentConfig& values, uint16_t startAddress) {
    cfg_.persistent() = values;
    procedures_.updateFunctionLabels();
    // Without a selected slot `startAddress` is ignored, which also keeps -1 from indexing
    // slotBase.
    if (cfg_.curSlot >= 0 && cfg_.curSlot <= 3) {
        cfg_.slotBase[cfg_.curSlot] = startAddress;
        display_.setText(control::startAddress(cfg_.curSlot), octal_edit::setValue(startAddress));
    }
    // Off-line the label stays as it is, as after the I/O dialog: there is no PLC copy to
    // compare with.
    if (isOnline())
        procedures_.showConsistency();
}

void WindowCommands::showCurrentSlotInList() {
    const std::vector<int>& slots = procedures_.session().slotList;
    std::vector<std::string> entries;
    // Stays -1 when the current slot is not in the list, so no entry is marked as selected.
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
    // Picking the slot already selected neither asks nor reads again, so unsaved edits survive it.
    if (slot == cfg_.curSlot)
        return;
    switchToSlot(slot);
}

bool WindowCommands::switchToSlot(int slot) {
    // The order of the conditions carries the rule: no question when nothing differs, no file
    // dialog after a No, and a stop only when a wanted save did not happen. A No goes on to the
    // read.
    if (procedures_.session().configDiffers && prompts_.askYesNo(text(msg::kSaveQuestion)) &&
        !saveConfigAs()) {
        showCurrentSlotInList();  // the unsaved record stays on its slot
        return false;
    }
    // Set just before the read and not earlier, so that a refused switch leaves the record with
    // its own slot.
    cfg_.curSlot = slot;
    procedures_.readModule();
    return true;
}

void WindowCommands::refreshCommand() {
    const int before = cfg_.curSlot;
    // refreshInfo may itself move curSlot; an unchanged value means the selected slot is still the
    // right one and nothing has to be read.
    if (!procedures_.refreshInfo() || cfg_.curSlot == before)
        return;
    // The list no longer offers the slot the record belongs to: switch as a pick does, so the
    // record and "相同/不同" always belong to the selected slot.
    const int next = cfg_.curSlot;
    // Example: slot 2 was selected and the refresh moved to 0. curSlot goes back to 2 while the
    // save question runs, then switchToSlot(0) makes the change. If the save is cancelled, curSlot
    // becomes -1.
    cfg_.curSlot = before;
    if (!switchToSlot(next))
        cfg_.curSlot = -1;  // the record stays, but no slot is selected to write it to
}

bool WindowCommands::saveConfigAs() {
    const std::optional<std::string> chosen = prompts_.saveFile(saveBeforeSwitchRequest(messages_));
    if (!chosen)
        return false;
    const std::filesystem::path path = pathFromUtf8(*chosen);
    // Checked before saveConfigFile so that a refused name never reaches the write.
    if (!configFileFormat(path)) {
        prompts_.messageBox(unsupportedExtensionText(messages_, *chosen));
        return false;
    }
    const ConfigFileResult result = saveConfigFile(cfg_, path);
    if (!result) {
        prompts_.messageBox(fileFailureText(messages_, *chosen, result));
        return false;
    }
    // Reached after a successful write; cancelled, refused and failed saves leave the remembered
    // file alone.
    prompts_.rememberFile(*chosen);
    return true;
}

void WindowCommands::configureIo(const std::function<void()>& openDialog) {
    if (!isOnline()) {
        openDialog();
        procedures_.updateFunctionLabels();
        return;
    }
    // The dialog is modal and edits the record, so the periodic status work is paused around it.
    // The timer restarts before the labels are refreshed. Off-line the timer is left untouched.
    scheduler_.stopStatusTimer();
    openDialog();
    scheduler_.startStatusTimer(kStatusPeriodMs);
    procedures_.updateFunctionLabels();
    procedures_.showConsistency();
}

WindowCommands::ChosenFile WindowCommands::loadChosenFile(ModuleConfig& into, int cancelled) {
    const std::optional<std::string> chosen =
        prompts_.openFile(fileOperationsOpenRequest(messages_));
    // A cancel is told from a failure by its empty path and by the status text the caller passed
    // in.
    if (!chosen)
        return {false, {}, text(cancelled)};
    const ConfigFileResult result = loadConfigFile(into, pathFromUtf8(*chosen));
    // Wrong content or extension is reported in the dialog's status line; the remaining errors go
    // to a message box and return no status, so the dialog keeps the text it has.
    switch (result.error) {
        case ConfigFileError::none:
            return {true, *chosen, std::nullopt};
        case ConfigFileError::unknownExtension:
        case ConfigFileError::badFormat:
            return {false, *chosen, text(msg::kFileFormatError)};
        default:
            prompts_.messageBox(fileFailureText(messages_, *chosen, result));
            return {false, *chosen, std::nullopt};
    }
}

std::optional<std::string> WindowCommands::loadConfigCommand() {
    const ChosenFile load = loadChosenFile(cfg_, msg::kLoadCancelled);
    if (!load.loaded)
        return load.status;
    prompts_.rememberFile(load.path);
    return text(msg::kLoadDone);
}

WindowCommands::FileToCompare WindowCommands::fileToCompareCommand() {
    // Loading into a copy keeps the record intact even when the load fails; the copy is then
    // dropped and just the path and status are handed back.
    ModuleConfig copy = cfg_;
    ChosenFile chosen = loadChosenFile(copy, msg::kCompareCancelled);
    if (!chosen.loaded)
        return {std::nullopt, std::move(chosen.path), std::move(chosen.status)};
    return {std::move(copy), std::move(chosen.path), std::nullopt};
}

std::optional<std::string> WindowCommands::saveConfigCommand() {
    const std::optional<std::string> chosen =
        prompts_.saveFile(fileOperationsSaveRequest(messages_));
    if (!chosen)
        return text(msg::kSaveCancelled);
    const std::filesystem::path path = pathFromUtf8(*chosen);
    // Unlike saveConfigAs, a refused extension is answered with a status text instead of a message
    // box, because the file operation dialog is still open to show it.
    if (!configFileFormat(path))
        return unsupportedExtensionStatus(messages_);
    const ConfigFileResult result = saveConfigFile(cfg_, path);
    if (!result) {
        prompts_.messageBox(fileFailureText(messages_, *chosen, result));
        return std::nullopt;
    }
    prompts_.rememberFile(*chosen);
    return text(msg::kSaveDone);
}

void WindowCommands::afterFileOperations() {
    procedures_.updateFunctionLabels();
    if (!isOnline())
        return;
    // The slots of the PLC's family show their start address, the fourth "---"; a code of no
    // family shows slots 0 to 2.
    const std::optional<PlcFamily> family = plcFamily(cfg_.plcTypeCode);
    const int firstSlot = family ? family->firstSlot : 0;
    // While the pointer words are unknown a file's addresses are not the PLC's either.
    const bool known = procedures_.session().pointerWordsKnown;
    for (int slot = 0; slot < 4; ++slot) {
        // Example: with firstSlot 1, slots 1 to 3 show their addresses and slot 0 shows "---".
        // With firstSlot 0 it is slot 3 that shows "---".
        const bool shown = slot >= firstSlot && slot < firstSlot + PlcFamily::kSlots;
        display_.setText(control::startAddress(slot),
                         !shown  ? "---"
                         : known ? octal_edit::setValue(cfg_.slotBase[slot])
                                 : text(msg::kStartAddressNotRead));
    }
    procedures_.showConsistency();
}

}  // namespace merix
