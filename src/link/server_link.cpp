/*
 * Runs the client side of the link to the server: it connects and says hello, finds and starts the
 * server program, sends requests and passes incoming updates on as signals. Requests build a
 * message on the stack, wait for the reply and turn a failed send into a fixed return value.
 * Updates travel the other way and name their list or block by cookie; only cookies recorded
 * earlier by RememberList or RememberBlock are accepted. Since slots may delete objects while a
 * signal is being delivered, liveness is looked up again before an object's own receiver is told.
 */
#include "link/server_link.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cstring>

#include "ipc/endpoint.h"
#include "link/link_description.h"
#include "link/messages.h"

namespace merix::link {

using ipc::IPCSimpleMessage;
using ipc::IPCSimpleRequest;

// Receivers ------------------------------------------------------------------------------------

namespace {
// A function-local static exists from the first call on, whatever the order in which other statics
// are built. No lock guards the set, so receivers have to be created, destroyed and tested on one
// thread.
std::unordered_set<const NotifyReceiver*>& LiveReceivers() {
    static std::unordered_set<const NotifyReceiver*> live;
    return live;
}
// Above this many remembered cookies the ones of deleted lists are forgotten.
constexpr size_t kPruneRemembered = 1024;
}  // namespace

NotifyReceiver::NotifyReceiver(QObject* parent) : QObject(parent) {
    LiveReceivers().insert(this);
}

NotifyReceiver::~NotifyReceiver() {
    LiveReceivers().erase(this);
}

// The pointer is only compared with the registered ones and never dereferenced, so it may point to
// a receiver that is already deleted.
bool NotifyReceiver::IsAlive(const NotifyReceiver* receiver) {
    return receiver && LiveReceivers().contains(receiver);
}

// Copies up to the first NUL and zeroes the rest, so no old bytes remain in the destination. The
// last byte is then forced to NUL: with a length of 4, "ab" gives two letters and two zeros, while
// "abcdef" gives "abc" and a zero. Empty text clears the whole destination; a null destination or
// zero length does nothing.
void BoundedCopy(std::string_view text, char* destination, size_t length) {
    if (!destination || length == 0) {
        return;
    }
    const size_t end = std::min(text.find('\0'), text.size());
    const size_t copied = std::min(end, length);
    if (copied > 0) {
        std::memcpy(destination, text.data(), copied);
    }
    std::memset(destination + copied, 0, length - copied);
    destination[length - 1] = '\0';
}

// The hidden target ----------------------------------------------------------------------------

class ServerLink::Target : public ipc::CWindowTarget {
  public:
    explicit Target(ServerLink* link) : link_(link) {}

  protected:
    intptr_t HandleWindowMessage(uint32_t number, quintptr wParam,
                                 std::unique_ptr<ipc::IPCMessage>& lParam) override {
        // PostDeferred puts the link's address in wParam; a message with another number or address
        // goes to the base class.
        if (number == kDeferredSendMessage && wParam == reinterpret_cast<quintptr>(link_)) {
            return link_->HandleDeferred(lParam);
        }
        return CWindowTarget::HandleWindowMessage(number, wParam, lParam);
    }

  private:
    ServerLink* link_;
};

// The link -------------------------------------------------------------------------------------

ServerLink::ServerLink(QObject* parent)
    : IPCClient(parent), endpoint_(ipc::EndpointName()), target_(std::make_unique<Target>(this)) {}

// Disconnecting here, in the body, happens while the link's own members, the target among them,
// still exist.
ServerLink::~ServerLink() {
    if (IsConnected()) {
        Disconnect();
    }
}

// Returns ConnectLocal's value, or 0 when the server takes the connection but leaves the hello
// unanswered; that connection is closed again. The launch outcome is reset first, so an attempt
// that starts no server reads as notTried and not as the result of an earlier one.
int ServerLink::Connect(NotifyReceiver* notifyWnd, uint16_t clientKind) {
    notifyWnd_ = notifyWnd;
    lastLaunch_ = LaunchOutcome::notTried;
    lastLaunchProgram_.clear();
    const int connected = ConnectLocal(endpoint_);
    if (connected != 0) {
        IPCSimpleMessage hello(kClientHello, clientKind, 0);
        // The window keeps painting while a server that does not answer runs the wait out.
        if (!SendSemiSyncMessage(hello)) {
            qWarning("ServerLink: the server at %s took the connection but did not answer: %s",
                     qPrintable(endpoint_), qPrintable(LastError()));
            Disconnect();
            return 0;
        }
    }
    return connected;
}

// Qt can give the program's folder only while an application object exists. Without one the folder
// is empty, fails the absolute-path test and leaves just the PATH search.
QString ServerLink::LocateServer() {
    return LocateServerIn(
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString(),
        QString::fromLocal8Bit(qgetenv("PATH")));
}

QString ServerLink::LocateServerIn(const QString& programFolder, const QString& pathVariable) {
#ifdef Q_OS_WIN
    const QString name = "ferrum.exe";
#else
    const QString name = "ferrum";
#endif
    // The program's own folder goes first, so a server installed beside this program wins over one
    // on the PATH.
    if (QDir::isAbsolutePath(programFolder)) {
        const QFileInfo sibling(QDir(programFolder).filePath(name));
        if (sibling.isFile() && sibling.isExecutable()) {
            return sibling.absoluteFilePath();
        }
    }
    // Only absolute PATH entries count: an empty or relative entry would mean the current
    // folder, where anyone may have put a program of that name.
    QStringList folders;
    for (const QString& entry : pathVariable.split(QDir::listSeparator())) {
        if (!entry.isEmpty() && QDir::isAbsolutePath(entry)) {
            folders << entry;
        }
    }
    // findExecutable searches the system's own PATH when it is given an empty list, which would
    // bring back the entries filtered out above. With no absolute entry left, the search is
    // therefore skipped.
    if (!folders.isEmpty()) {
        const QString onPath = QStandardPaths::findExecutable(name, folders);
        if (!onPath.isEmpty()) {
            return QFileInfo(onPath).absoluteFilePath();
        }
    }
    return {};
}

void ServerLink::ShowBusy(bool on) const {
    if (busy_) {
        busy_(on);
    }
}

// Blocks the caller until the server answers or the time limit has passed, and returns 1 or 0;
// lastLaunch_ tells the failures apart. The clock, pause, start and probe can each be replaced
// through launch_, with the defaults used where a hook is empty. Once ShowBusy(true) has run,
// every return is preceded by ShowBusy(false), and a new exit has to keep that pairing.
int ServerLink::LaunchServer() {
    using namespace std::chrono;
    const auto now = launch_.now ? launch_.now : [] { return steady_clock::now(); };
    const auto sleep =
        launch_.sleep ? launch_.sleep : [](milliseconds pause) { QThread::msleep(pause.count()); };
    const auto start = launch_.start ? launch_.start : [](const QString& program) {
        // Hidden: the server keeps none of this program's terminal or pipes, so a caller that
        // waits for this program's output does not wait for the server's end too.
        QProcess server;
        server.setProgram(program);
        server.setWorkingDirectory(QFileInfo(program).absolutePath());
        server.setStandardInputFile(QProcess::nullDevice());
        server.setStandardOutputFile(QProcess::nullDevice());
        server.setStandardErrorFile(QProcess::nullDevice());
        return server.startDetached();
    };
    const QString endpoint = endpoint_;
    // An endpoint that cannot be resolved counts as not up yet, so the loop below goes on trying.
    const auto serverUp = launch_.serverUp ? launch_.serverUp : [endpoint] {
        const auto path = ipc::ResolveEndpoint(endpoint, nullptr);
        if (!path) {
            return false;
        }
        return ipc::EndpointAnswers(*path, milliseconds(500));
    };

    const QString program = launch_.program.isEmpty() ? LocateServer() : launch_.program;
    // Recorded before the check, so a configured program refused for its relative path can still
    // be reported. Such a path ends as notFound, like an empty one.
    lastLaunchProgram_ = program;
    if (program.isEmpty() || !QFileInfo(program).isAbsolute()) {
        qWarning(
            "ServerLink: the server program was not found next to this program or on the PATH");
        lastLaunch_ = LaunchOutcome::notFound;
        return 0;
    }
    ShowBusy(true);
    if (!start(program)) {
        qWarning("ServerLink: cannot start %s", qPrintable(program));
        ShowBusy(false);
        lastLaunch_ = LaunchOutcome::notStarted;
        return 0;
    }
    // Set in advance, so running out of time needs no further step; only an answering server
    // overwrites it.
    lastLaunch_ = LaunchOutcome::notAnswering;
    const auto begin = now();
    // The limit is tested before each probe and not during it, so the wait can overrun by one
    // probe and one pause. With a limit of 5 s, a round begun at 4.9 s is still completed.
    while (now() - begin < launch_.limit) {
        if (serverUp()) {
            ShowBusy(false);
            lastLaunch_ = LaunchOutcome::up;
            return 1;
        }
        sleep(launch_.interval);
    }
    ShowBusy(false);
    return 0;
}

// OnIncomingMessage accepts list updates only for cookies entered here, so a list has to be
// remembered before its update arrives. Pruning starts when more than 1024 cookies are held and
// removes those whose list is gone; cookies of living lists stay, so the set may grow past that
// number.
void ServerLink::RememberList(const TransferList* list) {
    if (!list) {
        return;
    }
    if (sentLists_.size() > kPruneRemembered) {
        std::erase_if(sentLists_,
                      [](uint32_t cookie) { return !TransferList::FromCookie(cookie); });
    }
    sentLists_.insert(list->Cookie());
}

// Same scheme as for lists, with a set of its own, so a list's cookie never admits a block update.
void ServerLink::RememberBlock(const DataBlock* block) {
    if (!block) {
        return;
    }
    if (sentBlocks_.size() > kPruneRemembered) {
        std::erase_if(sentBlocks_, [](uint32_t cookie) { return !DataBlock::FromCookie(cookie); });
    }
    sentBlocks_.insert(block->Cookie());
}

int ServerLink::OnIncomingMessage(const uint8_t* packet, size_t length) {
    if (!packet || length < 2) {
        return 0;
    }
    // The type is sent low byte first: the bytes 0x34 0x12 give 0x1234. The length check above
    // covers both bytes.
    const uint16_t type = static_cast<uint16_t>(packet[0] | (packet[1] << 8));
    std::string why;
    switch (type) {
        case kNotice: {
            IPCSimpleMessage notice;
            if (!notice.Unpack(packet, length, &why)) {
                emit updateDropped(QString::fromStdString("notice refused: " + why));
                return 0;
            }
            emit noticeReceived(notice.p1, notice.p2);
            if (notifyWnd_) {
                emit notifyWnd_->noticeReceived(notice.p1, notice.p2);
            }
            return 0;
        }
        case kListUpdate: {
            // The lookup yields a list only when this link remembered the cookie and the list
            // still exists, and null otherwise.
            IPCListUpdateMsg update([this](uint32_t cookie) -> TransferList* {
                return sentLists_.contains(cookie) ? TransferList::FromCookie(cookie) : nullptr;
            });
            if (!update.Unpack(packet, length, &why)) {
                emit updateDropped(QString::fromStdString("list update dropped: " + why));
                return 0;
            }
            TransferList* list = update.record.List();
            // Read before the signal goes out, because a slot connected to it may delete the list.
            NotifyReceiver* receiver = list->notifyWnd;
            emit listUpdated(update.tag, list);
            // Both checks work without dereferencing the receiver or the list, as either may have
            // been deleted by a slot of the signal just emitted. The second delivery then simply
            // does not happen.
            if (NotifyReceiver::IsAlive(receiver) &&
                TransferList::FromCookie(update.cookie) == list) {
                emit receiver->listUpdated(update.tag, list);
            }
            return 0;
        }
        case kBlockUpdate: {
            IPCBlockUpdateMsg update([this](uint32_t cookie) -> DataBlock* {
                return sentBlocks_.contains(cookie) ? DataBlock::FromCookie(cookie) : nullptr;
            });
            if (!update.Unpack(packet, length, &why)) {
                emit updateDropped(QString::fromStdString("block update dropped: " + why));
                return 0;
            }
            DataBlock* block = update.record.Block();
            // As with lists, the receiver is fetched before the emit, and both it and the block
            // are looked up again afterwards.
            NotifyReceiver* receiver = block->notifyWnd;
            emit blockUpdated(update.tag, block);
            if (NotifyReceiver::IsAlive(receiver) &&
                DataBlock::FromCookie(update.cookie) == block) {
                emit receiver->blockUpdated(update.tag, block);
            }
            return 0;
        }
        // Unknown types are ignored without an updateDropped signal, which is kept for known
        // messages that fail to unpack.
        default:
            return 0;
    }
}

// Hands the message over to the hidden target, which brings it back to HandleDeferred. A null
// message is dropped here.
void ServerLink::PostDeferred(std::unique_ptr<ipc::IPCMessage> message) {
    if (message) {
        target_->PostMessage(kDeferredSendMessage, reinterpret_cast<quintptr>(this),
                             std::move(message));
    }
}

// Returns 0 for a missing message or one whose list is gone, -1 when the send fails, and the
// server's result otherwise. The message is destroyed on every path, so the caller's pointer ends
// up null.
intptr_t ServerLink::HandleDeferred(std::unique_ptr<ipc::IPCMessage>& message) {
    if (!message) {
        return 0;
    }
    // A deferred list message refers to its list; the list may have been deleted since.
    if (auto* item = dynamic_cast<IPCListItemMsg*>(message.get())) {
        // Compares addresses only, so a deleted list is not touched.
        if (TransferList::FromCookie(item->cookie) != item->record.List()) {
            message.reset();
            return 0;
        }
    }
    const auto result = SendSyncMessage(*message);
    message.reset();
    return result ? static_cast<intptr_t>(*result) : -1;
}

// Requests -------------------------------------------------------------------------------------

uint32_t ServerLink::Simple(uint16_t type, uint32_t p1, uint32_t p2, bool semiSync) {
    // A failed send returns kNoReply here, whereas StringRequest and OpenConnection return 0.
    IPCSimpleMessage message(type, p1, p2);
    const auto result = semiSync ? SendSemiSyncMessage(message) : SendSyncMessage(message);
    return result.value_or(kNoReply);
}

uint32_t ServerLink::StringRequest(uint16_t type, uint32_t p1, char* destination, size_t length) {
    ipc::IPCGetStringResp response;
    IPCSimpleRequest request(type, p1, 0, &response);
    const auto result = SendSyncMessage(request);
    // Runs after a failed send too, so a usable destination always ends up as a terminated string.
    BoundedCopy(response.text, destination, length);
    return result.value_or(0);
}

uint32_t ServerLink::OpenConnection(quintptr owner, uint32_t option) {
    // The owner is narrowed to 32 bits, so 0x123456789 is sent as 0x23456789. CloseConnection
    // narrows it the same way, and the two have to agree for the server to see the same owner.
    IPCSimpleMessage message(kOpenConnection, static_cast<uint32_t>(owner), option);
    // Option 0 may let the server ask the user which link to open: that takes as long as the
    // user reads the list.
    const auto limit = option == 0 ? ipc::ReplyWait::UntilAnswered : ipc::ReplyWait::Bounded;
    return SendSemiSyncMessage(message, limit).value_or(0);
}

uint32_t ServerLink::Request2(uint32_t a, uint32_t b) {
    return Simple(kLinkRequest2, a, b, true);
}
uint32_t ServerLink::Request3(uint32_t a) {
    return Simple(kLinkRequest3, a, 0, true);
}
uint32_t ServerLink::Request4(uint32_t a, uint32_t b) {
    return Simple(kLinkRequest4, a, b, true);
}

uint32_t ServerLink::CloseConnection(quintptr owner, uint32_t connectionId) {
    return Simple(kCloseConnection, static_cast<uint32_t>(owner), connectionId, true);
}

uint32_t ServerLink::Request6(uint32_t a) {
    return Simple(kLinkRequest6, a, 0, false);
}

// Reports neither failure nor the number of bytes copied. A failed send leaves the destination
// untouched, and 4 bytes received into a capacity of 10 change only the first 4.
void ServerLink::Request7(uint32_t a, uint8_t* destination, size_t capacity) {
    IPCByteBlockMsg response(0);
    IPCSimpleRequest request(kByteBlockRequest, a, 0, &response);
    if (SendSyncMessage(request) && destination) {
        const auto data = response.record.Data();
        if (const size_t copied = std::min(capacity, data.size()); copied > 0) {
            std::memcpy(destination, data.data(), copied);
        }
    }
}

uint32_t ServerLink::SendByteBlock(const uint8_t* buffer, int32_t length) {
    // A null buffer or a length of 0 or less still sends a message, with an empty block. The
    // record copies the bytes, so the caller's buffer is needed only during this call.
    const size_t size = buffer && length > 0 ? static_cast<size_t>(length) : 0;
    IPCByteBlockSendMsg message(ByteBlockRecord(std::span<const uint8_t>(buffer, size)));
    return SendSemiSyncMessage(message).value_or(kNoReply);
}

uint32_t ServerLink::Request9() {
    return Request10(0);
}
uint32_t ServerLink::Request10(uint32_t a) {
    return Simple(kLinkRequest10, a, 0, false);
}

uint32_t ServerLink::GetConnectionName(uint32_t connectionId, char* destination, size_t length) {
    return StringRequest(kGetConnectionName, connectionId, destination, length);
}

uint32_t ServerLink::Request12(uint32_t a, char* destination, size_t length) {
    return StringRequest(kLinkRequest12, a, destination, length);
}

uint32_t ServerLink::Request13(uint32_t a) {
    return Simple(kLinkRequest13, a, 0, false);
}

uint32_t ServerLink::Request14(uint32_t a, uint16_t b, bool flag) {
    // The flag travels in bit 16, just above the 16-bit b, so the two cannot overlap: b = 5 gives
    // 0x10005 with the flag and 5 without.
    return Simple(kLinkRequest14, a, (flag ? 0x10000u : 0u) | b, false);
}

uint32_t ServerLink::Request15(uint32_t a, uint16_t b) {
    return Simple(kLinkRequest15, a, b, false);
}

uint32_t ServerLink::Request16(uint32_t a, uint32_t* out1, uint32_t* out2, uint32_t* out3) {
    IPCValuesMsg response(0);
    IPCSimpleRequest request(kValuesRequest, a, 0, &response);
    const auto result = SendSyncMessage(request);
    // The outputs are written only after a reply, so a failed request leaves the caller's values
    // as they were and returns kNoReply. Each output may be null when its value is not wanted.
    if (result) {
        for (auto [out, value] :
             {std::pair{out1, response.values[0]}, std::pair{out2, response.values[1]},
              std::pair{out3, response.values[2]}}) {
            if (out) {
                *out = value;
            }
        }
    }
    return result.value_or(kNoReply);
}

uint32_t ServerLink::Request17(uint32_t a, char* destination, size_t length) {
    return StringRequest(kDescribeLink, a, destination, length);
}

}  // namespace merix::link
