// pulse_dialog_shots FOLDER
// Photographs the pulse profile dialog in each run mode and the PWM dialog on a sample record,
// for the user guide: pulse-profile-auto-run.png, pulse-profile-interrupt.png,
// pulse-profile-multi-segment.png, pulse-profile-speed-control.png and pwm.png. Run it on the
// virtual display of scripts/with-display.sh (scripts/screenshots.sh does). A message box on the
// way is a fault of the sample: the tool names it and fails.
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "config_samples.h"
#include "controls/dialog_builder.h"
#include "procedures/prompts.h"
#include "pulse/pulse_dialog.h"
#include "pulse/pwm_dialog.h"

namespace {

using namespace merix;

class NoPrompts : public Prompts {
  public:
    bool shown = false;
    void messageBox(const std::string& text) override { report(text); }
    bool askYesNo(const std::string& text) override {
        report(text);
        return false;
    }
    RunMode chooseRunMode() override { return report("run mode"), RunMode::offline; }
    std::optional<std::string> openFile(const FileDialogRequest&) override {
        return report("open file"), std::nullopt;
    }
    std::optional<std::string> saveFile(const FileDialogRequest&) override {
        return report("save file"), std::nullopt;
    }
    void pause(int) override {}

  private:
    void report(const std::string& what) {
        std::fprintf(stderr, "pulse_dialog_shots: unexpected prompt: %s\n", what.c_str());
        shown = true;
    }
};

// Saves the modal dialog that `open` runs, once it has painted, and closes it.
bool shoot(const QString& path, const std::function<void()>& open) {
    bool saved = false;
    QTimer::singleShot(500, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            saved = dialog->grab().save(path);
            dialog->close();
        }
    });
    open();
    std::printf("  %s%s\n", qPrintable(path), saved ? "" : " (failed)");
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pulse_dialog_shots FOLDER\n");
        return 2;
    }
    ui::installFontSubstitutions();
    if (QFontDatabase::families().contains(ui::kCjkFace)) {
        QFont font = QApplication::font();
        font.setFamilies({ui::kCjkFace});
        QApplication::setFont(font);
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(folder.path());

    ModuleConfig config = samples::fullConfiguration();
    config.profile[0].locPosition = 0x200000;  // a travel long enough to reach the speed
    NoPrompts prompts;
    pulse::CPulse pulseDialog(config, prompts);
    pulse::CPwmConfig pwmDialog(config, prompts);

    bool ok = true;
    const char* names[] = {"auto-run", "interrupt", "multi-segment", "speed-control"};
    for (int runMode = 0; runMode < 4; ++runMode) {
        config.pulseMode[0].runMode = static_cast<uint16_t>(runMode);
        config.pulseChanEnabled[0] = 1;
        ok &= shoot(folder.filePath(QStringLiteral("pulse-profile-%1.png").arg(names[runMode])),
                    [&] { pulseDialog.edit(nullptr); });
    }
    config.pwmChanEnabled[1] = 1;
    ok &= shoot(folder.filePath(QStringLiteral("pwm.png")), [&] { pwmDialog.edit(nullptr); });
    return ok && !prompts.shown ? 0 : 1;
}
