/*
 * Looks for the user guide in a fixed list of places relative to the program's folder and hands
 * the first existing file to the desktop.
 */
#include "app/help.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace merix {

std::vector<std::string> userGuideCandidates(const std::string& exeFolder) {
    return {
        exeFolder + "Z4MERIX/user-guide.md", exeFolder + "../share/doc/z4-merix/user-guide.md",
        exeFolder + "../docs/user-guide.md",
        exeFolder + "../../../docs/user-guide.md",  // build/<preset>/bin of a source tree
    };
}

bool openUserGuide(const std::string& exeFolder) {
    for (const std::string& candidate : userGuideCandidates(exeFolder)) {
        const QFileInfo file(QString::fromStdString(candidate));
        // The first existing file decides the result: if opening it fails, later candidates are
        // not tried. The canonical path removes the "../" parts.
        if (file.isFile())
            return QDesktopServices::openUrl(QUrl::fromLocalFile(file.canonicalFilePath()));
    }
    return false;
}

}  // namespace merix
