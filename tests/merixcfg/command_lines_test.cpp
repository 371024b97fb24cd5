// The commands answer --help and --version on a terminal without a display: none of them may
// need a window system for that (a desktop program that made its application object first would
// abort here, as no display is there).
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <string>
#include <vector>

#include "resources/version.h"

namespace merix::test {
namespace {

struct Answer {
    int exitCode = -1;
    std::string out, err;
};

Answer runWithoutDisplay(const QString& program, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

TEST(CommandLines, HelpAndVersionAnswerWithoutADisplay) {
    const std::string version(kProgramVersionText);
    struct Case {
        QString program;
        QStringList args;
        std::string starts;  // stdout begins with this
    };
    const std::vector<Case> cases{
        {MERIX_Z4MERIX_PATH, {"--help"}, "Usage: Z4-MERIX"},
        {MERIX_Z4MERIX_PATH, {"--version"}, "Z4-MERIX " + version + "\n"},
        {MERIX_FERRUM_PATH, {"--help"}, "Usage: "},
        {MERIX_FERRUM_PATH, {"--version"}, "ferrum " + version + "\n"},
        {MERIX_MERIXCFG_PATH, {"--version"}, "merixcfg " + version + "\n"},
        {MERIX_MERIXCFG_PATH, {"--help"}, "usage: merixcfg"},
        {MERIX_WRENSETUP_PATH, {"--help"}, "Usage: wrensetup /install"},
    };
    for (const Case& c : cases) {
        const std::string what = (c.program + " " + c.args.join(' ')).toStdString();
        const Answer answer = runWithoutDisplay(c.program, c.args);
        EXPECT_EQ(answer.exitCode, 0) << what << "\n" << answer.err;
        EXPECT_EQ(answer.out.substr(0, c.starts.size()), c.starts) << what << "\n" << answer.out;
        EXPECT_EQ(answer.err, "") << what;
    }
}

// The installer's command line is searched for its options as before: --help is help only when
// it stands alone.
TEST(CommandLines, WrensetupHelpLeavesTheInstallersCommandLineAlone) {
    const Answer extra = runWithoutDisplay(MERIX_WRENSETUP_PATH, {"--help", "x"});
    EXPECT_EQ(extra.exitCode, 1);
    EXPECT_EQ(extra.out, "命令行无效\n");
    const Answer none = runWithoutDisplay(MERIX_WRENSETUP_PATH, {});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "命令行无效\n");
}

}  // namespace
}  // namespace merix::test
