#include "mainwindow/pictures.h"

namespace merix {

// Stand-in until the picture loader of the controls library lands: no pictures.
QPixmap picture(int, qreal) {
    return {};
}

QIcon programIcon() {
    return {};
}

}  // namespace merix
