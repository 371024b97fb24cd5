// ferrum: the communication server with its simulated PLC links.
//   ferrum [--config FILE] [--trace FILE] [--no-chooser]
//   ferrum ctl [--link N] [--timeout MS] COMMAND [ARGS...]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "ferrum/control_client.h"
#include "ferrum/ferrum_server.h"
#include "ferrum/link_config.h"
#include "ferrum/termination.h"
#include "ipc/endpoint.h"
#include "ipc/epoll_dispatcher.h"
#include "resources/version.h"

namespace {

using namespace merix::ferrum;

// The text may hold file names and parser values, which Qt keeps as Unicode, so it is converted to
// the local 8-bit encoding before it reaches stderr.
void printError(const QString& text) {
    std::fputs(("ferrum: " + text + "\n").toLocal8Bit().constData(), stderr);
}

// Expects the program name first and "ctl" already removed. Usage errors found here give 2;
// otherwise the exit code is the one sendControlCommand() reports.
int runControl(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Sends one control command to the running ferrum server.");
    parser.addHelpOption();
    QCommandLineOption linkOption("link", "Link number the command is for (default 1).", "N");
    QCommandLineOption timeoutOption("timeout", "Wait at most MS milliseconds (default 5000).",
                                     "MS", "5000");
    parser.addOption(linkOption);
    parser.addOption(timeoutOption);
    parser.addPositionalArgument("command",
                                 "status, mode, cable, fail-write, latency, dump, "
                                 "notify, shutdown or help, with its arguments.");
    // Once the command word is reached, the rest is passed on untouched, so a command's own
    // arguments may start with a dash. In turn --link and --timeout must stand before the command:
    // "ctl status --link 2" sends the text "status --link 2".
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    // process() ends the program itself after --help or on an unknown option, so the code below
    // sees a well-formed command line.
    parser.process(arguments);
    QStringList words = parser.positionalArguments();
    if (words.isEmpty()) {
        printError("ctl needs a command; try: ferrum ctl help");
        return 2;
    }
    // The link travels inside the command text as its first word: "--link 2 status" is sent as "@2
    // status". The value is not checked here.
    if (parser.isSet(linkOption))
        words.prepend("@" + parser.value(linkOption));
    bool ok = false;
    // toInt() clears ok for text that is no number or does not fit an int, so "abc" is refused
    // like 0 or a negative time.
    const int timeout = parser.value(timeoutOption).toInt(&ok);
    if (!ok || timeout <= 0) {
        printError("--timeout takes a positive number of milliseconds");
        return 2;
    }
    const ControlResult result = sendControlCommand(merix::ipc::EndpointName(), words.join(' '),
                                                    std::chrono::milliseconds(timeout));
    // A failed command's text goes to stderr, so a script reading stdout gets the text of
    // successful commands.
    std::fputs(result.text.toLocal8Bit().constData(), result.exitCode == 0 ? stdout : stderr);
    return result.exitCode;
}

// What the server's command line asks for.
struct ServerOptions {
    std::optional<QString> config;  // none: the built-in link
    QString trace;                  // empty: no trace
    bool noChooser = false;
};

// Help, the version and a malformed option end the program here; an unexpected argument gives
// none.
std::optional<ServerOptions> parseServerOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Communication server with simulated PLC links and MERIX modules.\n"
        "Control a running server with: ferrum ctl COMMAND (ferrum ctl help).");
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption configOption("config", "Read the links from FILE.", "FILE");
    QCommandLineOption traceOption("trace", "Append one line per transfer to FILE.", "FILE");
    QCommandLineOption noChooserOption(
        "no-chooser", "Never ask the user which link to open: option 0 opens the default link.");
    parser.addOption(configOption);
    parser.addOption(traceOption);
    parser.addOption(noChooserOption);
    parser.process(arguments);
    if (!parser.positionalArguments().isEmpty()) {
        printError("unexpected argument \"" + parser.positionalArguments().first() + "\"");
        return std::nullopt;
    }
    ServerOptions options;
    if (parser.isSet(configOption))
        options.config = parser.value(configOption);
    options.trace = parser.value(traceOption);
    options.noChooser = parser.isSet(noChooserOption);
    return options;
}

// The built-in link keeps its memory in the user's data folder when it serves the standard
// endpoint; a server on a private endpoint (FERRUM_ENDPOINT) keeps it only when
// FERRUM_STATE_DIR names a folder, so rehearsals and tests never share or leave state.
std::string builtInStateFile(const QString& endpoint) {
    QString dir = qEnvironmentVariable("FERRUM_STATE_DIR");
    if (dir.isEmpty()) {
        if (endpoint != merix::ipc::kDefaultEndpointName)
            return {};
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/ferrum";
    }
    // (Not QDir::mkpath: the first file query through Qt costs more than binding the socket.)
    const std::filesystem::path folder = dir.toStdString();
    std::error_code ignored;  // a folder that cannot be made shows when its lock is taken
    std::filesystem::create_directories(folder, ignored);
    return (folder / "PLC1.state").string();
}

// The link chooser beside this program, when a chooser can be shown at all; empty otherwise.
QString chooserProgram(bool disabled) {
#ifdef Q_OS_WIN
    const QString name = "ferrum-chooser.exe";
#else
    const QString name = "ferrum-chooser";
#endif
    // The helper is looked up beside the executable, not in PATH or the working directory.
    // applicationDirPath() needs the QCoreApplication, so call this after main() has created it.
    const QFileInfo helper(QDir(QCoreApplication::applicationDirPath()).filePath(name));
    ChooserEnvironment environment;
    environment.display = qEnvironmentVariable("DISPLAY").toStdString();
    environment.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY").toStdString();
    environment.qpaPlatform = qEnvironmentVariable("QT_QPA_PLATFORM").toStdString();
    environment.disabled = disabled;
    environment.helperFound = helper.isFile() && helper.isExecutable();
    return chooserAvailable(environment) ? helper.absoluteFilePath() : QString();
}

}  // namespace

int main(int argc, char** argv) {
#ifdef Q_OS_LINUX
    // Every socket of the server in the loop's own epoll set: a request wakes the loop once.
    QCoreApplication::setEventDispatcher(new merix::ipc::EpollEventDispatcher);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("ferrum");
    QCoreApplication::setApplicationVersion(QString::fromUtf8(
        merix::kProgramVersionText.data(), qsizetype(merix::kProgramVersionText.size())));
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1 && arguments[1] == "ctl") {
        arguments.removeAt(1);
        return runControl(arguments);
    }

    // Started without arguments (as the link starts it) the server has nothing to parse.
    ServerOptions options;
    if (arguments.size() > 1) {
        const std::optional<ServerOptions> parsed = parseServerOptions(arguments);
        if (!parsed)
            return 2;
        options = *parsed;
    }

    const QString endpoint = merix::ipc::EndpointName();
    ServerConfig config;
    if (options.config) {
        const QString& path = *options.config;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            printError("cannot read config " + path + ": " + file.errorString());
            return 2;
        }
        // A configuration is a few lines; anything huge is not one (and is not read in part).
        const QByteArray text = file.read(1 << 20);
        if (!file.atEnd()) {
            printError("config " + path + " is larger than 1 MiB");
            return 2;
        }
        const ConfigParse parse = parseServerConfig(
            text.toStdString(), QFileInfo(path).absoluteDir().path().toStdString());
        if (!parse.config) {
            printError("config " + path + ": " + QString::fromStdString(parse.error));
            return 2;
        }
        config = *parse.config;
    } else {
        config = builtInConfig(builtInStateFile(endpoint));
    }

    // Before anything is bound: a signal during the start stops the server in order too, once
    // it is up (the loop reads the signal), and leaves no socket file behind.
    catchTerminationSignals();
    FerrumServer server(std::move(config), options.trace);
    QString error;
    if (!server.start(endpoint, &error)) {
        printError(error);
        return 1;
    }
    // Only an OpenConnection with option 0 looks for the chooser, and no request is served
    // before the event loop runs: the search need not keep the endpoint waiting.
    server.setChooserProgram(chooserProgram(options.noChooser));
    QObject::connect(&server, &FerrumServer::shutdownRequested, &app, &QCoreApplication::quit);
    quitOnTerminationSignals(&app, [](int signal) {
        printError(QString("stopping on signal %1").arg(signal));
        QCoreApplication::quit();
    });
    return app.exec();
}
