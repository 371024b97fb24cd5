#include "ipc/client.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>

#include "ipc/endpoint.h"
#include "ipc/stream.h"

#ifndef Q_OS_UNIX
#error "the client transport is written for local (Unix domain) sockets"
#endif

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace merix::ipc {

namespace {
// What one read from the descriptor takes at most; a reply is mostly far smaller.
constexpr size_t kReadChunk = 4096;
// How often a painting wait looks again, in case its reply was read by a nested call.
constexpr int kRecheckMs = 20;
// A wait without a limit looks at the socket alone in slices of this length.
constexpr qint64 kUnboundedSliceMs = 1000;
// A painting wait first waits this long for its reply without an event loop: most replies come
// much sooner, and the window does not miss a paint in that time.
constexpr qint64 kFastReplyMs = 50;
// A wait for a reply is one blocking receive as a rule (no poll before it): the socket's receive
// timeout bounds each such receive to this slice, so that a wait never runs past its end. A wait
// with less left than the slice polls instead. It is shorter than kFastReplyMs for the same
// reason: the short wait a painting wait starts with is one receive.
constexpr qint64 kReceiveSliceMs = 40;

// Makes the connected socket block in a receive without MSG_DONTWAIT (every other call passes
// that flag) for at most kReceiveSliceMs; false when the system refuses either.
bool LetReceiveWait(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    timeval slice{};
    slice.tv_usec = suseconds_t(kReceiveSliceMs * 1000);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 &&
           ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice) == 0;
}

}  // namespace

IPCClient::IPCClient(QObject* parent) : QObject(parent) {}

IPCClient::~IPCClient() {
    CloseSocket();
}

void IPCClient::CloseSocket() {
    if (notifier_) {
        // It may be the notifier whose signal runs now: it goes once that has returned.
        notifier_->setEnabled(false);
        notifier_->disconnect(this);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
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
    int error = 0;
    const int fd = ConnectLocalStream(path, connectTimeout_, &error);
    if (fd < 0) {
        *absent = error == ENOENT || error == ECONNREFUSED;
        Fail(
            QString("cannot connect to %1: %2").arg(path, QString::fromLocal8Bit(strerror(error))));
        return false;
    }
    QString why;
    if (!PeerIsSameUser(fd, &why)) {
        *absent = false;
        Fail("refusing server: " + why);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    receiveWaits_ = LetReceiveWait(fd_);
    notifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &IPCClient::ReadAvailable);
    shutdownDeadline_.reset();
    decoder_ = FrameDecoder();
    replies_.clear();
    unreadableReplies_.clear();
    notices_.clear();
    connected_ = true;
    lastError_.clear();
    return true;
}

void IPCClient::Disconnect() {
    const bool was = connected_;
    connected_ = false;
    CloseSocket();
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
    // The descriptor stays readable at its end: no more notices from it.
    if (notifier_) {
        notifier_->setEnabled(false);
    }
    if (!connected_) {
        return;
    }
    connected_ = false;
    Fail("the server went away");
    emit disconnected();
    OnDisconnect();
}

void IPCClient::ReadAvailable() {
    if (!connected_) {
        return;
    }
    if (ReadDescriptor() && !notices_.empty()) {
        // From the event loop with no call and no handler running, the notices go at once: a
        // queued delivery would cost the loop another wake-up for each update the server sends.
        if (callDepth_ == 0 && !delivering_) {
            DeliverNotices();
        } else {
            ScheduleDelivery();
        }
    }
    emit bytesArrived();
}

bool IPCClient::ReadDescriptor() {
    for (;;) {
        const ssize_t got = ReceiveInto(fd_, decoder_, kReadChunk);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            TakeFrames();  // what came before the end still counts
            OnSocketDisconnected();
            return false;
        }
        if (got > 0 && !TakeFrames()) {
            return false;
        }
        if (got < ssize_t(kReadChunk)) {
            return true;
        }
    }
}

bool IPCClient::WaitAndReadDirectly(qint64 timeoutMs) {
    bool open = true;
    if (receiveWaits_ && timeoutMs >= kReceiveSliceMs) {
        const ssize_t got = ReceiveInto(fd_, decoder_, kReadChunk, Receive::Waiting);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            return false;  // nothing in this slice
        }
        if (got <= 0) {
            TakeFrames();  // what came before the end still counts
            OnSocketDisconnected();
            return true;
        }
        open = TakeFrames() && (got < ssize_t(kReadChunk) || ReadDescriptor());
    } else {
        pollfd ready{fd_, POLLIN, 0};
        if (PollOnce(ready, timeoutMs) <= 0) {
            return false;
        }
        open = ReadDescriptor();
    }
    if (open && !notices_.empty()) {
        ScheduleDelivery();
    }
    return true;
}

bool IPCClient::WriteFrame(std::span<const uint8_t> packet) {
    const size_t total = kLengthPrefixSize + packet.size();
    const auto deadline = std::chrono::steady_clock::now() + replyTimeout_;
    size_t sent = 0;
    while (sent < total) {
        // One system call for the whole frame as a rule; what the socket did not take follows.
        const ssize_t n = SendFrameRest(fd_, packet, sent);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0) {
            Fail(QString("cannot send: %1").arg(QString::fromLocal8Bit(strerror(errno))));
            OnSocketDisconnected();
            return false;
        }
        // The server reads more slowly than this frame comes: wait for room, taking in what it
        // sends meanwhile so that neither side waits for the other.
        const qint64 left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                deadline - std::chrono::steady_clock::now())
                                .count();
        if (left <= 0) {
            Fail("cannot send: the server does not take the request");
            return false;
        }
        pollfd ready{fd_, POLLOUT | POLLIN, 0};
        if (PollOnce(ready, left) > 0 && (ready.revents & (POLLIN | POLLHUP | POLLERR)) &&
            !ReadDescriptor()) {
            Fail("cannot send: the server went away");
            return false;
        }
    }
    return true;
}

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
            OnSocketDisconnected();
            return false;
        }
        if (status == FrameDecoder::Status::Refused) {
            qWarning("IPC: refused a frame: %s", reason.c_str());
            // A call waiting for that frame fails now instead of running out its wait.
            if (awaited_.contains(refusedId)) {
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
    const std::optional<uint32_t> id = Post(message);
    if (!id) {
        return std::nullopt;
    }
    const ReplyDeadline deadline{limit == ReplyWait::Bounded,
                                 std::chrono::steady_clock::now() + replyTimeout_};
    if (wait == Wait::Blocking) {
        while (!ReplyIn(*id) && RemainingMs(deadline) > 0) {
            WaitOnSocket(*id, deadline, RemainingMs(deadline));
        }
    } else {
        WaitPainting(*id, deadline);
    }
    return Collect(message, *id);
}

std::optional<uint32_t> IPCClient::Post(IPCMessage& message) {
    if (!connected_) {
        Fail("not connected to the server");
        return std::nullopt;
    }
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
    awaited_.insert(id);
    ++callDepth_;
    if (!WriteFrame(packet)) {
        --callDepth_;
        awaited_.erase(id);
        replies_.erase(id);
        unreadableReplies_.erase(id);
        DeliverLater();
        return std::nullopt;
    }
    return id;
}

bool IPCClient::ReplyIn(uint32_t id) const {
    return replies_.contains(id) || unreadableReplies_.contains(id) || !connected_;
}

qint64 IPCClient::RemainingMs(const ReplyDeadline& wait) const {
    // A shutdown begun meanwhile (from a handler run by a painting wait) shortens the wait.
    if (!wait.bounded && !shutdownDeadline_) {
        return kUnboundedSliceMs;
    }
    const auto end = !wait.bounded       ? *shutdownDeadline_
                     : shutdownDeadline_ ? std::min(wait.end, *shutdownDeadline_)
                                         : wait.end;
    return std::chrono::duration_cast<std::chrono::milliseconds>(end -
                                                                 std::chrono::steady_clock::now())
        .count();
}

void IPCClient::WaitOnSocket(uint32_t id, const ReplyDeadline& deadline, qint64 limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    auto left = [&] {
        const qint64 untilEnd = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    end - std::chrono::steady_clock::now())
                                    .count();
        return std::min<qint64>(RemainingMs(deadline), untilEnd);
    };
    while (!ReplyIn(id) && left() > 0) {
        WaitAndReadDirectly(std::max<qint64>(left(), 1));
    }
}

void IPCClient::WaitPainting(uint32_t id, const ReplyDeadline& deadline) {
    WaitOnSocket(id, deadline, kFastReplyMs);
    if (ReplyIn(id) || RemainingMs(deadline) <= 0) {
        return;
    }
    QEventLoop loop;
    auto check = [&] {
        if (ReplyIn(id)) {
            loop.quit();
        }
    };
    QTimer timeout;
    timeout.setSingleShot(true);
    timeout.setTimerType(Qt::PreciseTimer);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (deadline.bounded || shutdownDeadline_) {
        timeout.start(int(std::max<qint64>(RemainingMs(deadline), 1)));
    }
    QTimer recheck;
    connect(&recheck, &QTimer::timeout, &loop, check);
    recheck.start(kRecheckMs);
    connect(this, &IPCClient::bytesArrived, &loop, check);
    connect(this, &IPCClient::disconnected, &loop, &QEventLoop::quit);
    connect(this, &IPCClient::waitShortened, &loop,
            [&] { timeout.start(int(std::max<qint64>(RemainingMs(deadline), 0))); });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

std::optional<uint32_t> IPCClient::Collect(IPCMessage& message, uint32_t id) {
    --callDepth_;
    awaited_.erase(id);
    std::optional<uint32_t> outcome;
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
        Disconnect();
        Fail(why);
    } else if (connected_) {
        Fail(QString("no reply to type %1 within %2 ms")
                 .arg(message.Type())
                 .arg(replyTimeout_.count()));
    } else {
        Fail("the server went away");
    }
    unreadableReplies_.erase(id);
    DeliverLater();
    return outcome;
}

void IPCClient::DeliverLater() {
    if (callDepth_ == 0 && !notices_.empty()) {
        ScheduleDelivery();
    }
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
