/*
 * Leaves the waiting to QTest, which processes events between checks.
 */
#include "wait_until.h"

#include <QtTest/QTest>

namespace merix::test {

bool waitUntil(const std::function<bool()>& done, int limitMs) {
    return QTest::qWaitFor(done, limitMs);
}

}  // namespace merix::test
