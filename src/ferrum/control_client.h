// `ferrum ctl`: sends one command line to a running server's control endpoint.
#pragma once

#include <QString>
#include <chrono>

namespace merix::ferrum {

struct ControlResult {
    int exitCode = 0;  // 0 done, 1 refused by the server, 2 no server or no answer
    QString text;
};

ControlResult sendControlCommand(const QString& endpoint, const QString& line,
                                 std::chrono::milliseconds timeout);

}  // namespace merix::ferrum
