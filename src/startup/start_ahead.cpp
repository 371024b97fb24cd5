#include "startup/start_ahead.h"

#include <QGuiApplication>

#include "controls/pictures.h"
#include "resources/ids.h"

#if defined(MERIX_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace merix {

FontConfigurationAhead::FontConfigurationAhead() {
#if defined(MERIX_HAVE_FONTCONFIG)
    // The toolkit's own first call finds the configuration made; fontconfig sets itself up
    // safely from any thread.
    thread_ = std::thread([] { FcInit(); });
#endif
}

FontConfigurationAhead::~FontConfigurationAhead() {
    finish();
}

void FontConfigurationAhead::finish() {
    if (thread_.joinable())
        thread_.join();
}

void drawWindowPicturesAhead() {
    ui::drawAhead({bitmap_id::kMainBanner, kIconId}, qApp->devicePixelRatio());
}

}  // namespace merix
