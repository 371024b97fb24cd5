// ferrum-chooser --owner WINDOW --preselect N
// Started by ferrum when an OpenConnection with option 0 finds several links and a display:
// reads the links from its input (one description a line, link/link_description.h), asks the
// user which one to open, modal to WINDOW (transient for it on X11), and prints the chosen link's
// number, 0 when the user cancelled. Exit status 0 with an answer, 2 for bad input.
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <cstdio>

#include "app/app_paths.h"
#include "app/platform.h"
#include "app/text_service.h"
#include "app/toolkit_language.h"
#include "ferrum_chooser/chooser_rows.h"
#include "ferrum_chooser/link_chooser.h"
#include "ferrum_chooser/owner_window.h"
#include "resources/message_ids.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("ferrum-chooser");
    QCommandLineParser parser;
    parser.setApplicationDescription("Asks which link of the ferrum server to open.");
    parser.addHelpOption();
    QCommandLineOption ownerOption("owner", "Native id of the window that asks.", "WINDOW", "0");
    QCommandLineOption preselectOption("preselect", "The link offered first (1, 2, ...).", "N",
                                       "1");
    parser.addOption(ownerOption);
    parser.addOption(preselectOption);
    parser.process(app);

    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        std::fputs("ferrum-chooser: cannot read the links\n", stderr);
        return 2;
    }
    // The server writes a few lines per link; anything huge is not from it.
    const QByteArray text = input.read(1 << 20);
    const auto links = merix::chooser::parseLinks(text.toStdString());
    if (!links || links->empty()) {
        std::fputs("ferrum-chooser: the input holds no link descriptions\n", stderr);
        return 2;
    }
    // The program's language setting: the chooser lies beside Z4-MERIX and its Z4MERIX folder.
    const merix::TextService texts(
        merix::resolveAppPaths(merix::runningProgramPath()).languagePath);
    const merix::chooser::ChooserTexts lookup = [&texts](int id) { return texts.loadMessage(id); };
    merix::useToolkitLanguage(texts.loadMessage(merix::msg::kInterfaceLocale));
    merix::chooser::LinkChooser dialog(merix::chooser::chooserRows(*links, lookup),
                                       parser.value(preselectOption).toUInt(), lookup);
    merix::chooser::ownDialog(dialog, parser.value(ownerOption).toUInt());
    dialog.exec();
    std::printf("%u\n", unsigned(dialog.choice()));
    return 0;
}
