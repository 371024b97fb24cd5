// The commissioning report laid out: one HTML document with each pulse channel's motion preview
// drawn as a picture under its numbers, written as an HTML file (pictures inside, as data URLs)
// or as a PDF through Qt's own PDF writer. Needs a QGuiApplication (fonts).
#pragma once

#include <QImage>
#include <QString>
#include <filesystem>
#include <functional>
#include <string>

#include "commissioning/report.h"

namespace merix::report {

// The motion preview of `channel` (0 or 1) of `config`, drawn as the pulse dialog draws it.
QImage previewPicture(const PersistentConfig& config, int channel);

// The report as HTML; each preview picture is referred to as `pictureUrl(channel)`.
QString reportHtml(const Report& report, const PersistentConfig& config,
                   const std::function<QString(int channel)>& pictureUrl);

// Writes the report; the file is replaced whole (files::replaceFile). False with the reason on
// failure, the old file then unchanged.
bool writeReportHtml(const Report& report, const PersistentConfig& config,
                     const std::filesystem::path& path, std::string* reason);
bool writeReportPdf(const Report& report, const PersistentConfig& config,
                    const std::filesystem::path& path, std::string* reason);

}  // namespace merix::report
