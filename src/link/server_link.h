// The program's one connection to the communication server, and the receivers of its updates.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>

#include "ipc/client.h"
#include "ipc/message_target.h"
#include "link/memory.h"

namespace merix::link {

// Receives what the server pushes: notices (type 18) for the receiver given to Connect, list
// and block updates (types 26, 39) for the receiver a list or block names. The link only emits
// to receivers that still exist.
class NotifyReceiver : public QObject {
    Q_OBJECT
  public:
    explicit NotifyReceiver(QObject* parent = nullptr);
    ~NotifyReceiver() override;
    static bool IsAlive(const NotifyReceiver* receiver);

  signals:
    void noticeReceived(quint32 p1, quint32 p2);
    // The update has been loaded into the list (block) when these are emitted.
    void listUpdated(quint16 tag, merix::link::TransferList* list);
    void blockUpdated(quint16 tag, merix::link::DataBlock* block);
};

// Returned by a request when no reply came (not connected, timed out, server gone, refused).
inline constexpr uint32_t kNoReply = 0xFFFFFFFFu;
// Number of the deferred send posted to the link's own target.
inline constexpr uint32_t kDeferredSendMessage = 2118;
// What the program says it is when it connects.
inline constexpr uint16_t kProgramClientKind = 10;

// Copies `text` like a bounded string copy of `length` bytes (stopping at a zero byte, padding
// with zeros), then puts a zero into the last byte. Nothing for length 0.
void BoundedCopy(std::string_view text, char* destination, size_t length);

// How LaunchServer finds, starts and waits for the server. Every part can be replaced for tests.
struct LaunchSettings {
    // The server program; empty = "ferrum" next to the running program, else on the PATH.
    QString program;
    std::chrono::milliseconds limit{60000};
    std::chrono::milliseconds interval{1000};
    // Clock and pause of the wait loop (default: steady clock, thread sleep).
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
    // Starts the program detached; false when it could not be started.
    std::function<bool(const QString& program)> start;
    // Whether the server is up (default: its endpoint accepts a connection).
    std::function<bool()> serverUp;
};

// What the last LaunchServer found.
enum class LaunchOutcome : uint8_t {
    notTried,      // Connect reached a server, or found one that did not let it in
    notFound,      // no server program next to this program or on the PATH
    notStarted,    // the program could not be started
    notAnswering,  // started, but its endpoint did not answer within the limit
    up,
};

class ServerLink : public ipc::IPCClient {
    Q_OBJECT
  public:
    explicit ServerLink(QObject* parent = nullptr);
    ~ServerLink() override;

    // Stores the notice receiver, connects to the endpoint and, when connected, says hello
    // (type 19 {clientKind, 0}, result ignored; the window keeps painting meanwhile). Returns the
    // ConnectLocal result, or 0 when the hello got no answer within the reply timeout: a server
    // that takes connections but answers nothing (stopped, or hung) is no server, and every later
    // request would wait on it.
    int Connect(NotifyReceiver* notifyWnd, uint16_t clientKind);
    // Starts the server and waits until its endpoint answers: 1 when it does, 0 after the limit
    // or when the program cannot be found or started.
    int LaunchServer() override;
    // Routes a notice: 18 to the notice receiver, 26 and 39 into the list (block) they name.
    int OnIncomingMessage(const uint8_t* packet, size_t length) override;

    void SetLaunchSettings(LaunchSettings settings) { launch_ = std::move(settings); }
    // What the last Connect's start of the server came to, and the program it started.
    LaunchOutcome LastLaunch() const { return lastLaunch_; }
    QString LastLaunchProgram() const { return lastLaunchProgram_; }
    void SetEndpointName(const QString& name) { endpoint_ = name; }
    QString EndpointName() const { return endpoint_; }
    // The server program next to the running program, else on the PATH; empty when none.
    static QString LocateServer();
    // The same search: `programFolder` first, then the absolute folders of `pathVariable`.
    static QString LocateServerIn(const QString& programFolder, const QString& pathVariable);

    // Shows or ends the busy indication (the window installs the wait cursor and mouse capture).
    void SetBusyIndicator(std::function<void(bool on)> indicator) { busy_ = std::move(indicator); }
    void ShowBusy(bool on) const;

    // Lists and blocks whose cookies this link sent; updates are accepted only for those.
    void RememberList(const TransferList* list);
    void RememberBlock(const DataBlock* block);
    // Posts a message to be sent later (synchronously) from the link's own target.
    void PostDeferred(std::unique_ptr<ipc::IPCMessage> message);

    // The seventeen requests, in table order. OpenConnection with option 0 waits for its reply
    // as long as the server takes (it may be asking the user which link to open); the others
    // wait at most the reply timeout.
    uint32_t OpenConnection(quintptr owner, uint32_t option);                             // 1
    uint32_t Request2(uint32_t a, uint32_t b);                                            // 2
    uint32_t Request3(uint32_t a);                                                        // 3
    uint32_t Request4(uint32_t a, uint32_t b);                                            // 4
    uint32_t CloseConnection(quintptr owner, uint32_t connectionId);                      // 5
    uint32_t Request6(uint32_t a);                                                        // 6
    void Request7(uint32_t a, uint8_t* destination, size_t capacity);                     // 7
    uint32_t SendByteBlock(const uint8_t* buffer, int32_t length);                        // 8
    uint32_t Request9();                                                                  // 9
    uint32_t Request10(uint32_t a);                                                       // 10
    uint32_t GetConnectionName(uint32_t connectionId, char* destination, size_t length);  // 11
    uint32_t Request12(uint32_t a, char* destination, size_t length);                     // 12
    uint32_t Request13(uint32_t a);                                                       // 13
    uint32_t Request14(uint32_t a, uint16_t b, bool flag);                                // 14
    uint32_t Request15(uint32_t a, uint16_t b);                                           // 15
    uint32_t Request16(uint32_t a, uint32_t* out1, uint32_t* out2, uint32_t* out3);       // 16
    uint32_t Request17(uint32_t a, char* destination, size_t length);                     // 17

  signals:
    // The same deliveries as the receivers get, for whoever watches the whole link.
    void noticeReceived(quint32 p1, quint32 p2);
    void listUpdated(quint16 tag, merix::link::TransferList* list);
    void blockUpdated(quint16 tag, merix::link::DataBlock* block);
    // An update that was not accepted (unknown cookie, broken limits), with the reason.
    void updateDropped(const QString& reason);

  private:
    class Target;
    uint32_t Simple(uint16_t type, uint32_t p1, uint32_t p2, bool semiSync);
    uint32_t StringRequest(uint16_t type, uint32_t p1, char* destination, size_t length);
    intptr_t HandleDeferred(std::unique_ptr<ipc::IPCMessage>& message);

    QPointer<NotifyReceiver> notifyWnd_;
    QString endpoint_;
    LaunchSettings launch_;
    LaunchOutcome lastLaunch_ = LaunchOutcome::notTried;
    QString lastLaunchProgram_;
    std::function<void(bool)> busy_;
    std::unordered_set<uint32_t> sentLists_;
    std::unordered_set<uint32_t> sentBlocks_;
    std::unique_ptr<Target> target_;
};

}  // namespace merix::link
