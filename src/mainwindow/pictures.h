// The program's pictures by resource id (banners 166 to 168, icon 128).
#pragma once

#include <QIcon>
#include <QPixmap>

namespace merix {

// A banner at its own size in device-independent pixels, drawn for `devicePixelRatio`; null when
// the picture is not available.
QPixmap picture(int bitmapId, qreal devicePixelRatio);
QIcon programIcon();

}  // namespace merix
