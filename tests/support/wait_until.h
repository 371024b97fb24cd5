// Waiting for something that the event loop brings about.
#pragma once

#include <functional>

namespace merix::test {

// Runs the event loop (timers, sockets, posted calls) until `done` holds or `limitMs` pass;
// whether it held.
bool waitUntil(const std::function<bool()>& done, int limitMs = 5000);

}  // namespace merix::test
