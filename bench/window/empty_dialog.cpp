// The baseline of the window benchmark: an empty Qt Widgets dialog of the main window's size,
// built with the same compiler, flags and Qt as Z4-MERIX. It honours the same first-paint contract:
// when Z4MERIX_FIRST_PAINT_FILE names a file, its first paint writes the milliseconds since the
// process started into it (one line, decimal).
//
// With --opener (the dialog figures; the start-up figures run it without) it also holds what the
// benchmark clicks in Z4-MERIX, in the same places: a button where "配置IO..." is that opens an
// empty modal dialog of the I/O dialog's size
// ("Empty Child"), in which any key repaints the whole dialog (the floor of a pick).
//
// With --ticking (the floor of the idle figures) it holds one value field where the main window
// shows the scan time, whose text a one-second single-shot timer changes as the module's scan
// time changes: the least an idle window that shows a changing value does.
//
// With --cjk (the floor of the memory figure in Chinese) it holds one Chinese label where the
// main window shows its consistency state, so that the toolkit loads the CJK font, as any window
// with a Chinese text must.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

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

// Repaints itself whole at every key, as a pick repaints what it changed.
class EmptyChild : public QDialog {
  public:
    explicit EmptyChild(QWidget* parent) : QDialog(parent) {
        setWindowTitle("Empty Child");
        setFixedSize(771, 585);  // the I/O dialog: 514 x 390 units at 1.5 px per unit
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape)
            return QDialog::keyPressEvent(event);
        update();
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    EmptyDialog dialog;
    dialog.setWindowTitle("Empty Dialog");
    dialog.resize(704, 503);  // the main window: 469 x 335 dialog units at 1.5 px per unit
    if (QApplication::arguments().contains("--opener")) {
        // Where the main window has "配置IO..." (195, 292, 60, 14 units).
        auto* open = new QPushButton("Open", &dialog);
        open->setGeometry(293, 438, 90, 21);
        QObject::connect(open, &QPushButton::clicked, &dialog, [&dialog] {
            EmptyChild child(&dialog);
            child.exec();
        });
    }
    if (QApplication::arguments().contains("--cjk")) {
        auto* state = new QLabel(QString::fromUtf8("相同"), &dialog);
        state->setGeometry(588, 150, 55, 18);
    }
    QTimer tick;
    int scans = 0;
    if (QApplication::arguments().contains("--ticking")) {
        // Where the main window has its scan time (the field 1163 of the template).
        auto* scanTime = new QLabel(&dialog);
        scanTime->setGeometry(622, 229, 62, 16);
        scanTime->setAutoFillBackground(true);  // its repaint paints nothing behind it
        tick.setSingleShot(true);
        QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
            scanTime->setText(QString("%1 us").arg(100 + scans++ % 9));
            tick.start(1000);
        });
        tick.start(1000);
    }
    dialog.show();
    return app.exec();
}
