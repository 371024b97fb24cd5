// Keeps the chooser on top of the window that asked for it.
#pragma once

#include <QtGlobal>

class QWidget;

namespace merix::chooser {

// Makes `dialog` modal and, on X11, transient for the native window `owner` (when it exists),
// so that a window manager keeps it above that window. Other platforms get the modality only.
void ownDialog(QWidget& dialog, quint32 owner);

}  // namespace merix::chooser
