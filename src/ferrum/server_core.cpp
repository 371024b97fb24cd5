/*
 * Holds one simulated PLC per link, with the connections and polls that clients have on them, and
 * serves transfers, periodic polling and control commands. A connection id works only for the
 * client that opened it. A write that touches R memory is saved to the link's state file before
 * its result goes back, and is undone when the save fails. openStateFiles belongs before the first
 * transfer, since restoring replaces R memory. Transfers and polls share scratch buffers and take
 * no lock here, so calls must not overlap.
 */
#include "ferrum/server_core.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <sstream>

#include "ferrum/state_file.h"
#include "files/replace_file.h"

namespace merix::ferrum {

namespace {

// UTC with milliseconds; the part up to the seconds is formatted once per second.
std::string_view timestamp() {
    using namespace std::chrono;
    // Buffer and cached second are per thread. The returned view points into that buffer, so it
    // holds until the next call on the same thread and must be copied to be kept longer. The start
    // value -1 makes the first call format the text.
    thread_local std::time_t second = -1;
    thread_local char text[64];
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    if (t != second) {
        second = t;
        std::tm tm{};
#ifdef _WIN32
        // The two platforms take the arguments in opposite order.
        gmtime_s(&tm, &t);
#else
        gmtime_r(&t, &tm);
#endif
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    }
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    // With a four-digit year the prefix ending in the dot fills positions 0 to 19, so the
    // milliseconds go to 20 to 22 and the Z to 23. 47 ms gives the digits 0, 4 and 7. snprintf's
    // terminating zero is overwritten, which is why the view carries an explicit length.
    text[20] = char('0' + ms / 100);
    text[21] = char('0' + ms / 10 % 10);
    text[22] = char('0' + ms % 10);
    text[23] = 'Z';
    return std::string_view(text, 24);
}

}  // namespace

ServerCore::ServerCore(ServerConfig config, std::function<void(const std::string&)> log,
                       std::function<void(const std::string&)> trace)
    : log_(std::move(log)), trace_(std::move(trace)) {
    for (const LinkConfig& c : config.links) {
        auto runtime = std::make_unique<LinkRuntime>(c);
        // The latency command changes this copy, so the configured value is just the starting
        // point.
        runtime->latencyMs = c.latencyMs;
        links_.push_back(std::move(runtime));
    }
}

// Gives one entry per link, empty for a link without a state file, so that an index here is also
// the link's index.
std::vector<std::string> stateFilesOf(const ServerConfig& config) {
    std::vector<std::string> files;
    for (const LinkConfig& link : config.links)
        files.push_back(link.stateFile);
    return files;
}

// Takes the locks as all or nothing: the first file that cannot be locked ends the call with none.
// On success the result is parallel to `stateFiles`, with a null entry for an empty name.
std::optional<StateFileLocks> lockStateFiles(const std::vector<std::string>& stateFiles,
                                             std::string* error) {
    StateFileLocks locks;
    for (const std::string& file : stateFiles) {
        // The null entry is added before the name is looked at, so a link without a state file
        // keeps its place and later locks stay in line with their links.
        locks.emplace_back();
        if (file.empty())
            continue;
        auto lock = std::make_unique<files::FileLock>();
        std::string why;
        const auto outcome = lock->tryLock(file + ".lock", &why);
        if (outcome != files::FileLock::Outcome::locked) {
            if (error) {
                *error = outcome == files::FileLock::Outcome::busy
                             ? "state file " + file + " is in use by another server"
                             : "cannot lock state file " + file + ": " + why;
            }
            return std::nullopt;  // the locks taken so far go with `locks`
        }
        locks.back() = std::move(lock);
    }
    return locks;
}

// Locks are taken for the whole set of links before any file is read, so a failure leaves the PLC
// memories and the files' leftovers untouched.
bool ServerCore::openStateFiles(std::string* error) {
    std::vector<std::string> files;
    for (const auto& link : links_)
        files.push_back(link->plc.config().stateFile);
    auto locks = lockStateFiles(files, error);
    if (!locks)
        return false;
    openStateFiles(std::move(*locks));
    return true;
}

void ServerCore::openStateFiles(StateFileLocks locks) {
    // Locks are matched to links by position; a link beyond the end of `locks` keeps the lock it
    // had, if any, and without one its file is not loaded below.
    for (size_t i = 0; i < links_.size() && i < locks.size(); ++i)
        links_[i]->stateLock = std::move(locks[i]);
    for (auto& link : links_) {
        const LinkConfig& c = link->plc.config();
        // Only the holder of the lock writes the state file, and cleans up after it.
        if (c.stateFile.empty() || !link->stateLock || !link->stateLock->locked())
            continue;
        // A save cut short by a hard kill leaves its temporary file (FILE.tmp from earlier
        // versions); it holds nothing the state file lacks (the rename never happened), and
        // the holder of the lock is the state file's only writer, so it goes.
        std::vector<std::filesystem::path> leftovers = files::leftoverTemporaries(c.stateFile);
        leftovers.emplace_back(c.stateFile + ".tmp");
        for (const std::filesystem::path& leftover : leftovers) {
            std::error_code ec;
            // With an error_code, remove() does not throw on a file system error and returns false
            // when there was nothing to delete, so the log names just the files that really went.
            if (std::filesystem::remove(leftover, ec))
                log_("link \"" + c.name + "\": removed " + leftover.string() +
                     " left by an unfinished save");
        }
        // Three outcomes are possible: words to restore, a message saying why there are none, or
        // neither, which passes silently. In the last two the PLC keeps the memory it started
        // with.
        const StateLoad load = loadStateFile(c.stateFile, c.typeCode, kRWords);
        if (load.words) {
            link->plc.restoreRMemory(*load.words);
            log_("link \"" + c.name + "\": retentive memory restored from " + c.stateFile);
        } else if (!load.message.empty()) {
            log_("link \"" + c.name + "\": " + load.message);
        }
    }
}

// Decides whether a dialog can be shown to the user. It takes a helper program, a Qt platform that
// draws on a real screen, and an X11 or Wayland display; an unset platform name does not rule it
// out.
bool chooserAvailable(const ChooserEnvironment& environment) {
    if (environment.disabled || !environment.helperFound)
        return false;
    // Platform names may carry options after a colon ("offscreen:fontengine=...").
    const std::string platform =
        environment.qpaPlatform.substr(0, environment.qpaPlatform.find(':'));
    if (platform == "offscreen" || platform == "minimal" || platform == "minimalegl")
        return false;
    return !environment.display.empty() || !environment.waylandDisplay.empty();
}

// Option 0 leaves the choice of link to the server; other options count links from 1. With three
// links, 2 opens the second, 4 is refused, and 0 asks the user if the chooser is available and
// otherwise opens the first. With no links even 0 is refused.
OpenPlan ServerCore::planOpen(uint32_t option) const {
    if (option > links_.size() || links_.empty())
        return {OpenPlan::Kind::Refuse, 0};
    if (option != 0)
        return {OpenPlan::Kind::Open, option};
    if (links_.size() > 1 && chooserAvailable_)
        return {OpenPlan::Kind::Ask, 1};
    return {OpenPlan::Kind::Open, 1};
}

// A cancelled choice must stop here, because openConnection takes 0 as the first link.
uint32_t ServerCore::openChosen(ClientId client, uint32_t choice) {
    return choice == 0 ? 0 : openConnection(client, choice);
}

link::LinkDescription ServerCore::describeLink(size_t link) const {
    // at() throws std::out_of_range for a bad index, so callers check the number against the link
    // count first.
    const SimulatedPlc& plc = links_.at(link)->plc;
    return link::LinkDescription{plc.config().typeCode, toString(plc.mode()), plc.cablePulled(),
                                 plc.config().name};
}

// Looks up a connection on behalf of a client. An id owned by another client gives null just like
// an unknown one, which keeps clients off each other's connections. The pointer leads into
// connections_ and must not be used after that entry is erased.
const ServerCore::Connection* ServerCore::connection(ClientId client, uint32_t connectionId) const {
    const auto it = connections_.find(connectionId);
    if (it == connections_.end() || it->second.client != client)
        return nullptr;
    return &it->second;
}

uint32_t ServerCore::openConnection(ClientId client, uint32_t option) {
    noteClient(client);
    // Options 0 and 1 both mean index 0, and 2 means index 1.
    const size_t link = option == 0 ? 0 : size_t(option) - 1;
    if (link >= links_.size())
        return 0;
    const auto owned = std::count_if(connections_.begin(), connections_.end(),
                                     [&](const auto& c) { return c.second.client == client; });
    if (size_t(owned) >= kMaxConnectionsPerClient) {
        log_("client " + std::to_string(client) + ": connection limit reached");
        return 0;
    }
    // Fresh, nonzero, not in use: identifiers are never handed out twice while the server runs
    // (short of 4 billion openings).
    while (nextConnection_ == 0 || connections_.count(nextConnection_))
        ++nextConnection_;
    const uint32_t id = nextConnection_++;
    connections_[id] = Connection{client, link, false};
    return id;
}

uint32_t ServerCore::closeConnection(ClientId client, uint32_t connectionId) {
    if (!connection(client, connectionId))
        return 0;
    connections_.erase(connectionId);
    // Polls on the connection go with it; left behind, they would count against the client's poll
    // limits while readPoll found no connection for them.
    std::erase_if(polls_, [&](const auto& p) { return p.second.connectionId == connectionId; });
    return 1;
}

uint32_t ServerCore::attach(ClientId client, uint32_t connectionId, bool on) {
    if (!connection(client, connectionId))
        return 0;
    connections_[connectionId].attached = on;
    return 1;
}

std::optional<std::string> ServerCore::connectionName(ClientId client,
                                                      uint32_t connectionId) const {
    const Connection* c = connection(client, connectionId);
    if (!c)
        return std::nullopt;
    return links_[c->link]->plc.config().name;
}

// Gives 0 for an unknown connection, so that the caller does not wait before transfer() reports
// it.
uint32_t ServerCore::latencyOf(ClientId client, uint32_t connectionId) const {
    const Connection* c = connection(client, connectionId);
    return c ? links_[c->link]->latencyMs : 0;
}

// Runs a list against the PLC of the connection and writes the outcome into the list. An unknown
// connection changes no data, but the result still goes into info1 and the items' status, and the
// trace still gets its lines.
uint32_t ServerCore::transfer(ClientId client, uint32_t connectionId, TransferListData& list) {
    const bool isWrite = (list.header.flags & 0x01) != 0;
    uint32_t result = kUnknownConnection;
    if (const Connection* c = connection(client, connectionId)) {
        SimulatedPlc& plc = links_[c->link]->plc;
        // The scratch vector is shared with readPoll. Accesses are moved into it and back, so no
        // data bytes are copied; in between, the items in `list` hold moved-from accesses.
        std::vector<MemoryAccess>& accesses = transferScratch_;
        accesses.clear();
        bool retentive = false;
        for (ListItem& item : list.items) {
            retentive = retentive || item.access.area == kAreaR;
            accesses.push_back(std::move(item.access));
        }
        // A write to R memory is kept only once its state is saved: until then what it changed
        // of the PLC (memory, modules, pending fault) is held, and put back when the save fails.
        retentive = retentive && isWrite && !plc.config().stateFile.empty();
        SimulatedPlc::Undo& undo = links_[c->link]->undo;
        result = plc.transfer(accesses, isWrite, retentive ? &undo : nullptr);
        // The accesses go back even when the PLC refused the transfer, since both the reply and
        // the trace below read them from the list.
        for (size_t i = 0; i < accesses.size(); ++i)
            list.items[i].access = std::move(accesses[i]);
        // Saving comes after the PLC has taken the write, because saveState stores the PLC's own R
        // memory. On failure takeBack restores the earlier state and the client learns that the
        // write did not hold.
        if (result == kOk && retentive && !saveState(c->link)) {
            plc.takeBack(undo);
            result = kStateNotSaved;
        }
    }
    list.header.info1 = result;
    for (ListItem& item : list.items)
        item.status = result;
    traceList(connectionId, list, isWrite ? "write" : "read", result);
    return result;
}

uint32_t ServerCore::registerPoll(ClientId client, uint32_t connectionId, uint32_t cookie,
                                  TransferListData list) {
    const Connection* c = connection(client, connectionId);
    if (!c)
        return 0;
    if (list.header.flags & 0x01) {
        log_("client " + std::to_string(client) + ": a write list cannot be polled");
        return 0;
    }
    std::vector<MemoryAccess> accesses;
    // Copied rather than moved, since the list itself is stored in the poll further down.
    for (const ListItem& item : list.items)
        accesses.push_back(item.access);
    if (const uint32_t r = links_[c->link]->plc.check(accesses); r != kOk) {
        log_("client " + std::to_string(client) + ": poll list refused: " + describeResult(r));
        return 0;
    }
    // Updates go out every period whether or not the client reads them, so what one client may
    // have polled is bounded in lists and in bytes.
    size_t bytes = 0;
    for (const ListItem& item : list.items)
        bytes += item.access.data.size();
    size_t owned = 0;
    size_t ownedBytes = 0;
    for (const auto& [handle, poll] : polls_) {
        if (poll.client != client)
            continue;
        ++owned;
        for (const ListItem& item : poll.list.items)
            ownedBytes += item.access.data.size();
    }
    // The count is tested with >= because the new poll would come on top of those owned, while the
    // byte total already includes the new list.
    if (list.items.size() > kMaxPollItems || owned >= kMaxPollsPerClient ||
        ownedBytes + bytes > kMaxPollBytesPerClient) {
        log_("client " + std::to_string(client) + ": poll list refused: over the poll limits");
        return 0;
    }
    // Handle 0 tells the client that the poll was refused, so it is skipped, also when the counter
    // wraps round, as are handles still in use.
    while (nextPoll_ == 0 || polls_.count(nextPoll_))
        ++nextPoll_;
    const uint32_t handle = nextPoll_++;
    list.header.flags &= uint8_t(~0x02);  // no data yet
    Poll& poll = polls_[handle] = Poll{client, connectionId, cookie, std::move(list)};
    // The first data is read at once and waits for takeUpdates; later periods send only what
    // changed.
    readPoll(poll);
    // Set whatever readPoll returned, so that the client gets a first update even when the PLC did
    // not answer the first read.
    poll.unsent = true;
    return handle;
}

uint32_t ServerCore::unregisterPoll(ClientId client, uint32_t connectionId, uint32_t handle) {
    const auto it = polls_.find(handle);
    // The handle alone is not enough: client and connection must match those it was registered
    // with, or a client could end another's poll.
    if (it == polls_.end() || it->second.client != client ||
        it->second.connectionId != connectionId) {
        return 0;
    }
    polls_.erase(it);
    return 1;
}

// Reads the poll's items again and returns whether the client has something new to learn: other
// data, the first good data, or another result. When a cable is pulled, the first failing read
// returns true, further reads with the same failure return false, and the first good read
// afterwards returns true again.
bool ServerCore::readPoll(Poll& poll) {
    const Connection* c = connection(poll.client, poll.connectionId);
    if (!c)
        return false;
    std::vector<MemoryAccess>& accesses = transferScratch_;
    // The scratch accesses are only shaped like the poll's items, with the same area, address,
    // count and buffer size. The poll keeps its own data, as the comparison below needs the old
    // bytes.
    accesses.resize(poll.list.items.size());
    for (size_t i = 0; i < accesses.size(); ++i) {
        const MemoryAccess& item = poll.list.items[i].access;
        accesses[i].area = item.area;
        accesses[i].address = item.address;
        accesses[i].count = item.count;
        accesses[i].data.resize(item.data.size());
    }
    const uint32_t result = links_[c->link]->plc.transfer(accesses, false);
    bool changed = poll.list.header.info1 != result;
    if (result == kOk) {
        // Flag 0x02 marks that the list has held good data. While it is clear, a good read counts
        // as a change even if the bytes equal those the client sent along.
        changed = changed || !(poll.list.header.flags & 0x02);
        for (size_t i = 0; i < accesses.size(); ++i) {
            std::vector<uint8_t>& data = poll.list.items[i].access.data;
            if (data != accesses[i].data) {
                changed = true;
                // The loop goes on after the first difference, as the later items need their new
                // data too. swap() leaves the old buffer in the scratch vector for reuse.
                data.swap(accesses[i].data);
            }
        }
        poll.list.header.flags |= 0x02;
    }
    // While the PLC does not answer the buffers keep their last data and info1 says why.
    poll.list.header.info1 = result;
    for (ListItem& item : poll.list.items)
        item.status = result;
    traceList(poll.connectionId, poll.list, "poll", result);
    return changed;
}

// Runs one polling period over the registered polls. An empty `ready` counts as every client being
// ready.
std::vector<PollUpdate> ServerCore::pollAll(const std::function<bool(ClientId)>& ready) {
    std::vector<PollUpdate> updates;
    for (auto& [handle, poll] : polls_) {
        // readPoll stands first so that it runs for waiting polls too. An update held back for a
        // busy client thus carries the latest data: if a value goes from 1 to 2 to 3 meanwhile,
        // the client gets one update with 3.
        if (!readPoll(poll) && !poll.unsent)
            continue;  // nothing new since the client's last update
        poll.unsent = ready && !ready(poll.client);
        if (!poll.unsent)
            updates.push_back(PollUpdate{poll.client, poll.cookie, poll.list});
    }
    return updates;
}

// Hands over what is waiting for one client without reading the PLC; the lists are as the last
// readPoll left them.
std::vector<PollUpdate> ServerCore::takeUpdates(ClientId client) {
    std::vector<PollUpdate> updates;
    for (auto& [handle, poll] : polls_) {
        if (poll.client == client && poll.unsent) {
            poll.unsent = false;
            updates.push_back(PollUpdate{poll.client, poll.cookie, poll.list});
        }
    }
    return updates;
}

void ServerCore::dropClient(ClientId client) {
    std::erase_if(connections_, [&](const auto& c) { return c.second.client == client; });
    std::erase_if(polls_, [&](const auto& p) { return p.second.client == client; });
    knownClients_.erase(client);
}

std::vector<ClientId> ServerCore::clientsOfLink(size_t link) const {
    // A set, so that a client with two connections to the link is listed once and gets one notice.
    std::set<ClientId> clients;
    for (const auto& [id, c] : connections_) {
        if (c.link == link)
            clients.insert(c.client);
    }
    return {clients.begin(), clients.end()};
}

std::vector<Notice> ServerCore::noticeLink(size_t link, uint32_t p1, uint32_t p2) const {
    std::vector<Notice> notices;
    for (ClientId client : clientsOfLink(link))
        notices.push_back(Notice{client, p1, p2});
    return notices;
}

bool ServerCore::saveState(size_t link) {
    SimulatedPlc& plc = links_[link]->plc;
    const std::string& path = plc.config().stateFile;
    if (path.empty())
        return true;
    // In place before the reply: a killed server leaves the state of every write it answered.
    // The flush to the disk follows for many saves at once (syncState).
    LinkRuntime& runtime = *links_[link];
    // The store is created at the first save and kept, since it compares later saves with what it
    // wrote before.
    if (!runtime.state)
        runtime.state = std::make_unique<StateStore>(path);
    // Only the words changed since the last save are compared with what it saved; after a
    // failed save they stay in the range, since the store saw them.
    const SimulatedPlc::Range changed = plc.rChanges();
    // The range is half open: first 100 with count 3 covers words 100 to 102.
    if (const std::string error = runtime.state->save(plc.config().typeCode, plc.rMemory(),
                                                      changed.first, changed.first + changed.count);
        !error.empty()) {
        log_("link \"" + plc.config().name +
             "\": retentive memory not saved, write refused: " + error);
        return false;
    }
    // Cleared after a successful save only, so that words from a failed one are compared again
    // next time.
    plc.clearRChanges();
    runtime.unsynced = true;
    return true;
}

void ServerCore::syncState() {
    for (auto& link : links_) {
        if (!link->unsynced)
            continue;
        // Lowered before the flush and whatever its outcome: a failed flush is logged, and the
        // next one follows the next save.
        link->unsynced = false;
        const LinkConfig& c = link->plc.config();
        if (const std::string reason = link->state ? link->state->sync() : std::string();
            !reason.empty()) {
            log_("link \"" + c.name + "\": state file " + c.stateFile +
                 " not flushed to the disk: " + reason);
        }
    }
}

bool ServerCore::stateUnsynced() const {
    return std::any_of(links_.begin(), links_.end(),
                       [](const auto& link) { return link->unsynced; });
}

// Writes one line per item, or a single line with dashes for an empty list, so that each traced
// transfer leaves at least one line.
void ServerCore::traceList(uint32_t connectionId, const TransferListData& list,
                           const char* direction, uint32_t result) {
    if (!trace_)
        return;
    // One line buffer for every line: the trace is on for every transfer.
    std::string& line = traceLine_;
    const auto number = [&line](uint64_t value) {
        // The largest 64-bit number has 20 digits, so to_chars cannot run out of room.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        line.append(digits, end);
    };
    const auto head = [&] {
        // assign() drops the previous line but keeps the buffer's memory. trace_ receives this
        // same buffer, so a receiver that keeps the text has to copy it.
        line.assign(timestamp());
        line += " conn=";
        number(connectionId);
    };
    const auto tail = [&] {
        line += " dir=";
        line += direction;
        line += " result=";
        number(result);
        trace_(line);
    };
    if (list.items.empty()) {
        head();
        line += " area=- addr=- count=0 bytes=0";
        tail();
        return;
    }
    for (const ListItem& item : list.items) {
        head();
        line += " area=";
        number(item.access.area);
        line += " addr=";
        number(item.access.address);
        line += " count=";
        number(item.access.count);
        line += " bytes=";
        number(item.access.data.size());
        tail();
    }
}

std::string ServerCore::status() const {
    std::ostringstream out;
    for (size_t i = 0; i < links_.size(); ++i) {
        const SimulatedPlc& plc = links_[i]->plc;
        out << "link " << i + 1 << " \"" << plc.config().name << "\" type "
            << int(plc.config().typeCode) << " mode " << toString(plc.mode()) << " cable "
            << (plc.cablePulled() ? "pulled" : "in") << " latency " << links_[i]->latencyMs
            << " ms fail-write " << plc.pendingWriteFault() << " connections "
            << std::count_if(connections_.begin(), connections_.end(),
                             [&](const auto& c) { return c.second.link == i; })
            << "\n";
        for (const MerixModule& m : plc.modules()) {
            out << "  slot " << m.slot() << " module at " << m.base();
            // An unmapped module works on no block, so its line ends without run state or scan
            // times.
            if (!m.mapped()) {
                out << " (unmapped)\n";
                continue;
            }
            // An accepted module runs only while its PLC does; with the PLC stopped the line reads
            // "stopped accepted".
            out << (m.accepted() && plc.running() ? " running" : " stopped")
                << (m.accepted() ? " accepted" : "") << " scan " << m.scanTime() << " us longest "
                << m.longestScanTime() << " us";
            if (!m.lastRefusal().empty())
                out << " refused: " << m.lastRefusal();
            out << "\n";
        }
    }
    out << "polls " << polls_.size() << "\n";
    return out.str();
}

ControlReply ServerCore::control(const std::string& line) {
    // The parser is given the number of links because c.link is used below as an index without a
    // further check.
    const ParsedControl parsed = parseControlCommand(line, links_.size());
    if (!parsed.command)
        return ControlReply{false, parsed.error + "\n", {}, false};
    const ControlCommand& c = *parsed.command;
    switch (c.kind) {
        case ControlCommand::Kind::Help:
            return ControlReply{true, kControlHelp, {}, false};
        case ControlCommand::Kind::Status:
            return ControlReply{true, status(), {}, false};
        case ControlCommand::Kind::Mode:
            return setMode(c.link, c.mode);
        case ControlCommand::Kind::Cable:
            return setCable(c.link, c.pull);
        // Number 1 makes the next write transfer fail, and 0 cancels a pending fault.
        case ControlCommand::Kind::FailWrite: {
            links_[c.link]->plc.failWrite(c.number);
            log_(linkName(c.link) +
                 (c.number ? "write transfer " + std::to_string(c.number) + " from now fails"
                           : "write fault cancelled"));
            return ControlReply{true, "fail-write " + std::to_string(c.number) + "\n", {}, false};
        }
        case ControlCommand::Kind::Latency:
            // Applies to transfers that arrive from now on; one already waiting keeps the delay it
            // was given.
            links_[c.link]->latencyMs = c.number;
            log_(linkName(c.link) + "latency " + std::to_string(c.number) + " ms");
            return ControlReply{true, "latency " + std::to_string(c.number) + " ms\n", {}, false};
        case ControlCommand::Kind::Dump: {
            std::string text = links_[c.link]->plc.dump(c.area, c.number, c.count);
            if (text.empty())
                return ControlReply{false, "range outside the area\n", {}, false};
            return ControlReply{true, text, {}, false};
        }
        case ControlCommand::Kind::Notify: {
            ControlReply reply{true, "", {}, false};
            // Goes to the known clients whatever link they use, unlike the mode and cable notices,
            // which go to the clients of one link.
            for (ClientId client : knownClients_) {
                reply.notices.push_back(Notice{client, c.p1, c.p2});
            }
            reply.text = "notice sent to " + std::to_string(reply.notices.size()) + " clients\n";
            return reply;
        }
        // This only raises the flag in the reply; stopping is left to the caller, which can still
        // send the answer first.
        case ControlCommand::Kind::Shutdown:
            return ControlReply{true, "shutting down\n", {}, true};
    }
    return ControlReply{false, "unknown command\n", {}, false};
}

std::string ServerCore::linkName(size_t link) const {
    return "link \"" + links_[link]->plc.config().name + "\": ";
}

ControlReply ServerCore::setMode(size_t link, PlcMode mode) {
    SimulatedPlc& plc = links_[link]->plc;
    ControlReply reply{true, "mode " + toString(mode) + "\n", {}, false};
    // Log and notices depend on setMode returning true, but the command is answered as done either
    // way.
    if (plc.setMode(mode)) {
        log_(linkName(link) + "mode " + toString(mode));
        const auto bytes = plc.systemArea();
        // The system area is read after the mode was set, so the notice carries the new bytes: the
        // mode byte in bits 0 to 7 and the sub-mode byte in bits 8 to 15. Bytes 0x01 and 0x80 give
        // 0x8001.
        reply.notices = noticeLink(link, kNoticeModeChanged,
                                   uint32_t(bytes[kModeByte]) | uint32_t(bytes[kSubModeByte]) << 8);
    }
    return reply;
}

ControlReply ServerCore::setCable(size_t link, bool pull) {
    SimulatedPlc& plc = links_[link]->plc;
    ControlReply reply{true, std::string("cable ") + (pull ? "pulled" : "in") + "\n", {}, false};
    // Repeating the current cable state is answered as done but causes no log line and no notice.
    if (plc.cablePulled() != pull) {
        plc.setCablePulled(pull);
        log_(linkName(link) + (pull ? "cable pulled" : "cable restored"));
        reply.notices = noticeLink(link, kNoticeCableChanged, pull ? 1 : 0);
    }
    return reply;
}

}  // namespace merix::ferrum
