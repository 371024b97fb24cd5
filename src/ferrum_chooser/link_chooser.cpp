/*
 * Builds a dialog with one list line per ChooserRow and two buttons, then reports which line was
 * current. After the constructor has filled the list and made the connections, the list's current
 * item alone carries the choice. choice() in the header joins it with the dialog's result, so a
 * rejected dialog answers 0 whatever line is current.
 */
#include "ferrum_chooser/link_chooser.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "resources/message_ids.h"

namespace merix::chooser {

namespace {
QString qt(const std::string& text) {
    return QString::fromStdString(text);
}
}  // namespace

LinkChooser::LinkChooser(const std::vector<ChooserRow>& rows, uint32_t preselected,
                         const ChooserTexts& texts, QWidget* parent)
    : QDialog(parent), list_(new QTreeWidget(this)) {
    // This lambda and the next hold references to constructor arguments, so they may run only
    // during the constructor; the connections below capture neither.
    const auto text = [&texts](int id) { return qt(texts(id)); };
    // Lists of texts in one message, separated by "|"; a short list is padded with the built-in.
    const auto parts = [&](int id, int count) {
        QStringList shown = text(id).split(QLatin1Char('|'));
        const QStringList builtIn = qt(builtInChooserText(id)).split(QLatin1Char('|'));
        // A text "A|B|C" for 5 columns keeps its three entries and takes the fourth and fifth from
        // the built-in text. A longer list is not cut.
        while (shown.size() < count && shown.size() < builtIn.size())
            shown << builtIn[shown.size()];
        return shown;
    };
    setWindowTitle(kChooserTitle);  // the server and the program find the dialog by it
    auto* prompt = new QLabel(text(msg::kChooserPrompt), this);
    list_->setColumnCount(5);
    list_->setHeaderLabels(parts(msg::kChooserColumns, 5));
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAccessibleName(text(msg::kChooserListName));
    prompt->setBuddy(list_);
    for (const ChooserRow& row : rows) {
        list_->addTopLevelItem(new QTreeWidgetItem(QStringList{
            qt(row.number), qt(row.name), qt(row.series), qt(row.mode), qt(row.cable)}));
    }
    // Every column as wide as its header or its widest entry, with room to spare: a CJK
    // substitute font may draw wider than the metrics of the font it stands in for.
    list_->header()->setStretchLastSection(false);
    for (int column = 0; column < list_->columnCount(); ++column) {
        list_->resizeColumnToContents(column);
        list_->setColumnWidth(column, list_->columnWidth(column) + 16);
    }
    const int first = preselected >= 1 && preselected <= rows.size() ? int(preselected) - 1 : 0;
    if (QTreeWidgetItem* item = list_->topLevelItem(first))
        list_->setCurrentItem(item);

    auto* buttons = new QDialogButtonBox(this);
    const QStringList buttonTexts = parts(msg::kChooserButtons, 2);
    QPushButton* ok = buttons->addButton(buttonTexts.value(0), QDialogButtonBox::AcceptRole);
    buttons->addButton(buttonTexts.value(1), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    // The first line became current before currentItemChanged is connected below, so the button's
    // state is set once here.
    ok->setEnabled(list_->currentItem() != nullptr);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QTreeWidget::itemActivated, this, [this] { accept(); });
    connect(list_, &QTreeWidget::currentItemChanged, this,
            [ok](QTreeWidgetItem* item) { ok->setEnabled(item != nullptr); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    list_->setFocus();
    list_->setMinimumWidth(list_->header()->length() + 2 * list_->frameWidth() + 24);
    resize(sizeHint());
}

// The number comes from the line's position, not from its number column, so the lines must stay in
// the order of the server's links.
uint32_t LinkChooser::current() const {
    const QTreeWidgetItem* item = list_->currentItem();
    return item ? uint32_t(list_->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) + 1) : 0;
}

}  // namespace merix::chooser
