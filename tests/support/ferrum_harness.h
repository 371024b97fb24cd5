// A private ferrum server for one test or benchmark: its own endpoint (FERRUM_ENDPOINT, set for
// this process while the server lives, so the link finds it), its own configuration and trace
// file, control commands through `ferrum ctl`, and bounded waits everywhere.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <array>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ferrum/control_client.h"
#include "ferrum/ferrum_server.h"
#include "ipc/endpoint.h"
#include "qt_application.h"
#include "unique_endpoint.h"
#include "wait_until.h"

#ifndef MERIX_FERRUM_PATH
#error "MERIX_FERRUM_PATH names the ferrum executable"
#endif

namespace merix::test {

// The ferrum executable of this build.
inline QString ferrumProgram() {
    return QStringLiteral(MERIX_FERRUM_PATH);
}

inline QProcessEnvironment ferrumEnvironment(const QString& endpoint) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(ipc::kEndpointEnvironment, endpoint);
    env.remove("FERRUM_STATE_DIR");
    return env;
}

// Whether a server listens on `endpoint` (and on its control endpoint too when `control`).
inline bool endpointAnswers(const QString& endpoint, bool control = false) {
    const auto answers = [](const QString& name) {
        const auto socketFile = ipc::ResolveEndpoint(name, nullptr);
        if (!socketFile)
            return false;
        QLocalSocket probe;
        probe.connectToServer(*socketFile);
        const bool up = probe.waitForConnected(200);
        probe.abort();
        return up;
    };
    return answers(endpoint) && (!control || answers(ferrum::controlEndpointName(endpoint)));
}

inline constexpr int kFerrumWaitMs = 10000;

// What a program run to its end left: its exit code (-1 when it did not finish in time) and
// everything it printed on either stream.
struct ToolRun {
    int exitCode = -1;
    std::string out;
};

inline ToolRun runTool(const QString& program, const QStringList& args,
                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(kFerrumWaitMs)) {
        process.kill();
        process.waitForFinished(1000);
        return {-1, "did not finish"};
    }
    return {process.exitCode(), process.readAll().toStdString()};
}

// Runs `ferrum ctl ARGS` against `endpoint`: the exit code (-1 when it did not finish) and what
// it printed.
inline std::pair<int, std::string> ferrumCtl(const QString& endpoint, const QStringList& args) {
    const ToolRun run = runTool(ferrumProgram(), QStringList{"ctl", "--timeout", "3000"} + args,
                                ferrumEnvironment(endpoint));
    return {run.exitCode, run.out};
}

struct TraceLine {
    uint32_t connection = 0;
    uint16_t area = 0;
    uint32_t address = 0;
    uint32_t count = 0;
    uint32_t bytes = 0;
    std::string direction;  // read, write, poll
    uint32_t result = 0;
};

struct FerrumOptions {
    std::string config{};     // text of the configuration file; empty: the built-in link
    QStringList arguments{};  // further command-line arguments
    bool trace = true;        // write a trace file (see trace())
    // The server program; none: this build's ferrum. An empty name starts nothing (up() is
    // false), for a program to compare with that was not given.
    std::optional<QString> program{};
    // Where the server's folder (configuration, trace, state) is made, as a QTemporaryDir
    // template; empty: the system's temporary folder.
    QString folderTemplate{};
    bool keepState = false;  // the server keeps its retentive state in its folder
    bool quiet = false;      // the server's error output is discarded
};

class Ferrum {
  public:
    static constexpr int kWaitMs = kFerrumWaitMs;

    explicit Ferrum(const std::string& config = {}) : Ferrum(FerrumOptions{.config = config}) {}

    explicit Ferrum(const FerrumOptions& options)
        : dir_(options.folderTemplate.isEmpty() ? QDir::temp().filePath("ferrum-test-XXXXXX")
                                                : options.folderTemplate),
          endpoint_(uniqueEndpoint("ferrum-test")) {
        ensureApplication();
        const QString program = options.program.value_or(ferrumProgram());
        if (program.isEmpty())
            return;
        QStringList arguments;
        if (!options.config.empty()) {
            const QString configPath = dir_.filePath("ferrum.ini");
            QFile file(configPath);
            if (file.open(QIODevice::WriteOnly))
                file.write(options.config.c_str());
            file.close();
            arguments << "--config" << configPath;
        }
        if (options.trace) {
            tracePath_ = dir_.filePath("trace.log");
            arguments << "--trace" << tracePath_;
        }
        QProcessEnvironment env = ferrumEnvironment(endpoint());
        if (options.keepState)
            env.insert("FERRUM_STATE_DIR", dir_.path());
        server_.setProcessEnvironment(env);
        if (options.quiet)
            server_.setStandardErrorFile(QProcess::nullDevice());
        else
            server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.start(program, arguments + options.arguments);
        started_ = server_.waitForStarted(kWaitMs);
        QElapsedTimer clock;
        clock.start();
        while (started_ && server_.state() == QProcess::Running && !clock.hasExpired(kWaitMs)) {
            if (endpointAnswers(endpoint(), true)) {
                up_ = true;
                break;
            }
            QThread::msleep(20);
        }
    }

    // Asks the server to shut down, kills it when it does not, and removes the socket files a
    // killed server leaves behind.
    ~Ferrum() {
        if (server_.state() != QProcess::NotRunning) {
            ctl({"shutdown"});
            if (!server_.waitForFinished(3000)) {
                server_.kill();
                server_.waitForFinished(3000);
            }
        }
        for (const QString& name : {endpoint(), ferrum::controlEndpointName(endpoint())}) {
            if (const auto socketFile = ipc::ResolveEndpoint(name, nullptr))
                QLocalServer::removeServer(*socketFile);
        }
    }
    Ferrum(const Ferrum&) = delete;
    Ferrum& operator=(const Ferrum&) = delete;

    // Whether the server came up and serves both its endpoints.
    bool up() const { return up_; }
    // The server's process id (for signals: a server stopped with SIGSTOP hangs).
    qint64 pid() const { return server_.processId(); }
    const QString& endpoint() const { return endpoint_.endpoint(); }
    QProcess& process() { return server_; }

    // Runs `ferrum ctl ARGS`: the exit code and what it printed.
    std::pair<int, std::string> ctl(const QStringList& args) const {
        return ferrumCtl(endpoint(), args);
    }

    // Every transfer the server traced so far. The server writes its trace lines when it has
    // nothing at hand and before it answers a control command: one such command goes first.
    std::vector<TraceLine> trace() const {
        ferrum::sendControlCommand(endpoint(), "status", std::chrono::milliseconds(kWaitMs));
        std::vector<TraceLine> lines;
        QFile file(tracePath_);
        if (tracePath_.isEmpty() || !file.open(QIODevice::ReadOnly))
            return lines;
        std::istringstream in(file.readAll().toStdString());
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
            if (!line.direction.empty())
                lines.push_back(line);
        }
        return lines;
    }

    // The transfers traced since `mark` (a size of an earlier trace()) in one direction.
    std::vector<TraceLine> traceSince(std::size_t mark, const std::string& direction) const {
        std::vector<TraceLine> out;
        const auto all = trace();
        for (std::size_t i = mark; i < all.size(); ++i) {
            if (all[i].direction == direction)
                out.push_back(all[i]);
        }
        return out;
    }

    // R words from `address` on, as `ferrum ctl dump` shows them.
    std::vector<uint16_t> words(uint32_t address, uint32_t count) const {
        std::vector<uint16_t> out;
        const auto [code, text] =
            ctl({"dump", "r", QString::number(address), QString::number(count)});
        if (code != 0)
            return out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            std::string index, octal;
            fields >> index >> octal;
            for (std::string hex; fields >> hex;) {
                out.push_back(uint16_t(std::strtoul(hex.c_str(), nullptr, 16)));
            }
        }
        return out;
    }

  private:
    QTemporaryDir dir_;
    ScopedEndpoint endpoint_;
    QString tracePath_;
    QProcess server_;
    bool started_ = false;
    bool up_ = false;
};

}  // namespace merix::test
