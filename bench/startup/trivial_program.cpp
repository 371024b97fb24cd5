// The least a program of merixcfg's libraries does: load them and make its application object.
#include <QCoreApplication>
#include <QSvgRenderer>
#include <QWidget>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Kept referenced, so the linker keeps the libraries merixcfg loads.
    volatile auto widgets = &QWidget::staticMetaObject;
    volatile auto svg = &QSvgRenderer::staticMetaObject;
    (void)widgets;
    (void)svg;
    return 0;
}
