// The baseline of the window benchmark: an empty Qt Widgets dialog of the main window's size,
// built with the same compiler, flags and Qt as Z4-MERIX. It honours the same first-paint contract:
// when Z4MERIX_FIRST_PAINT_FILE names a file, its first paint writes the milliseconds since the
// process started into it (one line, decimal).
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <time.h>
#include <unistd.h>

namespace {

// Field 22 of /proc/self/stat: when the kernel started the process, in clock ticks after boot.
std::optional<int64_t> startTicksAfterBoot() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::nullopt;
    const auto nameEnd = line.rfind(')');  // the command name may hold blanks and parentheses
    if (nameEnd == std::string::npos)
        return std::nullopt;
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string field;
    for (int index = 3; index < 22 && fields >> field; ++index) {
    }
    int64_t ticks = 0;
    if (!(fields >> ticks))
        return std::nullopt;
    return ticks;
}

int64_t millisecondsSinceProcessStart() {
    timespec now{};
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const auto ticks = startTicksAfterBoot();
    if (!ticks || ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000 - *ticks * 1000 / ticksPerSecond;
}

class EmptyDialog : public QDialog {
  protected:
    void paintEvent(QPaintEvent* event) override {
        QDialog::paintEvent(event);
        if (painted_)
            return;
        painted_ = true;
        const QString path = qEnvironmentVariable("Z4MERIX_FIRST_PAINT_FILE");
        QFile file(path);
        if (!path.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QByteArray::number(qint64(millisecondsSinceProcessStart())) + '\n');
    }

  private:
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    EmptyDialog dialog;
    dialog.setWindowTitle("Empty Dialog");
    dialog.resize(704, 503);  // the main window: 469 x 335 dialog units at 1.5 px per unit
    dialog.show();
    return app.exec();
}
