// Helpers of the widget tests: readable QStrings in failures, and acting on a modal dialog.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace merix::test {

// Runs `act` on the modal dialog that the next call opens, once it is on screen; `act` closes it.
inline void whenModal(std::function<void(QWidget&)> act) {
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr) << "no dialog open";
        act(*modal);
    });
}

// `from` as a dark theme paints it: dark faces and bases, light texts.
inline QPalette darkPalette(QPalette from) {
    for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base})
        from.setColor(role, QColor(0x2d, 0x2d, 0x2d));
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        from.setColor(role, QColor(0xee, 0xee, 0xee));
    return from;
}

}  // namespace merix::test
