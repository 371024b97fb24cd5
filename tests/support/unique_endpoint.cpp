#include "unique_endpoint.h"

#include <QCoreApplication>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <vector>

#include "ipc/endpoint.h"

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
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    };
    restore(ipc::kEndpointEnvironment, hadEndpoint_, savedEndpoint_);
    restore(kStateDirVariable, hadStateDir_, savedStateDir_);
}

}  // namespace merix::test
