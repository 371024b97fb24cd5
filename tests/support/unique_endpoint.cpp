/*
 * Builds endpoint names from a prefix, the process id and a counter, and changes two environment
 * variables for the life of an object. The values found at construction come back on destruction,
 * so nested objects must end in reverse order.
 */
#include "unique_endpoint.h"

#include <QCoreApplication>
#include <atomic>

#include "ipc/endpoint.h"

namespace merix::test {

namespace {
constexpr char kStateDirVariable[] = "FERRUM_STATE_DIR";
}

QString uniqueEndpoint(const QString& prefix) {
    static std::atomic<int> serial{0};
    return QString("%1-%2-%3").arg(prefix).arg(QCoreApplication::applicationPid()).arg(++serial);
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

}  // namespace merix::test
