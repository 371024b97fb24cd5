// Private endpoints, so that servers and clients of tests run side by side with each other and
// with a server a user runs.
#pragma once

#include <QByteArray>
#include <QString>

namespace merix::test {

// "PREFIX-PID-N": a name no other process and no earlier call of this process uses.
QString uniqueEndpoint(const QString& prefix);

// Points FERRUM_ENDPOINT (so the link, `ferrum ctl` and a server the link launches) at `endpoint`
// and removes FERRUM_STATE_DIR (a test server keeps no state unless its configuration says so)
// while it lives; the destructor restores both.
class ScopedEndpoint {
  public:
    explicit ScopedEndpoint(const QString& endpoint);
    ~ScopedEndpoint();
    ScopedEndpoint(const ScopedEndpoint&) = delete;
    ScopedEndpoint& operator=(const ScopedEndpoint&) = delete;

    const QString& endpoint() const { return endpoint_; }

  private:
    QString endpoint_;
    QByteArray savedEndpoint_;
    QByteArray savedStateDir_;
    bool hadEndpoint_;
    bool hadStateDir_;
};

// A server that takes connections at `endpoint` and answers nothing, as a stopped or hung one
// does: the socket listens, and the system's backlog completes each connection, which no one
// ever reads. Unix only.
class SilentServer {
  public:
    explicit SilentServer(const QString& endpoint);
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    bool listening() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace merix::test
