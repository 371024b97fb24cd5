// The program's pictures by resource id or name: the icon 128 and the banners 166 (pulse
// profiles, also the About box), 167 (I/O configuration, file and PWM dialogs) and 168 (main
// window). They are drawings (SVG) rendered at the device pixel ratio asked for, so they stay
// sharp on high-density screens; a pixmap's logical size is the picture's own size. Each is
// rendered once per size and ratio, and the same (shared) pixmap is handed out from then on.
// The captions inside the pulse profile pictures (148, 150, 151, 162) are messages 1410..1419,
// shown in the interface language.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <span>
#include <vector>

namespace merix::ui {

// A null pixmap for an unknown id or name.
QPixmap loadPicture(int resourceId, qreal devicePixelRatio = 1.0);
// By name: the picture's file name without folder and extension ("banner_io_167").
QPixmap loadPicture(const QString& resourceName, qreal devicePixelRatio = 1.0);
// The picture's own size in logical pixels; empty for an unknown id.
QSize pictureSize(int resourceId);
// Icon 128, drawn at whatever size is asked for; the window system is offered 16 to 48 pixels.
QIcon programIcon();

// Pictures drawn ahead of their first use, off the GUI thread: the start-up draws its window's
// while it builds the window.
struct PreparedPicture {
    QString path;
    QSize size;  // as asked for: empty for the picture's own size
    qreal devicePixelRatio = 1.0;
    QImage image;
};
using PreparedPictures = std::vector<PreparedPicture>;
// Draws the pictures of these ids as loadPicture(id, devicePixelRatio) would, and the icon at
// the sizes it offers the window system, on any thread once the application object exists: it
// shares nothing with the GUI thread. Pictures with captions are left out, as their texts are
// the language file's.
PreparedPictures renderAhead(std::span<const int> resourceIds, qreal devicePixelRatio);
// Takes pictures drawn ahead into the cache that loadPicture and the icon draw from, so that
// their first use draws nothing. GUI thread.
void adoptPictures(PreparedPictures pictures);
// Starts drawing these pictures (renderAhead) on a thread of its own; the first use of a picture
// that is not drawn yet waits for them. GUI thread, with the application object.
void drawAhead(std::vector<int> resourceIds, qreal devicePixelRatio);

}  // namespace merix::ui
