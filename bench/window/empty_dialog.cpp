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
// With --panels as well, the child ("Panels Child") makes in plain Qt the change a pick makes:
// where the I/O dialog has input C's list, a list whose current entry moves with the arrow keys,
// and below it two panels of two captions, a drop-down and an edit, the other one shown at each
// move (the toolkit's own cost of what a pick shows).
//
// With --ticking (the floor of the idle figures) it holds one value field where the main window
// shows the scan time, whose text a one-second single-shot timer changes as the module's scan
// time changes: the least an idle window that shows a changing value does.
//
// With --cjk (the floor of the memory figure in Chinese) it holds one Chinese label where the
// main window shows its consistency state, so that the toolkit loads the CJK font, as any window
// with a Chinese text must.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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

// A list and two panels, one shown: a move in the list shows the other panel.
class PanelsChild : public QDialog {
  public:
    explicit PanelsChild(QWidget* parent) : QDialog(parent) {
        setWindowTitle("Panels Child");
        setFixedSize(771, 585);
        auto* list = new QListWidget(this);
        list->setGeometry(94, 318, 188, 105);  // input C's list: 63, 212, 125, 70 units
        list->addItems({QString::fromUtf8("未分配"), QString::fromUtf8("普通输入"),
                        QString::fromUtf8("高速计数器输入"), QString::fromUtf8("中断输入"),
                        QString::fromUtf8("捕捉输入")});
        for (int i = 0; i < 2; ++i)
            panels_[i] = makePanel(i);
        panels_[1]->hide();
        connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
            panels_[(row + 1) % 2]->hide();
            panels_[row % 2]->show();
        });
    }

  private:
    QWidget* makePanel(int kind) {
        auto* panel = new QWidget(this);
        panel->setGeometry(94, 428, 188, 63);
        const char* captions[2][2] = {{"计数器预设值", "计数方式"}, {"输入滤波时间", "中断沿"}};
        for (int row = 0; row < 2; ++row) {
            auto* caption = new QLabel(QString::fromUtf8(captions[kind][row]), panel);
            caption->setGeometry(0, row * 32, 90, 21);
        }
        auto* edit = new QLineEdit(QString::number(kind ? 10 : 2468), panel);
        edit->setGeometry(96, 0, 92, 21);
        auto* choice = new QComboBox(panel);
        choice->addItems({QString::fromUtf8("上升沿"), QString::fromUtf8("下降沿")});
        choice->setGeometry(96, 32, 92, 21);
        return panel;
    }

    QWidget* panels_[2] = {};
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
        const bool panels = QApplication::arguments().contains("--panels");
        QObject::connect(open, &QPushButton::clicked, &dialog, [&dialog, panels] {
            if (panels) {
                PanelsChild child(&dialog);
                child.exec();
            } else {
                EmptyChild child(&dialog);
                child.exec();
            }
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
