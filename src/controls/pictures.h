// The program's pictures by resource id or name: the icon 128 and the banners 166 (pulse
// profiles, also the About box), 167 (I/O configuration, file and PWM dialogs) and 168 (main
// window). They are drawings (SVG) rendered at the device pixel ratio asked for, so they stay
// sharp on high-density screens; a pixmap's logical size is the picture's own size. Each is
// rendered once per size and ratio, and the same (shared) pixmap is handed out from then on.
// The captions inside the pulse profile pictures (148, 150, 151, 162) are messages 1410..1419,
// shown in the interface language.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace merix::ui {

// A null pixmap for an unknown id or name.
QPixmap loadPicture(int resourceId, qreal devicePixelRatio = 1.0);
// By name: the picture's file name without folder and extension ("banner_io_167").
QPixmap loadPicture(const QString& resourceName, qreal devicePixelRatio = 1.0);
// The picture's own size in logical pixels; empty for an unknown id.
QSize pictureSize(int resourceId);
// Icon 128, drawn at whatever size is asked for; the window system is offered 16 to 48 pixels.
QIcon programIcon();

}  // namespace merix::ui
