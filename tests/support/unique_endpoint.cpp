#include "unique_endpoint.h"

#include <QCoreApplication>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <vector>

#include "ipc/endpoint.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#endif

namespace merix::test {

namespace {
constexpr char kStateDirVariable[] = "FERRUM_STATE_DIR";
}

// A server leaves its lock files beside its socket on purpose (a server starting at the same
// moment may be waiting on one), so every endpoint a test program hands out is swept when the
// program ends: its socket files and lock files, and the control endpoint's, from the user's
// endpoint folder, where they would otherwise pile up one set per test.
class EndpointSweep {
  public:
    void add(const QString& name) {
        const std::lock_guard lock(mutex_);
        for (const QString& each : {name, ipc::ControlEndpointName(name)}) {
            if (const auto path = ipc::ResolveEndpoint(each, nullptr))
                paths_.push_back(path->toStdString());
        }
    }
    ~EndpointSweep() {
        std::error_code ignored;
        for (const std::string& path : paths_) {
            std::filesystem::remove(path, ignored);
            std::filesystem::remove(path + ".lock", ignored);
        }
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> paths_;
};

QString uniqueEndpoint(const QString& prefix) {
    static std::atomic<int> serial{0};
    static EndpointSweep sweep;
    QString name =
        QString("%1-%2-%3").arg(prefix).arg(QCoreApplication::applicationPid()).arg(++serial);
    sweep.add(name);
    return name;
}

ScopedEndpoint::ScopedEndpoint(const QString& endpoint)
    : endpoint_(endpoint),
      savedEndpoint_(qgetenv(ipc::kEndpointEnvironment)),
      savedStateDir_(qgetenv(kStateDirVariable)),
      hadEndpoint_(qEnvironmentVariableIsSet(ipc::kEndpointEnvironment)),
      hadStateDir_(qEnvironmentVariableIsSet(kStateDirVariable)) {
    qputenv(ipc::kEndpointEnvironment, endpoint.toUtf8());
    qunsetenv(kStateDirVariable);
}

ScopedEndpoint::~ScopedEndpoint() {
    const auto restore = [](const char* name, bool had, const QByteArray& value) {
        // qgetenv() gives an empty value for an unset variable too, so only the flag tells the two
        // apart.
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    };
    restore(ipc::kEndpointEnvironment, hadEndpoint_, savedEndpoint_);
    restore(kStateDirVariable, hadStateDir_, savedStateDir_);
}

SilentServer::SilentServer(const QString& endpoint) {
#ifndef _WIN32
    const auto path = ipc::ResolveEndpoint(endpoint, nullptr);
    if (!path)
        return;
    const QByteArray file = path->toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(file.size()) >= sizeof address.sun_path)
        return;
    std::memcpy(address.sun_path, file.constData(), static_cast<std::size_t>(file.size()));
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0 &&
        (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
         ::listen(fd_, 8) != 0)) {
        ::close(fd_);
        fd_ = -1;
    }
#else
    (void)endpoint;
#endif
}

SilentServer::~SilentServer() {
#ifndef _WIN32
    if (fd_ >= 0)
        ::close(fd_);  // the socket file goes with the endpoint sweep
#endif
}

}  // namespace merix::test
