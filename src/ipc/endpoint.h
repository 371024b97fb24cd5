// Where a named endpoint lives, and who may be on the other end of it.
#pragma once

#include <QString>
#include <chrono>
#include <optional>

struct pollfd;  // <poll.h>, Unix only

namespace merix::ipc {

inline constexpr char kDefaultEndpointName[] = "IPCCommServer";
inline constexpr char kEndpointEnvironment[] = "FERRUM_ENDPOINT";

// Longest endpoint name, so that the control endpoint beside it fits a socket name of 64.
inline constexpr int kMaxEndpointName = 60;
inline constexpr char kControlSuffix[] = ".ctl";

// The endpoint name every client and the server use: FERRUM_ENDPOINT when set and not empty,
// else "IPCCommServer".
QString EndpointName();

// Whether `name` may name an endpoint, on both sides: 1 to 60 characters of A-Z, a-z, 0-9, '.',
// '_', '-', and not "." or "..".
bool IsValidEndpointName(const QString& name);
// The control endpoint beside `name`: "NAME.ctl".
QString ControlEndpointName(const QString& name);

// The address a local socket uses for `name` (an endpoint name, or the control endpoint beside
// one). On Unix it is a socket file in a folder only this
// user can create and reach: $XDG_RUNTIME_DIR/ferrum when the runtime folder is the user's own
// with mode 0700, else /tmp/ferrum-<uid>; the folder is created with mode 0700 and refused
// unless it is a real folder (no symlink) owned by the user with no access for others.
std::optional<QString> ResolveEndpoint(const QString& name, QString* error);

// A non-blocking local stream socket connected to the socket file `path` (from ResolveEndpoint)
// within `timeout`; -1 when not, with the system's error code in `error` (ENOENT or
// ECONNREFUSED: nothing listens there). The caller owns and closes the descriptor. Unix only.
int ConnectLocalStream(const QString& path, std::chrono::milliseconds timeout, int* error);
// Waits up to `timeoutMs` for the events asked of one descriptor, resuming after a signal: the
// number of ready descriptors, 0 on time-out, -1 on error. Unix only.
int PollOnce(::pollfd& ready, qint64 timeoutMs);
// Whether a server takes connections at `path` now: connects within `timeout` and hangs up.
bool EndpointAnswers(const QString& path, std::chrono::milliseconds timeout);

// Whether the process at the other end of a connected local socket runs as this user.
bool PeerIsSameUser(qintptr socketDescriptor, QString* error);

}  // namespace merix::ipc
