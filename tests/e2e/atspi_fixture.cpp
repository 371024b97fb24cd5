// A small dialog for proving the accessibility chain: a caption with an edit beside it (the
// caption is the edit's accessible description), a status label, and two buttons whose enabled
// states swap when one is pressed. The end-to-end client drives it as a user would.
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName("atspi_fixture");

    QDialog dialog;
    dialog.setWindowTitle("Accessibility Fixture");
    auto* caption = new QLabel("连接名称:");
    auto* name = new QLineEdit("PLC1");
    name->setAccessibleDescription(caption->text());
    caption->setBuddy(name);
    auto* status = new QLabel("--待操作--");
    status->setAccessibleDescription("数据传输状态:");
    auto* apply = new QPushButton("写入PLC");
    auto* undo = new QPushButton("恢复默认");
    undo->setEnabled(false);

    QObject::connect(apply, &QPushButton::clicked, [&] {
        status->setText("下载成功! " + name->text());
        apply->setEnabled(false);
        undo->setEnabled(true);
    });
    QObject::connect(undo, &QPushButton::clicked, [&] {
        status->setText("--待操作--");
        apply->setEnabled(true);
        undo->setEnabled(false);
    });

    auto* grid = new QGridLayout(&dialog);
    grid->addWidget(caption, 0, 0);
    grid->addWidget(name, 0, 1);
    grid->addWidget(status, 1, 0, 1, 2);
    grid->addWidget(apply, 2, 0);
    grid->addWidget(undo, 2, 1);
    dialog.show();
    return app.exec();
}
