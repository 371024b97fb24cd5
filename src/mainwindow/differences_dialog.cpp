#include "mainwindow/differences_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/text_service.h"
#include "resources/message_ids.h"

namespace merix {

void showDifferencesDialog(QWidget* owner, const DifferencesList& list,
                           const std::vector<io::ShownDifference>& differences) {
    QDialog dialog(owner);
    dialog.setObjectName(list.objectName);
    dialog.setWindowTitle(list.caption);
    auto* table = new QTableWidget(int(differences.size()), 3, &dialog);
    table->setAccessibleName(list.caption);
    table->setHorizontalHeaderLabels({QString::fromStdString(loadMessage(msg::kDifferencesField)),
                                      list.headingA, list.headingB});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    for (std::size_t row = 0; row < differences.size(); ++row) {
        const io::ShownDifference& d = differences[row];
        int column = 0;
        for (const std::string* cell : {&d.caption, &d.valueA, &d.valueB})
            table->setItem(int(row), column++, new QTableWidgetItem(QString::fromStdString(*cell)));
    }
    table->resizeColumnsToContents();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(table);
    layout->addWidget(buttons);
    dialog.resize(520, 320);
    dialog.exec();
}

}  // namespace merix
