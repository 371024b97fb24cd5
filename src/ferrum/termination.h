// Ends the event loop on SIGINT and SIGTERM so the server closes its endpoints and removes its
// socket files (Unix); elsewhere the platform's default applies.
#pragma once

#include <QObject>
#include <functional>

namespace merix::ferrum {

// From now on a termination signal is kept for quitOnTerminationSignals instead of ending the
// process.
void catchTerminationSignals();
// `onSignal` runs on the event loop's thread once a termination signal arrived, caught before
// (catchTerminationSignals) or after this call.
void quitOnTerminationSignals(QObject* context, std::function<void(int)> onSignal);

}  // namespace merix::ferrum
