/*
 * Talks to a local server over a socket: it sends a request, waits for the reply with the same id
 * and hands unsolicited notices to OnIncomingMessage. Bytes arrive either through Qt's readyRead
 * or straight from the descriptor, and both ways feed one decoder, whose frames TakeFrames sorts
 * into replies_, unreadableReplies_ and notices_. Send watches those maps until its id appears,
 * the connection drops or time runs out. Notices are held back while callDepth_ is above zero and
 * are delivered from the event loop afterwards.
 */
#include "ipc/client.h"

#include <QEventLoop>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>

#include "ipc/endpoint.h"
#include "ipc/frame_writer.h"

#ifdef Q_OS_UNIX
#include <cerrno>

#include <poll.h>
#include <sys/socket.h>
#endif

namespace merix::ipc {

namespace {
constexpr qint64 kReadChunk = 64 * 1024;
// What one read straight from the descriptor takes at most; a reply is mostly far smaller.
constexpr size_t kDirectReadChunk = 4096;
// How often a painting wait looks again, in case its reply was read by a nested call.
constexpr int kRecheckMs = 20;
// A wait without a limit looks at the socket alone in slices of this length.
constexpr qint64 kUnboundedSliceMs = 1000;
// A painting wait first waits this long for its reply without an event loop: most replies come
// much sooner, and the window does not miss a paint in that time.
constexpr qint64 kFastReplyMs = 50;
}  // namespace

IPCClient::IPCClient(QObject* parent) : QObject(parent) {}

IPCClient::~IPCClient() {
    if (socket_) {
        // Signals are cut first so that abort cannot call a slot of an object already being
        // destroyed.
        socket_->disconnect(this);
        socket_->abort();
        delete socket_;
    }
}

// Any existing connection is dropped first, even if the new attempt then fails. The result is 1
// when connected and 0 otherwise.
int IPCClient::ConnectLocal(const QString& endpointName) {
    Disconnect();
    QString why;
    const auto path = ResolveEndpoint(endpointName, &why);
    if (!path) {
        Fail(why);
        return 0;
    }
    bool absent = false;
    if (TryConnect(*path, &absent)) {
        return 1;
    }
    // A launch is tried only when nothing was listening; a timeout or a peer of another user does
    // not start a second server. The retry happens once.
    if (absent && LaunchServer() != 0 && TryConnect(*path, &absent)) {
        return 1;
    }
    return 0;
}

bool IPCClient::TryConnect(const QString& path, bool* absent) {
    auto* socket = new QLocalSocket(this);
    socket->connectToServer(path);
    if (!socket->waitForConnected(int(connectTimeout_.count()))) {
        *absent = socket->error() == QLocalSocket::ServerNotFoundError ||
                  socket->error() == QLocalSocket::ConnectionRefusedError;
        Fail(QString("cannot connect to %1: %2").arg(path, socket->errorString()));
        delete socket;
        return false;
    }
    QString why;
    // The peer is checked before the socket becomes socket_ and before a byte of it is decoded.
    if (!PeerIsSameUser(socket->socketDescriptor(), &why)) {
        *absent = false;
        Fail("refusing server: " + why);
        socket->abort();
        delete socket;
        return false;
    }
    socket_ = socket;
    // State of the previous connection must go: a half-received frame left in the decoder would
    // corrupt the framing of the new stream, and an old shutdown deadline would cut new waits
    // short.
    shutdownDeadline_.reset();
    decoder_ = FrameDecoder();
    replies_.clear();
    unreadableReplies_.clear();
    notices_.clear();
    connected_ = true;
    lastError_.clear();
    connect(socket_, &QLocalSocket::readyRead, this, &IPCClient::ReadAvailable);
    connect(socket_, &QLocalSocket::disconnected, this, &IPCClient::OnSocketDisconnected);
    // Bytes may have arrived during the connect wait, before readyRead was connected, and no
    // signal would announce them again.
    if (socket_->bytesAvailable() > 0) {
        ReadAvailable();
    }
    return true;
}

// The flag is cleared and the signals are cut before abort, so OnSocketDisconnected does not run
// as well and listeners hear of the loss once.
void IPCClient::Disconnect() {
    const bool was = connected_;
    connected_ = false;
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        // Deletion is deferred because this can be called from a handler that the socket's own
        // signal started.
        socket_->deleteLater();
        socket_ = nullptr;
    }
    replies_.clear();
    unreadableReplies_.clear();
    notices_.clear();
    if (was) {
        emit disconnected();
        OnDisconnect();
    }
}

bool IPCClient::IsConnected() const {
    return connected_;
}

void IPCClient::OnSocketDisconnected() {
    // A loss can be noticed twice, by a direct read and later by the socket's own signal; the
    // second report ends here.
    if (!connected_) {
        return;
    }
    // The queues and the socket object are kept, so a reply that arrived just before the loss can
    // still be picked up by Send.
    connected_ = false;
    Fail("the server went away");
    emit disconnected();
    OnDisconnect();
}

void IPCClient::ReadAvailable() {
    while (socket_ && connected_ && socket_->bytesAvailable() > 0) {
        const qint64 available = std::min(socket_->bytesAvailable(), kReadChunk);
        const auto room = decoder_.Prepare(size_t(available));
        const qint64 got = socket_->read(reinterpret_cast<char*>(room.data()), available);
        decoder_.Commit(got > 0 ? size_t(got) : 0);
        // False means the connection was given up while frames were being taken, so nothing more
        // may be read from it.
        if (!TakeFrames()) {
            return;
        }
    }
    if (!notices_.empty()) {
        // Handlers are not called from here, since this can run in the middle of a Send; they run
        // later from the event loop.
        ScheduleDelivery();
    }
}

// Returns true when the caller should look at its state again, because something was read or the
// connection ended, and false on a timeout or a failed poll.
bool IPCClient::WaitAndReadDirectly(qint64 timeoutMs) {
#ifdef Q_OS_UNIX
    // The socket's own buffer holds older bytes than the descriptor: they go first.
    if (socket_->bytesAvailable() > 0) {
        ReadAvailable();
        return true;
    }
    const int fd = int(socket_->socketDescriptor());
    pollfd ready{fd, POLLIN, 0};
    int n;
    do {
        n = ::poll(&ready, 1, int(timeoutMs));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        return false;
    }
    for (;;) {
        const auto room = decoder_.Prepare(kDirectReadChunk);
        const ssize_t got = ::recv(fd, room.data(), room.size(), MSG_DONTWAIT);
        decoder_.Commit(got > 0 ? size_t(got) : 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            // The server went away; the socket notices it too, later, and is ignored then.
            TakeFrames();
            // Complete frames are sorted before the loss is announced, so a reply sent just before
            // the server closed is not lost.
            OnSocketDisconnected();
            return true;
        }
        if (got > 0 && !TakeFrames()) {
            return true;
        }
        // A short read means the descriptor is drained for now. The cast keeps the comparison
        // signed, so a -1 from an empty socket also ends the loop. With 4096 bytes of room, a
        // reply of 10000 bytes takes reads of 4096, 4096 and 1808.
        if (got < ssize_t(room.size())) {
            break;
        }
    }
    if (!notices_.empty()) {
        ScheduleDelivery();
    }
    return true;
#else
    if (!socket_->waitForReadyRead(int(timeoutMs))) {
        return false;
    }
    ReadAvailable();
    return true;
#endif
}

// Takes every complete frame out of the decoder. A partial frame stays there for the next read.
bool IPCClient::TakeFrames() {
    for (;;) {
        Packet packet;
        std::string reason;
        uint32_t refusedId = 0;
        const auto status = decoder_.Next(packet, reason, &refusedId);
        if (status == FrameDecoder::Status::NeedMore) {
            return true;
        }
        if (status == FrameDecoder::Status::Broken) {
            // The stream cannot be framed any more: give the connection up.
            qWarning("IPC: dropping the connection: %s", reason.c_str());
            Fail(QString::fromStdString("unreadable stream from the server: " + reason));
            // A handler of the disconnect may replace or clear socket_, so the old socket is
            // remembered and that one is aborted.
            QLocalSocket* socket = socket_;
            OnSocketDisconnected();
            socket->abort();
            return false;
        }
        if (status == FrameDecoder::Status::Refused) {
            qWarning("IPC: refused a frame: %s", reason.c_str());
            // A call waiting for that frame fails now instead of running out its wait.
            if (awaited_.contains(refusedId)) {
                // Reasons are stored only for awaited ids, because only a waiting Send removes
                // them again.
                unreadableReplies_[refusedId] = reason;
            }
            continue;
        }
        const FrameHeader& header = packet.header;
        if (header.kind == FrameKind::Notice) {
            notices_.push_back(std::move(packet));
        } else if ((header.kind == FrameKind::Reply || header.kind == FrameKind::Error) &&
                   awaited_.contains(header.requestId)) {
            replies_[header.requestId] = std::move(packet);
        } else if (header.kind == FrameKind::Error && header.requestId == 0) {
            // Send never uses id 0, so an error with that id belongs to no call and can only be
            // recorded.
            Fail("the server reports: " + QString::fromStdString(DecodeErrorReason(packet)));
        }
        // Anything else (a late reply, a request from the server) is not ours to act on.
    }
}

void IPCClient::ScheduleDelivery() {
    // One queued delivery empties the whole queue, so a second is not needed. During a call
    // nothing is queued; the end of Send asks again.
    if (deliveryScheduled_ || callDepth_ > 0) {
        return;
    }
    deliveryScheduled_ = true;
    QMetaObject::invokeMethod(this, &IPCClient::DeliverNotices, Qt::QueuedConnection);
}

void IPCClient::DeliverNotices() {
    deliveryScheduled_ = false;
    // The queued call can arrive inside a painting wait or inside a handler that runs its own
    // event loop. It then leaves the notices to the end of Send or to the outer loop, which keeps
    // them in order and handlers from nesting.
    if (callDepth_ > 0 || delivering_) {
        return;
    }
    delivering_ = true;
    while (!notices_.empty() && callDepth_ == 0) {
        // The packet leaves the queue before the handler runs, since the handler may disconnect
        // and clear notices_.
        Packet packet = std::move(notices_.front());
        notices_.pop_front();
        OnIncomingMessage(packet.bytes.data(), packet.bytes.size());
    }
    delivering_ = false;
}

void IPCClient::BeginShutdown(std::chrono::milliseconds budget) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    // Only an earlier deadline replaces the present one. After a budget of 2000 ms, a call 1000 ms
    // later with 500 ms moves the end forward, while one with 3000 ms changes nothing.
    if (!shutdownDeadline_ || deadline < *shutdownDeadline_) {
        shutdownDeadline_ = deadline;
        emit waitShortened();
    }
}

int IPCClient::OnIncomingMessage(const uint8_t*, size_t) {
    return 0;
}

std::optional<uint32_t> IPCClient::SendSyncMessage(IPCMessage& message) {
    return Send(message, Wait::Blocking);
}

std::optional<uint32_t> IPCClient::SendSemiSyncMessage(IPCMessage& message, ReplyWait limit) {
    return Send(message, Wait::KeepPainting, limit);
}

std::optional<uint32_t> IPCClient::Send(IPCMessage& message, Wait wait, ReplyWait limit) {
    if (!connected_ || !socket_) {
        Fail("not connected to the server");
        return std::nullopt;
    }
    // The counter skips 0 when it wraps, because errors that belong to no call carry that id.
    if (++nextRequestId_ == 0) {
        nextRequestId_ = 1;
    }
    const uint32_t id = nextRequestId_;
    message.SetKind(FrameKind::Request);
    message.SetRequestId(id);
    const auto packet = message.Pack();
    if (packet.size() > kMaxPacketSize) {
        Fail(QString("message of %1 bytes exceeds the frame limit").arg(packet.size()));
        return std::nullopt;
    }
    if (!WriteFrame(*socket_, packet)) {
        Fail("cannot send: " + socket_->errorString());
        return std::nullopt;
    }

    // TakeFrames drops replies whose id is not in this set, so the id has to be here before the
    // first read.
    awaited_.insert(id);
    ++callDepth_;
    const bool bounded = limit == ReplyWait::Bounded;
    const auto deadline = std::chrono::steady_clock::now() + replyTimeout_;
    // A shutdown begun meanwhile (from a handler run by a painting wait) shortens the wait.
    auto remainingMs = [&]() -> qint64 {
        // With no limit and no shutdown the remaining time never shrinks; the fixed slice makes
        // the wait come back regularly to check its conditions.
        if (!bounded && !shutdownDeadline_)
            return kUnboundedSliceMs;
        const auto end = !bounded            ? *shutdownDeadline_
                         : shutdownDeadline_ ? std::min(deadline, *shutdownDeadline_)
                                             : deadline;
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   end - std::chrono::steady_clock::now())
            .count();
    };
    auto done = [&] {
        return replies_.contains(id) || unreadableReplies_.contains(id) || !connected_;
    };

    // Waits on the socket alone (no event processing) for at most `limitMs` of the remaining time.
    auto waitOnSocket = [&](qint64 limitMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        auto left = [&] {
            const qint64 untilEnd = std::chrono::duration_cast<std::chrono::milliseconds>(
                                        end - std::chrono::steady_clock::now())
                                        .count();
            return std::min<qint64>(remainingMs(), untilEnd);
        };
        while (!done() && left() > 0) {
            QLocalSocket* socket = socket_;
            // The poll watches for incoming data only. A request still in Qt's write buffer has to
            // be pushed out first, or the server would never see it and the wait would be for
            // nothing.
            if (socket->bytesToWrite() > 0) {
                socket->waitForBytesWritten(int(std::max<qint64>(left(), 1)));
                ReadAvailable();  // what came meanwhile
            }
            // Time may run out between the loop test and this call. The minimum of 1 ms matters
            // because poll takes a negative timeout as waiting forever.
            if (!done() && !WaitAndReadDirectly(std::max<qint64>(left(), 1)) &&
                socket->state() != QLocalSocket::ConnectedState) {
                OnSocketDisconnected();
            }
        }
    };
    if (wait == Wait::Blocking) {
        while (!done() && remainingMs() > 0)
            waitOnSocket(remainingMs());
    } else if (waitOnSocket(kFastReplyMs); !done() && remainingMs() > 0) {
        QEventLoop loop;
        auto check = [&] {
            if (done()) {
                loop.quit();
            }
        };
        QTimer timeout;
        timeout.setSingleShot(true);
        timeout.setTimerType(Qt::PreciseTimer);
        connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Without any limit the timer stays idle until waitShortened starts it.
        if (bounded || shutdownDeadline_)
            timeout.start(int(std::max<qint64>(remainingMs(), 1)));
        QTimer recheck;
        connect(&recheck, &QTimer::timeout, &loop, check);
        recheck.start(kRecheckMs);
        // ReadAvailable was connected to this signal earlier and so runs first; by the time of the
        // check the new frames are already sorted.
        connect(socket_, &QLocalSocket::readyRead, &loop, check);
        connect(this, &IPCClient::disconnected, &loop, &QEventLoop::quit);
        connect(this, &IPCClient::waitShortened, &loop,
                [&] { timeout.start(int(std::max<qint64>(remainingMs(), 0))); });
        // Painting and timers go on while user input is held back until later. A handler run from
        // here may call Send again, which is why callDepth_ is a counter and not a flag.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    --callDepth_;
    awaited_.erase(id);
    std::optional<uint32_t> outcome;
    // A received reply wins over a lost connection or an expired limit.
    if (auto it = replies_.find(id); it != replies_.end()) {
        const Packet reply = std::move(it->second);
        replies_.erase(it);
        outcome = Finish(message, reply);
    } else if (auto bad = unreadableReplies_.find(id); bad != unreadableReplies_.end()) {
        Fail(QString("unreadable reply to type %1: %2")
                 .arg(message.Type())
                 .arg(QString::fromStdString(bad->second)));
    } else if (connected_ && shutdownDeadline_) {
        // Closing, and the server does not answer: nothing more is worth waiting for.
        const QString why = QString("no reply to type %1 while closing").arg(message.Type());
        // The message is built before and recorded after Disconnect, so the handlers it runs do
        // not leave another error as the last one.
        Disconnect();
        Fail(why);
    } else if (connected_) {
        // A plain timeout keeps the connection. The id is no longer awaited, so a late reply is
        // dropped when it comes.
        Fail(QString("no reply to type %1 within %2 ms")
                 .arg(message.Type())
                 .arg(replyTimeout_.count()));
    } else {
        Fail("the server went away");
    }
    unreadableReplies_.erase(id);
    if (callDepth_ == 0 && !notices_.empty()) {
        ScheduleDelivery();
    }
    return outcome;
}

// An empty result means there was no usable reply, so a server result of 0 remains distinguishable
// from failure. A message without a response object takes only the result, and the reply's type is
// not checked.
std::optional<uint32_t> IPCClient::Finish(IPCMessage& message, const Packet& reply) {
    if (reply.header.kind == FrameKind::Error) {
        Fail(QString("the server refused type %1 (code %2): %3")
                 .arg(message.Type())
                 .arg(reply.header.result)
                 .arg(QString::fromStdString(DecodeErrorReason(reply))));
        return std::nullopt;
    }
    if (IPCMessage* response = message.GetResponse()) {
        if (reply.header.type != response->Type()) {
            Fail(QString("reply of type %1 where %2 was expected")
                     .arg(reply.header.type)
                     .arg(response->Type()));
            return std::nullopt;
        }
        std::string why;
        if (!response->Unpack(reply.bytes, &why)) {
            Fail(QString("malformed reply of type %1: %2")
                     .arg(reply.header.type)
                     .arg(QString::fromStdString(why)));
            return std::nullopt;
        }
    }
    return reply.header.result;
}

}  // namespace merix::ipc
