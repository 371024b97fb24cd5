// A list of differences by caption and shown value, modal, with a Close button: the record
// against the PLC's copy (main window) or against a file (file operation dialog).
#pragma once

#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QWidget>
#include <vector>

#include "ioassign/field_texts.h"

namespace merix {

struct DifferencesList {
    const char* objectName = "";  // for automation
    QString caption;              // the title, and the table's accessible name
    QString headingA;             // above valueA, beside the field heading "参数"
    QString headingB;             // above valueB
};

// Differences as a read-only table: the caption, then the two shown values, under `headings`
// (the field's heading and one per value).
QTableWidget* differencesTable(const std::vector<io::ShownDifference>& rows,
                               const QStringList& headings, QWidget* parent);

void showDifferencesDialog(QWidget* owner, const DifferencesList& list,
                           const std::vector<io::ShownDifference>& differences);

}  // namespace merix
