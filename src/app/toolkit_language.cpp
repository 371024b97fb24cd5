/*
 * Sets Qt's default locale and swaps the installed widget translation, kept in a static between
 * calls so the next one can remove it.
 */
#include "app/toolkit_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>
#include <memory>

namespace merix {

bool useToolkitLanguage(const std::string& locale) {
    static std::unique_ptr<QTranslator> installed;
    if (installed)
        QCoreApplication::removeTranslator(installed.get());
    installed.reset();
    const QLocale language(QString::fromStdString(locale));
    QLocale::setDefault(language);
    auto translator = std::make_unique<QTranslator>();
    // qtbase holds the widgets' texts; the other modules' files the program does not use.
    if (!translator->load(language, "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return language.language() == QLocale::English;
    QCoreApplication::installTranslator(translator.get());
    // Qt does not take ownership of an installed translator, so the static pointer must keep it
    // alive after this call.
    installed = std::move(translator);
    return true;
}

}  // namespace merix
