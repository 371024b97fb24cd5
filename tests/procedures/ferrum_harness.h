// A private ferrum server for one test or benchmark: its own endpoint (FERRUM_ENDPOINT, set for
// this process too, so the link finds it), its own configuration and trace file, control
// commands through `ferrum ctl`, and bounded waits everywhere.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#ifndef MERIX_FERRUM_PATH
#error "MERIX_FERRUM_PATH names the ferrum executable"
#endif

namespace merix::test {

// The link waits for replies in local event loops, which need an application object.
inline void ensureApplication() {
    // QCoreApplication keeps references to argc and argv for its whole life, so both must be
    // static: locals would dangle as soon as this function returned.
    static int argc = 1;
    static char name[] = "procedures_ferrum";
    static char* argv[] = {name, nullptr};
    // An application that already exists is reused, since Qt allows one per process; the one made
    // here is never deleted.
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Fields whose key is absent from a traced line keep their zero, so a `result` of 0 can also mean
// that the line carried none.
struct TraceLine {
    uint32_t connection = 0;
    uint16_t area = 0;
    uint32_t address = 0;
    uint32_t count = 0;
    uint32_t bytes = 0;
    std::string direction;  // read, write, poll
    uint32_t result = 0;
};

// The constructor returns only once the server answers a status request or the time has run out,
// so check up() before using the object. A failed start is reported through up() and not by an
// exception.
class Ferrum {
  public:
    // Applied to each wait separately: process start, readiness loop and each ctl call. The
    // constructor can therefore block for longer than ten seconds in all.
    static constexpr int kWaitMs = 10000;

    explicit Ferrum(const std::string& config) {
        ensureApplication();
        // The counter separates servers living in one process: process 4321 gets
        // merix-proc-4321-1, then merix-proc-4321-2.
        static int serial = 0;
        endpoint_ =
            QString("merix-proc-%1-%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        // Must be set before the server starts, because child processes inherit the environment as
        // it is at that moment.
        qputenv("FERRUM_ENDPOINT", endpoint_.toUtf8());
        qunsetenv("FERRUM_STATE_DIR");
        const QString configPath = dir_.filePath("ferrum.ini");
        QFile file(configPath);
        if (file.open(QIODevice::WriteOnly))
            file.write(config.c_str());
        // Closing flushes the text to disk before the server is told to read it.
        file.close();
        tracePath_ = dir_.filePath("trace.log");
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.start(MERIX_FERRUM_PATH, {"--config", configPath, "--trace", tracePath_});
        // This shows only that the process exists. Whether it already answers is found out by the
        // status loop below.
        started_ = server_.waitForStarted(kWaitMs);
        QElapsedTimer clock;
        clock.start();
        while (started_ && !clock.hasExpired(kWaitMs)) {
            if (ctl({"status"}).first == 0) {
                up_ = true;
                break;
            }
            QThread::msleep(20);
        }
    }

    ~Ferrum() {
        // An orderly shutdown gets three seconds before the kill. The body runs before the members
        // are destroyed, so the process has been told to end while its directory still exists.
        if (server_.state() != QProcess::NotRunning) {
            ctl({"shutdown"});
            if (!server_.waitForFinished(3000)) {
                server_.kill();
                server_.waitForFinished(3000);
            }
        }
    }

    bool up() const { return up_; }
    QString endpoint() const { return endpoint_; }

    // Runs `ferrum ctl ARGS`: the exit code and what it printed.
    std::pair<int, std::string> ctl(const QStringList& args) {
        QProcess control;
        control.setProcessChannelMode(QProcess::MergedChannels);
        // The command's own limit of 3000 is shorter than kWaitMs, so a silent server normally
        // yields its exit code and message, not the -1 below.
        control.start(MERIX_FERRUM_PATH, QStringList{"ctl", "--timeout", "3000"} + args);
        // An executable that cannot be started also lands here, because waitForFinished() then
        // returns false.
        if (!control.waitForFinished(kWaitMs)) {
            control.kill();
            control.waitForFinished(1000);
            return {-1, "ferrum ctl did not finish"};
        }
        return {control.exitCode(), control.readAll().toStdString()};
    }

    // Every transfer the server traced so far.
    std::vector<TraceLine> trace() const {
        std::vector<TraceLine> lines;
        QFile file(tracePath_);
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        std::istringstream in(file.readAll().toStdString());
        // The whole file is parsed again on each call. For example, `conn=1 area=17 addr=1664
        // count=4 dir=poll` gives connection 1, area 17, address 1664, count 4, direction poll.
        for (std::string text; std::getline(in, text);) {
            TraceLine line;
            std::istringstream words(text);
            for (std::string word; words >> word;) {
                const auto eq = word.find('=');
                if (eq == std::string::npos)
                    continue;
                const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
                const auto number = [&] {
                    return uint32_t(std::strtoul(value.c_str(), nullptr, 10));
                };
                if (key == "conn")
                    line.connection = number();
                if (key == "area")
                    line.area = uint16_t(number());
                if (key == "addr")
                    line.address = number();
                if (key == "count")
                    line.count = number();
                if (key == "bytes")
                    line.bytes = number();
                if (key == "dir")
                    line.direction = value;
                if (key == "result")
                    line.result = number();
            }
            // A line without `dir` is not counted as a transfer, so it does not shift the indexes
            // used as marks.
            if (!line.direction.empty())
                lines.push_back(line);
        }
        return lines;
    }

    // The transfers traced since `mark` (a size of an earlier trace()) in one direction.
    std::vector<TraceLine> traceSince(std::size_t mark, const std::string& direction) const {
        // The mark counts lines of every direction, so take it from trace().size() and not from a
        // filtered list. A mark past the end gives an empty result.
        std::vector<TraceLine> out;
        const auto all = trace();
        for (std::size_t i = mark; i < all.size(); ++i) {
            if (all[i].direction == direction)
                out.push_back(all[i]);
        }
        return out;
    }

    // R words from `address` on, as `ferrum ctl dump` shows them.
    std::vector<uint16_t> words(uint32_t address, uint32_t count) {
        std::vector<uint16_t> out;
        const auto [code, text] =
            ctl({"dump", "r", QString::number(address), QString::number(count)});
        // A failed dump gives an empty vector, which a test can tell from words that are really
        // zero.
        if (code != 0)
            return out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            std::string index, octal;
            // The two leading columns are read and dropped; the rest are hexadecimal words, so
            // 0400 becomes 1024.
            fields >> index >> octal;
            for (std::string hex; fields >> hex;) {
                out.push_back(uint16_t(std::strtoul(hex.c_str(), nullptr, 16)));
            }
        }
        return out;
    }

  private:
    // Declared first and so destroyed last, after the QProcess that uses files in it.
    QTemporaryDir dir_;
    QString endpoint_;
    QString tracePath_;
    QProcess server_;
    bool started_ = false;
    bool up_ = false;
};

// Runs the event loop until `done` holds or `limitMs` passes; whether it held.
template <typename Done>
bool waitUntil(Done done, int limitMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that is already true returns without
    // running any events, and one that turns true during the last round still counts.
    while (!done()) {
        if (clock.hasExpired(limitMs))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

}  // namespace merix::test
