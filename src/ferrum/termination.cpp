#include "ferrum/termination.h"

#include <functional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <csignal>
#endif

namespace merix::ferrum {

#ifdef Q_OS_UNIX
namespace {
// Global because a handler receives no context pointer; -1 also marks that nothing is set up yet.
int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte down the pipe.
extern "C" void onTerminationSignal(int signal) {
    const char byte = char(signal);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

bool signalsWatched = false;  // by the loop, through a notifier on the pipe
}  // namespace

void catchTerminationSignals() {
    // Not inherited by the programs the server starts; a handler never waits on a full pipe.
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void quitOnTerminationSignals(QObject* context, std::function<void(int)> onSignal) {
    catchTerminationSignals();
    if (signalPipe[0] < 0 || signalsWatched)
        return;
    signalsWatched = true;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [notifier, onSignal = std::move(onSignal)] {
                         char byte = 0;
                         if (::read(signalPipe[0], &byte, 1) != 1)
                             return;
                         notifier->setEnabled(false);
                         onSignal(int(byte));
                     });
}
#else
void catchTerminationSignals() {}
void quitOnTerminationSignals(QObject*, std::function<void(int)>) {}
#endif

}  // namespace merix::ferrum
