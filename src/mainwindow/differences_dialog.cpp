/*
 * Shows differences between two records as a modal three-column table. showDifferencesDialog wraps
 * the table from differencesTable in a dialog with a Close button and returns when the user closes
 * it.
 */
#include "mainwindow/differences_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/text_service.h"
#include "resources/message_ids.h"

namespace merix {

// The table belongs to `parent`, which deletes it. `headings` needs three texts, in the order of
// the columns; no rows give an empty table with headings.
QTableWidget* differencesTable(const std::vector<io::ShownDifference>& rows,
                               const QStringList& headings, QWidget* parent) {
    auto* table = new QTableWidget(int(rows.size()), 3, parent);
    table->setHorizontalHeaderLabels(headings);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const io::ShownDifference& d = rows[row];
        int column = 0;
        // The order of this list is the column order: caption in 0, valueA in 1, valueB in 2.
        for (const std::string* cell : {&d.caption, &d.valueA, &d.valueB})
            table->setItem(int(row), column++, new QTableWidgetItem(QString::fromStdString(*cell)));
    }
    table->resizeColumnsToContents();
    return table;
}

void showDifferencesDialog(QWidget* owner, const DifferencesList& list,
                           const std::vector<io::ShownDifference>& differences) {
    QDialog dialog(owner);
    dialog.setObjectName(list.objectName);
    dialog.setWindowTitle(list.caption);
    QTableWidget* table = differencesTable(
        differences,
        {QString::fromStdString(loadMessage(msg::kDifferencesField)), list.headingA, list.headingB},
        &dialog);
    table->setAccessibleName(list.caption);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // Close has the reject role, so the button box reports it as rejected, not accepted.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(table);
    layout->addWidget(buttons);
    dialog.resize(520, 320);
    dialog.exec();
}

}  // namespace merix
