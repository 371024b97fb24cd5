// Work the start-up does on threads of their own, so that the window shows sooner.
#pragma once

#include <thread>

namespace merix {

// Reads the font configuration while the toolkit connects to the display: the first font lookup
// would otherwise wait while fontconfig parses its files (some 3 ms). The thread needs no
// application object.
class FontConfigurationAhead {
  public:
    FontConfigurationAhead();
    ~FontConfigurationAhead();
    FontConfigurationAhead(const FontConfigurationAhead&) = delete;
    FontConfigurationAhead& operator=(const FontConfigurationAhead&) = delete;

    // Waits for the thread: before the first font is looked up.
    void finish();

  private:
    std::thread thread_;
};

// Draws the main window's pictures, the icon and banner 168, on a thread while the window is
// built (they are taken at their first use). Needs the application object.
void drawWindowPicturesAhead();

}  // namespace merix
