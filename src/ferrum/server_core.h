// What the server does, apart from sockets and timers: connections of clients to simulated
// links, transfers with their trace, poll lists, retentive state, and the control commands.
// Standard C++ only; the Qt layer feeds it decoded requests and sends what it returns.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ferrum/control_command.h"
#include "ferrum/link_config.h"
#include "ferrum/simulated_plc.h"
#include "ferrum/state_file.h"
#include "files/file_lock.h"
#include "files/replace_file.h"
#include "link/link_description.h"

namespace merix::ferrum {

using ClientId = uint64_t;

// Limits that keep one client from exhausting the server.
inline constexpr size_t kMaxPollsPerClient = 64;
inline constexpr size_t kMaxConnectionsPerClient = 64;
inline constexpr size_t kMaxPollItems = 256;
inline constexpr size_t kMaxPollBytesPerClient = 65536;

// The list header as it travels with every transfer and poll list.
struct ListHeader {
    uint32_t tag = 0;
    uint32_t info1 = 0;
    uint16_t info2 = 0;
    uint32_t info3 = 0xFFFFFFFFu;
    uint32_t info4 = 0;
    uint32_t info5 = 0;
    uint8_t flags = 0;  // bit 0 isWrite; bit 1 set by the server once a poll list holds data
};

// A memory item as it travels, with the fields the server only carries.
struct ListItem {
    MemoryAccess access;  // area, address, count, data (byteSize = data.size())
    uint16_t reserved = 0;
    uint32_t status = 0;
    uint16_t code = 0;
    uint8_t mark = 1;
    uint8_t flagBits = 0;  // bits 0..3
    uint16_t value = 0;
};

struct TransferListData {
    ListHeader header;
    std::vector<ListItem> items;
};

// A type-18 notice for one client.
struct Notice {
    ClientId client = 0;
    uint32_t p1 = 0;
    uint32_t p2 = 0;
};

// Notice codes (p1) and what p2 carries.
enum NoticeCode : uint32_t {
    kNoticeModeChanged = 1,   // p2: mode byte (266) | sub-mode byte (265) << 8
    kNoticeCableChanged = 2,  // p2: 1 pulled, 0 restored
};

// A list update (type 26) for one client.
struct PollUpdate {
    ClientId client = 0;
    uint32_t cookie = 0;
    TransferListData list;
};

// How a type-1 request {owner, option} is served.
struct OpenPlan {
    enum class Kind {
        Open,    // open link `link` (1, 2, ...) now
        Ask,     // ask the user first, with link `link` preselected
        Refuse,  // no such link: answer 0
    };
    Kind kind = Kind::Refuse;
    uint32_t link = 0;
};

// What decides whether the server can show its link chooser.
struct ChooserEnvironment {
    std::string display;         // DISPLAY
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string qpaPlatform;     // QT_QPA_PLATFORM
    bool disabled = false;       // ferrum --no-chooser
    bool helperFound = true;     // the chooser program is installed beside the server
};
// True when a chooser can be shown: a display to show it on (X11 or Wayland, not an offscreen
// or minimal platform), a chooser program, and no --no-chooser.
bool chooserAvailable(const ChooserEnvironment& environment);

struct ControlReply {
    bool ok = true;
    std::string text;  // lines, each ending in '\n'
    std::vector<Notice> notices;
    bool shutdown = false;
};

// One per link, in link order: the lock of the link's state file (FILE.lock beside it), none
// for a link without a state file.
using StateFileLocks = std::vector<std::unique_ptr<files::FileLock>>;
// Takes the locks of the state files named one per link (empty: none) before anything of them is
// touched. Nothing, with `error` and holding none, when another server holds one of them.
std::optional<StateFileLocks> lockStateFiles(const std::vector<std::string>& stateFiles,
                                             std::string* error);
std::vector<std::string> stateFilesOf(const ServerConfig& config);

class ServerCore {
  public:
    // `log` takes one line per event worth telling the user; `trace` one line per transfer.
    ServerCore(ServerConfig config, std::function<void(const std::string&)> log,
               std::function<void(const std::string&)> trace = {});

    // Takes the lock of every link's state file (lockStateFiles), and only then removes what
    // unfinished saves left and loads the retentive memory. False with `error`, having touched
    // nothing, when another server holds one of them. Until then the links start from their
    // configured memory; the locks go with the core.
    bool openStateFiles(std::string* error);
    // The same with the locks lockStateFiles took for this core's links.
    void openStateFiles(StateFileLocks locks);

    // A saved state is in place at once (it survives a killed server) but reaches the disk
    // only with syncState (it then survives a crash of the machine too): true while a save
    // waits for it.
    bool stateUnsynced() const;
    void syncState();

    size_t linkCount() const { return links_.size(); }
    SimulatedPlc& plc(size_t link) { return links_[link]->plc; }

    // Whether option 0 asks the user when there is more than one link (see planOpen).
    void setChooserAvailable(bool available) { chooserAvailable_ = available; }
    bool chooserAvailable() const { return chooserAvailable_; }
    // Type 1's option: n >= 1 opens the n-th link without asking (refused past the last link);
    // 0 opens the only link, or with several asks the user when a chooser can be shown (the
    // default link preselected), else opens the default link.
    OpenPlan planOpen(uint32_t option) const;
    // Opens a connection: option 0 the default (first) link, option n >= 1 the n-th; 0 = refused.
    uint32_t openConnection(ClientId client, uint32_t option);
    // The answer once the user has chosen: link `choice` (1, 2, ...) opened, 0 for a cancelled
    // choice or one past the last link.
    uint32_t openChosen(ClientId client, uint32_t choice);
    // Link `link` (0-based) as request 44 and the chooser describe it.
    link::LinkDescription describeLink(size_t link) const;
    // Type 5: 1 when the client's connection was closed, else 0.
    uint32_t closeConnection(ClientId client, uint32_t connectionId);
    // Type 16 / 17: 1 when the connection is the client's, else 0.
    uint32_t attach(ClientId client, uint32_t connectionId, bool attach);
    // Type 11: the link's name, or none for a connection that is not the client's.
    std::optional<std::string> connectionName(ClientId client, uint32_t connectionId) const;
    // Latency of the connection's link in ms (0 for an unknown connection).
    uint32_t latencyOf(ClientId client, uint32_t connectionId) const;

    // Type 21: serves the list and returns the result (0 = success, TransferResult otherwise);
    // read data lands in `list`. Confirmed mode answers the same value. A write to R memory of a
    // link with a state file is made only when the state is saved: otherwise nothing changes
    // and the result is kStateNotSaved.
    uint32_t transfer(ClientId client, uint32_t connectionId, TransferListData& list);

    // Type 23: a nonzero handle, or 0 when refused (unknown connection, a write list, a list
    // the PLC cannot serve, too many polls). The list is read at once: its first update waits
    // in takeUpdates for the client.
    uint32_t registerPoll(ClientId client, uint32_t connectionId, uint32_t cookie,
                          TransferListData list);
    // Types 24 and 25: 1 when the client's poll with that handle was removed, else 0.
    uint32_t unregisterPoll(ClientId client, uint32_t connectionId, uint32_t handle);
    // One poll period: every registered list is read again. Returns an update for each list
    // whose data, result or data flag changed since its client's last update (or that has one
    // unsent), for the clients that `ready` accepts (every client without it); a list of any
    // other client keeps only its latest data, unsent, until takeUpdates: a newer update
    // replaces one not yet sent.
    std::vector<PollUpdate> pollAll(const std::function<bool(ClientId)>& ready = {});
    // The unsent updates of `client`'s lists, each with its latest data; they count as sent.
    std::vector<PollUpdate> takeUpdates(ClientId client);
    size_t pollCount() const { return polls_.size(); }

    // Forgets everything of a client that went away.
    void dropClient(ClientId client);

    // Clients that hold a connection to the link (receivers of its notices).
    std::vector<ClientId> clientsOfLink(size_t link) const;
    // A client that is connected to the server: `notify` reaches it even without a connection.
    void noteClient(ClientId client) { knownClients_.insert(client); }

    // One line of the control protocol (docs/ferrum.md).
    ControlReply control(const std::string& line);

  private:
    struct LinkRuntime {
        explicit LinkRuntime(const LinkConfig& c) : plc(c) {}
        SimulatedPlc plc;
        uint32_t latencyMs = 0;
        std::unique_ptr<files::FileLock> stateLock;  // held while this core writes the state file
        bool unsynced = false;                       // saved, not yet flushed to the disk
        std::unique_ptr<StateStore> state;
        SimulatedPlc::Undo undo;  // of the write being saved (kept: no allocation per write)
    };
    struct Connection {
        ClientId client = 0;
        size_t link = 0;
        bool attached = false;
    };
    struct Poll {
        ClientId client = 0;
        uint32_t connectionId = 0;
        uint32_t cookie = 0;
        TransferListData list;
        bool unsent = false;  // read since its last update went out
    };

    const Connection* connection(ClientId client, uint32_t connectionId) const;
    // Reads the poll's list into its items; true when the data, the result or the data flag
    // changed.
    bool readPoll(Poll& poll);
    // Saves the link's R memory when it has a state file; false (with a log line) when it
    // could not be saved.
    bool saveState(size_t link);
    void traceList(uint32_t connectionId, const TransferListData& list, const char* direction,
                   uint32_t result);
    std::vector<Notice> noticeLink(size_t link, uint32_t p1, uint32_t p2) const;
    std::string status() const;
    // The control commands that change a link, and the link's name as its log lines begin.
    ControlReply setMode(size_t link, PlcMode mode);
    ControlReply setCable(size_t link, bool pull);
    std::string linkName(size_t link) const;

    std::vector<std::unique_ptr<LinkRuntime>> links_;
    std::map<uint32_t, Connection> connections_;
    std::map<uint32_t, Poll> polls_;
    std::set<ClientId> knownClients_;
    // The items of the transfer or poll being served, kept for the next one (no allocation per
    // request).
    std::vector<MemoryAccess> transferScratch_;
    uint32_t nextConnection_ = 1;
    bool chooserAvailable_ = false;
    uint32_t nextPoll_ = 1;
    std::function<void(const std::string&)> log_;
    std::function<void(const std::string&)> trace_;
    std::string traceLine_;
};

}  // namespace merix::ferrum
