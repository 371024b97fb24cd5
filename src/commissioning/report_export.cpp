/*
 * Lays a finished Report out as HTML and writes it as an HTML or a PDF file. Both writers share
 * reportHtml and differ in how it refers to the preview pictures: the HTML file embeds them as
 * data, the PDF document looks them up by name among its own resources. The configuration passed
 * along supplies the motion curves and should be the one the report was built from. Both formats
 * are built in memory first and then handed to files::replaceFile.
 */
#include "commissioning/report_export.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include "app/text_service.h"
#include "files/replace_file.h"
#include "pulse/motion_preview.h"
#include "pulse/motion_preview_view.h"
#include "resources/message_ids.h"

namespace merix::report {

namespace {

// The preview picture's size in pixels, and as the document shows it.
constexpr int kPictureWidth = 960;
constexpr int kPictureHeight = 360;
// The shown height follows from the picture's shape: 480 * 360 / 960 = 180. A new picture size
// should keep that division exact.
constexpr int kShownWidth = 480;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Names, file names and field values can hold characters such as < or &, which would otherwise be
// read as markup.
QString escaped(const std::string& text) {
    return qs(text).toHtmlEscaped();
}

QString message(int id) {
    return qs(loadMessage(id));
}

// An empty headA leaves the heading row out, as the report's header table does. The two-argument
// form of arg fills both places in one pass, so a caption holding "%2" is not mistaken for a place
// marker.
QString rowsTable(const std::vector<Row>& rows, const QString& headA, const QString& headB) {
    QString html = QStringLiteral("<table class=\"rows\" cellspacing=\"0\" cellpadding=\"3\">");
    if (!headA.isEmpty())
        html += QStringLiteral("<tr><th>%1</th><th>%2</th></tr>").arg(headA, headB);
    for (const Row& row : rows) {
        html += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>")
                    .arg(escaped(row.caption), escaped(row.value));
    }
    return html + QStringLiteral("</table>");
}

}  // namespace

QImage previewPicture(const PersistentConfig& config, int channel) {
    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn at twice the shown size, so that print stays sharp.
    painter.scale(2, 2);
    // Sizes from here on are in the scaled units: the drawing area is 480 by 180, and 11 pixels of
    // font become 22 in the picture.
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    pulse::paintMotionCurve(painter, QRectF(0, 0, kPictureWidth / 2.0, kPictureHeight / 2.0),
                            pulse::previewMotion(config, channel), message(msg::kPreviewSpeedAxis),
                            message(msg::kPreviewTimeAxis));
    return picture;
}

// pictureUrl is called once for each pulse channel and its result goes into the src attribute as
// it is, so it must return text that is valid there.
QString reportHtml(const Report& report, const PersistentConfig& config,
                   const std::function<QString(int channel)>& pictureUrl) {
    const QString field = message(msg::kDifferencesField);
    const QString value = message(msg::kDifferencesOnScreen);
    QString html = QStringLiteral(
                       "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
                       "<style>body{font-family:'Noto Sans CJK SC',sans-serif;font-size:10pt}"
                       "h1{font-size:16pt}h2{font-size:12pt;margin-top:14pt}"
                       "table.rows{border-collapse:collapse}"
                       "table.rows td,table.rows th{border:1px solid #888;padding:2px 6px;"
                       "text-align:left}"
                       ".sign td{padding:18pt 12pt 4pt 0}</style></head><body>\n")
                       .arg(escaped(report.title));
    html += QStringLiteral("<h1>%1</h1>\n").arg(escaped(report.title));
    html += rowsTable(report.header, {}, {}) + "\n";
    html += QStringLiteral("<h2>%1</h2>\n").arg(message(msg::kReportAssignment));
    html += rowsTable(report.assignment, field, value) + "\n";
    html += QStringLiteral("<h2>%1</h2>\n").arg(message(msg::kDifferencesField));
    html += rowsTable(report.parameters, field, value) + "\n";
    for (int channel : report.pulseChannels) {
        // Channels count from 0 in the code and from 1 for the reader.
        html += QStringLiteral("<h2>%1</h2>\n")
                    .arg(message(msg::kReportPreview).arg(channel + 1).toHtmlEscaped());
        // These arg calls run one after another, each filling the lowest marker left, so the URL
        // filled in first must not contain a marker such as %2. Base64 data and the preview names
        // hold no percent sign.
        html += QStringLiteral("<p><img src=\"%1\" width=\"%2\" height=\"%3\" alt=\"%4\"></p>\n")
                    .arg(pictureUrl(channel))
                    .arg(kShownWidth)
                    .arg(kShownWidth * kPictureHeight / kPictureWidth)
                    .arg(message(msg::kPreviewPlotName).toHtmlEscaped());
        html += QStringLiteral("<p>");
        // The motion is computed from the same configuration and channel as the picture, so the
        // lines and the curve agree.
        const QStringList lines = pulse::previewLines(pulse::previewMotion(config, channel));
        for (const QString& line : lines)
            html += line.toHtmlEscaped() + QStringLiteral("<br>");
        html += QStringLiteral("</p>\n");
    }
    html += QStringLiteral("<h2>%1</h2>\n<p><b>%2</b></p>\n")
                .arg(escaped(report.consistency.caption), escaped(report.consistency.value));
    // The table is left out both when the copies agree and when no PLC was compared; the
    // consistency line above tells the two apart.
    if (!report.differences.empty()) {
        html +=
            QStringLiteral(
                "<table class=\"rows\" cellspacing=\"0\" cellpadding=\"3\"><tr><th>%1</th>"
                "<th>%2</th><th>%3</th></tr>")
                .arg(field, message(msg::kDifferencesOnScreen), message(msg::kDifferencesInPlc));
        // The cells follow the headings: valueA is what is on screen, valueB what the PLC holds.
        for (const io::ShownDifference& d : report.differences) {
            html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                        .arg(escaped(d.caption), escaped(d.valueA), escaped(d.valueB));
        }
        html += QStringLiteral("</table>\n");
    }
    html += QStringLiteral(
                "<table class=\"sign\"><tr><td>%1: ______________________</td>"
                "<td>%2: ______________</td></tr></table>\n</body></html>\n")
                .arg(escaped(report.signature), escaped(report.date));
    return html;
}

bool writeReportHtml(const Report& report, const PersistentConfig& config,
                     const std::filesystem::path& path, std::string* reason) {
    // Embedding the pictures as base64 keeps the report in one file that can be moved or mailed
    // without companions. Capturing config by reference is enough, as the function is called just
    // while reportHtml runs.
    const QString html = reportHtml(report, config, [&config](int channel) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        previewPicture(config, channel).save(&buffer, "PNG");
        return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    });
    // The bytes are held in a named variable because the string_view below points into them and
    // does not own them.
    const QByteArray bytes = html.toUtf8();
    return files::replaceFile(path, std::string_view(bytes.constData(), std::size_t(bytes.size())),
                              reason);
}

bool writeReportPdf(const Report& report, const PersistentConfig& config,
                    const std::filesystem::path& path, std::string* reason) {
    QTextDocument document;
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSizeF(9);
    document.setDefaultFont(font);
    // The resources are added before setHtml, so that the names are known when the document is
    // laid out. They must match the names returned by the function below: channel 0 is
    // preview-1.png in both places.
    for (int channel : report.pulseChannels) {
        document.addResource(QTextDocument::ImageResource,
                             QUrl(QStringLiteral("preview-%1.png").arg(channel + 1)),
                             previewPicture(config, channel));
    }
    document.setHtml(reportHtml(report, config, [](int channel) {
        return QStringLiteral("preview-%1.png").arg(channel + 1);
    }));

    QByteArray pdf;
    {
        // The writer is declared after the buffer and so ends before it, and the block ends both
        // before pdf is examined; the output is complete by then.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(qs(report.title));
        writer.setCreator(QStringLiteral("Z4-MERIX"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        // The margins are left, top, right and bottom. On A4, 210 by 297 mm, they leave an area of
        // 174 by 265 mm.
        writer.setPageMargins(QMarginsF(18, 16, 18, 16), QPageLayout::Millimeter);
        writer.setResolution(300);
        document.print(&writer);
    }
    // An empty result is refused here, so that an existing report at the path is not replaced by
    // an empty file.
    if (pdf.isEmpty()) {
        if (reason)
            *reason = "the PDF writer produced nothing";
        return false;
    }
    return files::replaceFile(path, std::string_view(pdf.constData(), std::size_t(pdf.size())),
                              reason);
}

}  // namespace merix::report
