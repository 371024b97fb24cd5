// Client side of the transport: one connection to a named endpoint, blocking requests,
// unsolicited messages handed to OnIncomingMessage. The connection is a plain local (Unix
// domain) socket descriptor, watched by a QSocketNotifier while no request waits on it: the one
// owner of the socket is this client, and it needs nothing of Qt Network.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "ipc/frame.h"
#include "ipc/message.h"

class QSocketNotifier;

namespace merix::ipc {

// How long a request waits for its reply: the client's reply timeout, or for as long as the
// server takes (a request that waits for the user, such as a link chooser), still ending at once
// when the server goes away or the program closes (BeginShutdown).
enum class ReplyWait { Bounded, UntilAnswered };

// A request waits at most this long for its reply unless the client is told otherwise.
inline constexpr std::chrono::milliseconds kDefaultReplyTimeout{15000};
// What a closing program waits for the server at most, all its remaining requests together.
inline constexpr std::chrono::milliseconds kShutdownWait{500};

// Requests block the calling (interface) thread until their reply is in, the wait runs out, or
// the server goes away. Unsolicited messages that arrive meanwhile are queued and handed to
// OnIncomingMessage after the call returns, one at a time, never inside another handler.
class IPCClient : public QObject {
    Q_OBJECT
  public:
    explicit IPCClient(QObject* parent = nullptr);
    ~IPCClient() override;

    // Connects to the endpoint; when nothing answers there, asks LaunchServer to start the
    // server and tries once more. Returns nonzero when connected to a server of this user.
    int ConnectLocal(const QString& endpointName);
    void Disconnect();
    bool IsConnected() const;

    // Sends a request and waits for its reply, blocking everything (no event processing). When
    // the message names a response, the reply is loaded into it. Returns the reply's result;
    // nothing when the request could not be completed (see LastError).
    std::optional<uint32_t> SendSyncMessage(IPCMessage& message);
    // The same, but the window keeps painting while waiting: a local event loop runs that
    // excludes user input.
    std::optional<uint32_t> SendSemiSyncMessage(IPCMessage& message,
                                                ReplyWait limit = ReplyWait::Bounded);

    // The program is closing: the requests still to come (a goodbye, a close) and a wait that
    // is running now share one wait of `budget` from now on. When it runs out the connection is
    // given up (the server is taken as hung), so every later request fails at once: a server
    // that hangs holds a closing program back for `budget`, not for a reply wait per request.
    void BeginShutdown(std::chrono::milliseconds budget = kShutdownWait);
    bool ShuttingDown() const { return shutdownDeadline_.has_value(); }

    void SetReplyTimeout(std::chrono::milliseconds timeout) { replyTimeout_ = timeout; }
    std::chrono::milliseconds ReplyTimeout() const { return replyTimeout_; }
    void SetConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }
    QString LastError() const { return lastError_; }

    // Unsolicited messages (notices) from the server: the whole packet, starting with its type.
    virtual int OnIncomingMessage(const uint8_t* packet, size_t length);
    // Starts the server when the endpoint is absent; nonzero when it runs. None by default.
    virtual int LaunchServer() { return 0; }

  signals:
    // The connection ended (server gone, stream refused, or Disconnect).
    void disconnected();
    // BeginShutdown cut the wait of a running request short.
    void waitShortened();
    // Bytes from the server were taken in (a painting wait looks for its reply then).
    void bytesArrived();

  protected:
    virtual void OnDisconnect() {}

  private:
    enum class Wait { Blocking, KeepPainting };
    // When a request's reply wait ends: `end` unless the wait is not bounded; a shutdown's
    // deadline cuts either short.
    struct ReplyDeadline {
        bool bounded;
        std::chrono::steady_clock::time_point end;
    };
    std::optional<uint32_t> Send(IPCMessage& message, Wait wait,
                                 ReplyWait limit = ReplyWait::Bounded);
    // Numbers and sends the request; its id, then awaited, or none when it could not go out.
    std::optional<uint32_t> Post(IPCMessage& message);
    // Whether the wait for request `id` is over: its reply (or a refused frame for it) came, or
    // the connection ended.
    bool ReplyIn(uint32_t id) const;
    // What is left of the wait (an unbounded wait: one slice of it).
    qint64 RemainingMs(const ReplyDeadline& deadline) const;
    // Waits on the socket alone (no event processing) for at most `limitMs` of the wait.
    void WaitOnSocket(uint32_t id, const ReplyDeadline& deadline, qint64 limitMs);
    // Waits briefly on the socket, then in an event loop that paints but takes no user input.
    void WaitPainting(uint32_t id, const ReplyDeadline& deadline);
    // The outcome of request `id` once its wait is over, and the end of the call.
    std::optional<uint32_t> Collect(IPCMessage& message, uint32_t id);
    // Notices that came during calls go out once no call runs any more.
    void DeliverLater();
    bool TryConnect(const QString& path, bool* absent);
    // Reads what the descriptor holds into the decoder and takes the frames (the notifier's
    // handler, and after a write that had to wait).
    void ReadAvailable();
    // Reads into the decoder until the descriptor has nothing more; false when the server went
    // away or the stream broke (the connection is given up then).
    bool ReadDescriptor();
    // Waits up to `timeoutMs` for bytes and reads them; false when none came. A wait of a slice
    // or more is one receive that waits.
    bool WaitAndReadDirectly(qint64 timeoutMs);
    // Sends the frame whole, reading what arrives meanwhile; false when the server is gone or
    // does not take it before the reply wait ends.
    bool WriteFrame(std::span<const uint8_t> packet);
    void CloseSocket();
    // Takes the decoded frames: replies to awaited requests, notices; false when the stream broke.
    bool TakeFrames();
    void OnSocketDisconnected();
    void DeliverNotices();
    void ScheduleDelivery();
    std::optional<uint32_t> Finish(IPCMessage& message, const Packet& reply);
    void Fail(const QString& reason) { lastError_ = reason; }

    int fd_ = -1;
    // The socket blocks in a receive for a slice at most (see WaitAndReadDirectly).
    bool receiveWaits_ = false;
    QSocketNotifier* notifier_ = nullptr;
    FrameDecoder decoder_;
    uint32_t nextRequestId_ = 0;
    std::set<uint32_t> awaited_;
    std::map<uint32_t, Packet> replies_;
    // Awaited replies whose frames were refused, with the reason.
    std::map<uint32_t, std::string> unreadableReplies_;
    std::deque<Packet> notices_;
    int callDepth_ = 0;
    bool delivering_ = false;
    bool deliveryScheduled_ = false;
    bool connected_ = false;
    std::chrono::milliseconds replyTimeout_ = kDefaultReplyTimeout;
    std::optional<std::chrono::steady_clock::time_point> shutdownDeadline_;
    std::chrono::milliseconds connectTimeout_{5000};
    QString lastError_;
};

}  // namespace merix::ipc
