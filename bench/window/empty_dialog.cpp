// The baseline of the window benchmark: an empty Qt Widgets dialog of the main window's size,
// built with the same compiler, flags and Qt as Z4-MERIX. It honours the same first-paint contract:
// when Z4MERIX_FIRST_PAINT_FILE names a file, its first paint writes the milliseconds since the
// process started into it (one line, decimal).
#include <QApplication>
#include <QDialog>
#include <QFile>

#include "mainwindow/process_clock.h"

namespace {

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
            file.write(QByteArray::number(merix::millisecondsSinceProcessStart()) + '\n');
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
