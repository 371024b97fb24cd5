#include "ferrum_chooser/owner_window.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <memory>

#if MERIX_CHOOSER_XCB
#include <xcb/xcb.h>
#endif

namespace merix::chooser {

namespace {

// Whether `owner` names a window on the X server: a stale or made-up number is no parent.
bool x11WindowExists(quint32 owner) {
#if MERIX_CHOOSER_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t* connection = x11->connection();
    const auto cookie = xcb_get_window_attributes(connection, owner);
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> reply(
        xcb_get_window_attributes_reply(connection, cookie, nullptr), &free);
    return reply != nullptr;
#else
    Q_UNUSED(owner);
    return false;
#endif
}

}  // namespace

void ownDialog(QWidget& dialog, quint32 owner) {
    dialog.setWindowModality(Qt::ApplicationModal);
    if (owner == 0 || QGuiApplication::platformName() != "xcb" || !x11WindowExists(owner))
        return;
    // The foreign window lives as long as the dialog: the property names it while it shows.
    QWindow* parent = QWindow::fromWinId(WId(owner));
    if (!parent)
        return;
    parent->setParent(nullptr);
    dialog.winId();  // the native window, so that its transient parent can be set
    if (QWindow* window = dialog.windowHandle()) {
        window->setTransientParent(parent);
        QObject::connect(window, &QObject::destroyed, parent, &QObject::deleteLater);
    }
}

}  // namespace merix::chooser
