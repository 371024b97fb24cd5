/*
 * Turns an endpoint name into a local address, connects to it within a time limit and checks which
 * user is at the other end. ResolveEndpoint checks the name and the folder and builds the path
 * that ConnectLocalStream and EndpointAnswers then take. PeerIsSameUser works on a descriptor that
 * is already connected, so it comes after them. The functions keep no state between calls;
 * failures come back as an empty optional, -1 or false.
 */
#include "ipc/endpoint.h"

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#endif

namespace merix::ipc {

QString EndpointName() {
    const QByteArray fromEnvironment = qgetenv(kEndpointEnvironment);
    return fromEnvironment.isEmpty() ? QString::fromLatin1(kDefaultEndpointName)
                                     : QString::fromLocal8Bit(fromEnvironment);
}

bool IsValidEndpointName(const QString& name) {
    // The name becomes the last part of a path, so "." and ".." would lead to a folder; a '/'
    // already fails the character check below.
    if (name.isEmpty() || name.size() > kMaxEndpointName || name == "." || name == "..") {
        return false;
    }
    for (QChar c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// A name of 60 characters gives one of 64 here, which IsValidEndpointName alone would refuse;
// ResolveEndpoint strips the suffix before it checks.
QString ControlEndpointName(const QString& name) {
    return name + kControlSuffix;
}

#ifdef Q_OS_UNIX
namespace {

// A real folder (not a symlink) owned by this user, closed to group and others.
bool IsPrivateFolder(const QByteArray& path, QString* why) {
    struct stat info {};
    // lstat looks at the link itself, so a symlink is refused even when it points to a folder that
    // would pass.
    if (lstat(path.constData(), &info) != 0) {
        *why = QString("cannot inspect %1: %2").arg(QFile::decodeName(path), strerror(errno));
        return false;
    }
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
        *why = QString("%1 is not a folder").arg(QFile::decodeName(path));
        return false;
    }
    if (info.st_uid != getuid()) {
        *why = QString("%1 belongs to another user").arg(QFile::decodeName(path));
        return false;
    }
    // The mask 077 keeps the group and other bits: mode 0750 leaves 050 and is refused, 0700
    // leaves 0.
    if ((info.st_mode & 077) != 0) {
        *why = QString("%1 is open to other users (mode %2)")
                   .arg(QFile::decodeName(path))
                   .arg(info.st_mode & 0777, 3, 8, QChar('0'));
        return false;
    }
    return true;
}

// Creates the folder with mode 0700 when missing, then insists that it is private.
bool EnsurePrivateFolder(const QByteArray& path, QString* why) {
    // A folder that exists already is no error here, but it gets the same check as a new one,
    // whoever made it.
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *why = QString("cannot create %1: %2").arg(QFile::decodeName(path), strerror(errno));
        return false;
    }
    return IsPrivateFolder(path, why);
}

}  // namespace
#endif

std::optional<QString> ResolveEndpoint(const QString& name, QString* error) {
    QString why;
    auto refuse = [&](const QString& text) -> std::optional<QString> {
        if (error) {
            *error = text;
        }
        return std::nullopt;
    };
    // sizeof counts the closing zero, so 5 - 1 = 4 characters are cut: "a.ctl" is checked as "a".
    const bool control = name.endsWith(kControlSuffix) &&
                         IsValidEndpointName(name.chopped(int(sizeof kControlSuffix) - 1));
    if (!control && !IsValidEndpointName(name)) {
        return refuse(QString("invalid endpoint name \"%1\" (1 to %2 characters of A-Z, a-z, "
                              "0-9, '.', '_', '-')")
                          .arg(name)
                          .arg(kMaxEndpointName));
    }
#ifdef Q_OS_UNIX
    QByteArray folder;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // A runtime folder that is unset, relative or not private is no error: the folder under /tmp
    // is used, and a failure there overwrites `why`.
    if (!runtime.isEmpty() && runtime.startsWith('/') && IsPrivateFolder(runtime, &why)) {
        folder = runtime + "/ferrum";
    } else {
        folder = "/tmp/ferrum-" + QByteArray::number(static_cast<qulonglong>(getuid()));
    }
    if (!EnsurePrivateFolder(folder, &why)) {
        return refuse("unsafe endpoint folder: " + why);
    }
    // The accepted names are plain ASCII, so toLatin1 loses nothing.
    const QByteArray path = folder + '/' + name.toLatin1();
    // With >= one byte stays free for the closing zero.
    if (static_cast<size_t>(path.size()) >= sizeof(sockaddr_un::sun_path)) {
        return refuse(QString("endpoint path %1 is too long").arg(QFile::decodeName(path)));
    }
    return QFile::decodeName(path);
#else
    // Named pipes: the pipe name itself; access follows the session's default rights.
    return QString("ferrum-") + name;
#endif
}

#ifdef Q_OS_UNIX
int PollOnce(pollfd& ready, qint64 timeoutMs) {
    int n;
    do {
        // A negative time-out would make poll wait without end, so it becomes 0; the upper bound
        // keeps the value within an int.
        n = ::poll(&ready, 1, int(std::clamp<qint64>(timeoutMs, 0, 1 << 30)));
    } while (n < 0 && errno == EINTR);
    return n;
}

int ConnectLocalStream(const QString& name, std::chrono::milliseconds timeout, int* error) {
    const QByteArray path = QFile::encodeName(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path) {
        *error = ENAMETOOLONG;
        return -1;
    }
    // The address was zeroed and the path is shorter than the field, so the copy stays terminated.
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    // One deadline covers all tries, so retrying on a full backlog does not start the time afresh.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            return fd;
        }
        // Saved at once, since later calls may change errno.
        const int why = errno;
        // Once nothing is left, EAGAIN is reported as ETIMEDOUT; other errors keep their code.
        const qint64 left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                deadline - std::chrono::steady_clock::now())
                                .count();
        if (why == EINTR) {
            continue;
        }
        if (why == EINPROGRESS && left > 0) {
            pollfd ready{fd, POLLOUT, 0};
            // Stays ETIMEDOUT when the poll brings nothing; otherwise SO_ERROR overwrites it with
            // the outcome of the connect, where 0 means connected.
            int failure = ETIMEDOUT;
            socklen_t size = sizeof failure;
            if (PollOnce(ready, left) > 0 &&
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) == 0 && failure == 0) {
                return fd;
            }
            *error = failure;
        } else if (why == EAGAIN && left > 0) {
            // The server's backlog is full: it takes connections as it gets to them.
            ::usleep(2000);
            continue;
        } else {
            *error = why == EAGAIN ? ETIMEDOUT : why;
        }
        ::close(fd);
        return -1;
    }
}

bool EndpointAnswers(const QString& path, std::chrono::milliseconds timeout) {
    int error = 0;
    // The probe is a real connection, so the server may see a client that comes and leaves without
    // sending anything.
    const int fd = ConnectLocalStream(path, timeout, &error);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}
#endif

bool PeerIsSameUser(qintptr socketDescriptor, QString* error) {
#if defined(Q_OS_LINUX)
    struct ucred peer {};
    socklen_t size = sizeof(peer);
    // The kernel supplies these credentials, recorded when the peer called connect or listen;
    // nothing the peer sends can change them.
    if (getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) !=
        0) {
        if (error) {
            *error = QString("cannot read the peer's credentials: %1").arg(strerror(errno));
        }
        return false;
    }
    if (peer.uid != getuid()) {
        if (error) {
            *error = QString("peer runs as user %1, not as this user").arg(peer.uid);
        }
        return false;
    }
    return true;
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    if (getpeereid(static_cast<int>(socketDescriptor), &uid, &gid) != 0 || uid != getuid()) {
        if (error) {
            *error = "peer is not this user";
        }
        return false;
    }
    return true;
#else
    Q_UNUSED(socketDescriptor);
    Q_UNUSED(error);
    return true;
#endif
}

}  // namespace merix::ipc
