// The PLC procedures of the configuration program: connecting to the server and the PLC,
// detecting the PLC and its MERIX slots, reading and writing a slot's module image, the status
// poll and the consistency check. Written once against PlcAccess and Host; all state lives in
// the record (ModuleConfig) and in the Session beside it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/config_fields.h"
#include "config/module_config.h"
#include "procedures/host.h"
#include "procedures/plc_access.h"
#include "transfer/module_image.h"

namespace merix {

// The text of a message id, from the language file or the built-in table (UTF-8).
using MessageLookup = std::function<std::string(int id)>;

// Ids of the texts the procedures show.
namespace msg {
inline constexpr int kUnassigned = 1001;
inline constexpr int kIdle = 1002;
inline constexpr int kConnectionError = 1003;
inline constexpr int kConnected = 1004;
inline constexpr int kDiffers = 1005;
inline constexpr int kSame = 1006;
inline constexpr int kWriting = 1007;
inline constexpr int kNoModule = 1008;
inline constexpr int kTypeUnsupported = 1009;
inline constexpr int kStartAddressWriteFailed = 1010;
inline constexpr int kWriteDone = 1024;
inline constexpr int kStartAddressRangeRead = 1025;
inline constexpr int kReading = 1026;
inline constexpr int kReadFailed = 1027;
inline constexpr int kReadDone = 1028;
inline constexpr int kSlot0AddressInvalid = 1029;  // 1029..1032 for slots 0..3
inline constexpr int kModeReadFailed = 1034;
inline constexpr int kTypeReadFailed = 1035;
inline constexpr int kSpdWriteFailed = 1036;
inline constexpr int kCpuInfoFailed = 1037;
inline constexpr int kUnknownModule = 1045;
inline constexpr int kNoResponse = 1054;
inline constexpr int kCommError = 1055;
inline constexpr int kCommInfoError = 1056;
inline constexpr int kCommInfoGood = 1057;
inline constexpr int kStartAddressInRun = 1138;
}  // namespace msg

inline constexpr int kStatusPeriodMs = 1000;
inline constexpr int kResultPauseMs = 2000;
inline constexpr uint8_t kMerixSlotMark = 0x4A;

// Start addresses used when the slot pointer words cannot be read (R3400, R3500, R3600, R4000).
inline constexpr std::array<uint16_t, 4> kSlotBaseFallback{1792, 1856, 1920, 2048};

// The slot list entry of a slot: " --Base0 Slot0--" to " --Base0 Slot3--".
std::string slotEntryText(int slot);
// The slot an entry names, -1 for any other text.
int slotOfEntry(const std::string& entry);

// Series text id of a supported PLC type code.
std::optional<int> seriesMessage(uint16_t plcTypeCode);
// Slot table byte index -> slot for a PLC type code, three pairs; empty for an unsupported code.
std::vector<std::pair<int, int>> scannedSlots(uint16_t plcTypeCode);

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
    // The last readModule ran to its end: the record holds the current slot's image.
    bool imageRead = false;
};

class Procedures {
  public:
    Procedures(ModuleConfig& config, PlcAccess& plc, Host& host, MessageLookup messages);

    // Connection (start-up, button "选择连接", run-mode dialog). True when the sequence ended
    // on-line.
    bool startupConnect();
    bool selectConnection();
    int detectPlcType();
    int scanSlots();
    void showRunModeDialog();

    // Transfers (buttons "写入PLC" and "从PLC读出"). True when the command ran to its end.
    bool writeModule();
    bool readModule();
    int readSlotPointers();
    int validateSlotBase(int slot);

    // Consistency.
    void snapshotConfig();
    void compareWithCopy();
    // The persistent fields in which the record differs from the transferred copy; valueA is the
    // record's value, valueB the copy's.
    std::vector<FieldDifference> differencesFromCopy() const;
    // After an edit while on-line: compare, then "不同" or "相同".
    void showConsistency();

    // Status poll.
    void registerPoll();
    void pollTick();
    int readPlcMode();

    // Other window commands that talk to the PLC.
    void refreshInfo();
    void closeConnectionCommand();
    // When the window goes: a link without a complete connection is released.
    void releaseLink();

    void updateFunctionLabels();

    const Session& session() const { return session_; }
    Session& session() { return session_; }

  private:
    std::string text(int id) const { return messages_(id); }
    void showStatus(const std::string& text);
    void showCommInfo(const std::string& text);
    void setButtons(std::initializer_list<int> ids, bool enabled);
    void enableConnectionButtons();
    // Ends a command that stopped without losing the connection: its buttons come back and,
    // while on-line, the status display keeps running.
    void endEarly();
    // A write transfer failed: the connection counts as lost.
    void loseConnection(int messageId);
    void showConnected();
    void showConnectionError();
    void showSame();
    // Module mode label and the two scan times from image words 0 to 3.
    void showModuleStatus(const StatusWords& status);
    void showPlcMode(uint8_t mode, uint8_t subMode);
    void showStartAddresses();
    void enableCurrentSlotEdit();
    // Transfers through the send or read buffer; true on success.
    bool sendWords(uint32_t address, std::span<const uint16_t> words);
    bool readImage(uint16_t base);
    uint32_t transferOne(bool isWrite, uint16_t area, uint32_t address, uint16_t count,
                         std::span<uint8_t> data, uint32_t flags);

    ModuleConfig& cfg_;
    PlcAccess& plc_;
    Host& host_;
    MessageLookup messages_;
    Session session_;
};

}  // namespace merix
