// The PLC procedures of the configuration program: connecting to the server and the PLC,
// detecting the PLC and its MERIX slots, reading and writing a slot's module image, the status
// poll and the consistency check. Written once against PlcAccess (the server) and the window's
// Display, Prompts and Scheduler; the configuration lives in the record (ModuleConfig), the
// window's connection state in the Session beside it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_fields.h"
#include "config/module_config.h"
#include "procedures/plc_access.h"
#include "procedures/transfer_observer.h"
#include "resources/message_ids.h"
#include "transfer/module_image.h"
#include "ui/display.h"
#include "ui/prompts.h"
#include "ui/scheduler.h"

namespace merix {

// The text of a message id, from the language file or the built-in table (UTF-8).
using MessageLookup = std::function<std::string(int id)>;

inline constexpr int kStatusPeriodMs = 1000;
inline constexpr int kResultPauseMs = 2000;

// Start addresses used when the slot pointer words cannot be read (R3400, R3500, R3600, R4000).
inline constexpr std::array<uint16_t, 4> kSlotBaseFallback{1792, 1856, 1920, 2048};
// slotBaseRead when the pointer words could not be read: no valid start address is 0, so no
// slot's block counts as known (Session::pointerWordsKnown says the same for the write).
inline constexpr std::array<uint16_t, 4> kStartAddressUnknown{0, 0, 0, 0};

// The text without an incomplete character at its end (a name cut at a byte limit).
std::string wholeCharacters(std::string_view utf8);

// The slot list entry of a slot: " --Base0 Slot0--" to " --Base0 Slot3--".
std::string slotEntryText(int slot);
// The slot an entry names, -1 for any other text.
int slotOfEntry(const std::string& entry);

// The message box of a start-up that reached no server: what failed.
std::string connectProblemText(const MessageLookup& messages, const ConnectProblem& problem);

// Series text id of a supported PLC type code.
std::optional<int> seriesMessage(uint16_t plcTypeCode);
// Slot table byte -> slot for a PLC type code, three pairs in slot order; empty for an unsupported
// code.
std::vector<std::pair<int, int>> scannedSlots(uint16_t plcTypeCode);

// The message shown when the transfer of a block of the write command fails.
int writeFailureMessage(const WriteBlock& block);

// How far a write got: transfers confirmed and transfers it sends in all (the pointer word when
// it changes, the image blocks, the end code while the PLC runs).
struct WriteProgress {
    int written = 0;
    int total = 0;
};
// "已写入 N/M 块", from message kBlocksWritten.
std::string writtenBlocksText(const MessageLookup& messages, const WriteProgress& progress);

// The text with "%1" to "%9" replaced by the arguments in order.
std::string withArguments(std::string text, std::initializer_list<std::string> arguments);

// Image blocks: a slot's module uses kImageWords words from its start address.
bool blocksOverlap(uint16_t firstBase, uint16_t secondBase);
// Another slot of the PLC's family whose known block (the start address read from its pointer
// word) the block at `base` of `slot` would overlap; none when there is none. A pointer word
// holding 0 marks a module never configured: its block is not known.
std::optional<int> overlappingSlot(const ModuleConfig& config, int slot, uint16_t base);
// The refusal of such a start address, naming the other slot and its block.
std::string startAddressOverlapText(const MessageLookup& messages, uint16_t base, int otherSlot,
                                    uint16_t otherBase);

// Message ids of the eight function fields (inputs A..D, OUT0..OUT3); none leaves the field as
// it is.
std::array<std::optional<int>, 8> functionLabelMessages(const PersistentConfig& cfg);

// The fields in which an image read back from a slot disagrees with the configuration just
// written to it: only the words the write sent count, so words it left alone (a segment table
// of a channel not in multi-segment mode) never show. valueA is the written value, valueB the
// value read back.
std::vector<FieldDifference> verifyWrittenImage(const PersistentConfig& written, bool plcRunning,
                                                const ModuleImage& readBack);

// State of the main window's connection and transfers, kept beside the record.
struct Session {
    // A connection to a PLC is established and usable.
    bool online = false;
    // The PLC reported RUN or TERM RUN the last time its mode was read.
    bool plcRunning = false;
    // The last comparison found the record different from its transferred copy.
    bool configDiffers = false;
    uint16_t curBase = 0xFFFF;
    uint32_t connectionId = 0;
    std::array<uint8_t, 100> sendBuffer{};
    std::array<uint8_t, kImageBytes> readBuffer{};
    std::string statusText;
    std::string commInfoText;
    std::vector<int> slotList;  // slots in the slot list, in list order
    // Buffers of the registered poll list: mode byte, sub-mode byte, image words 0..3.
    std::array<uint8_t, 1> pollMode{};
    std::array<uint8_t, 1> pollSubMode{};
    std::array<uint8_t, 8> pollStatusWords{};
    bool pollRegistered = false;
    uint16_t pollBase = 0;  // curBase when the poll list was registered
    // The last readModule ran to its end: the record holds the current slot's image.
    bool imageRead = false;
    // The slot pointer words were read from the PLC: slotBase and slotBaseRead are the PLC's,
    // not the fallback start addresses.
    bool pointerWordsKnown = false;
    // The module holds what the transferred copy says. False after a write that failed part
    // way (a timed-out block may even land later) until a complete read or write.
    bool plcHoldsCopy = true;
    // The slot whose module the transferred copy came from (-1: none yet).
    int copySlot = -1;
};

// Every procedure returns true when it ran to its end (a check: when the value was valid), false
// when it stopped early, failed, or did not start. One procedure runs at a time: the waits of a
// transfer, a box or the pause let the window dispatch timers and posted calls, and a command
// that arrives meanwhile does not start. A status tick that arrives meanwhile is skipped and
// owed (the timer restarts when the running procedure ends without having set the timer
// itself); a posted start-up is posted again once the running procedure has ended.
class Procedures {
  public:
    Procedures(ModuleConfig& config, PlcAccess& plc, Display& display, Prompts& prompts,
               Scheduler& scheduler, MessageLookup messages);

    // Commands: what the window's events run (docs/procedures.md has the table).
    // Connection (the posted start-up, button "选择连接").
    bool startupConnect();
    bool selectConnection();
    // Transfers (buttons "写入PLC" and "从PLC读出").
    bool writeModule();
    bool readModule();
    // A start address edit lost the focus: true when it holds a valid address (or the slot is
    // none); otherwise a box and the slot's start value.
    bool validateSlotBase(int slot);
    // Button "刷新信息".
    bool refreshInfo();
    // The connection state label clicked.
    bool closeConnectionCommand();
    // After an edit while on-line: compare, then "不同" or "相同".
    bool showConsistency();
    // The status timer's timeout.
    bool pollTick();
    // When the window goes: a link without a complete connection is released.
    bool releaseLink();

    // Steps the commands run, open for callers that drive a sequence themselves (merixcfg,
    // tests); they do not take the one-at-a-time guard.
    bool detectPlcType();
    bool scanSlots();
    void showRunModeDialog();
    bool readSlotPointers();
    bool readPlcMode();
    void registerPoll();
    void snapshotConfig();
    void compareWithCopy();
    void updateFunctionLabels();
    // The consistency label when there is nothing to compare with: `shown` on the button face,
    // in the window's text colour.
    void showNoComparison(const std::string& shown);
    // The persistent fields in which the record differs from the transferred copy; valueA is the
    // record's value, valueB the copy's.
    std::vector<FieldDifference> differencesFromCopy() const;

    // Before a write the user sees what it changes in the module and confirms it: an option of
    // the user's, off by default (then the write asks nothing more).
    void setCompareBeforeWrite(bool on) { compareBeforeWrite_ = on; }
    bool compareBeforeWrite() const { return compareBeforeWrite_; }
    // The transferred copy is what the current slot's module holds.
    bool plcCopyKnown() const;

    // A procedure is running (the window must not go away meanwhile).
    bool busy() const { return running_; }

    // Told about every write and every read of the module image that starts, in the order added.
    void addTransferObserver(TransferObserver* observer) { observers_.push_back(observer); }

    const Session& session() const { return session_; }
    Session& session() { return session_; }

  private:
    // Runs `steps` unless another procedure runs; settles what arrived meanwhile afterwards.
    bool exclusive(const std::function<bool()>& steps);
    bool startupSteps();
    bool readModuleSteps();
    bool readModuleImageSteps();
    // What the observers are told when a write or read ends.
    TransferOutcome transferStart(TransferKind kind);
    void reportTransfer(TransferOutcome outcome, bool ok);
    // The round trips of the running write or read: the first `total` are planned, and each
    // transfer counts one; `remaining` plans the rest from the round trips done so far.
    void beginSteps(TransferKind kind, int total);
    void planRemainingSteps(int remaining);
    void reportSteps();
    bool validateSlotBaseStep(int slot);
    enum class WriteCheck { confirmed, cancelled, readFailed };
    // The comparison before a write; with no known copy, the offer to read it first.
    WriteCheck checkWrite(int slot);
    // The module's configuration of `slot` read into the transferred copy; the record stays.
    bool readPlcCopy(int slot);
    // After a scan: the slot stays selected when the list still offers it.
    void keepSelectedSlot(int slot);
    // Reads the pointer words that could not be read before.
    void learnPointerWords();
    // "相同" or "不同" from configDiffers.
    void showConsistencyLabel();

    std::string text(int id) const { return messages_(id); }
    void startTimer();
    void stopTimer();
    void showStatus(const std::string& text);
    void showCommInfo(const std::string& text);
    void setButtons(std::initializer_list<int> ids, bool enabled);
    void enableConnectionButtons();
    // Ends a command that stopped without losing the connection: its buttons come back and,
    // while on-line, the status display keeps running.
    void endEarly();
    // A write transfer failed: the connection counts as lost; `status` says what failed.
    void loseConnection(const std::string& status);
    // A write refused before anything was sent: the box, the same text in the status line.
    void refuseWrite(const std::string& reason);
    // A write that failed after it began: the module may hold part of the record.
    void failWrite(int messageId, const WriteProgress& progress);
    void showConnected();
    void showConnectionError();
    void showSame();
    // Module mode label and the two scan times from image words 0 to 3.
    void showModuleStatus(const StatusWords& status);
    void showPlcMode(uint8_t mode, uint8_t subMode);
    void showStartAddresses();
    // The start address edits while the pointer words are not known.
    void showStartAddressesUnknown();
    void enableCurrentSlotEdit();
    // The start address of transfers and of the status poll; a registered poll list follows it.
    void setCurBase(uint16_t base);
    // Transfers through the send or read buffer; true on success.
    bool sendWords(uint32_t address, std::span<const uint16_t> words);
    bool readImage(uint16_t base);
    uint32_t transferOne(bool isWrite, uint16_t area, uint32_t address, uint16_t count,
                         std::span<uint8_t> data, uint32_t flags);

    ModuleConfig& cfg_;
    PlcAccess& plc_;
    Display& display_;
    Prompts& prompts_;
    Scheduler& scheduler_;
    MessageLookup messages_;
    Session session_;
    bool running_ = false;
    bool timerSet_ = false;  // the running procedure started or stopped the timer
    bool tickOwed_ = false;
    bool startupOwed_ = false;
    std::vector<TransferObserver*> observers_;
    std::optional<TransferSteps> steps_;  // while a write or read runs
    bool compareBeforeWrite_ = false;
    std::string stopText_;  // the status text the last command that ended early stopped with
};

}  // namespace merix
