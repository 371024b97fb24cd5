#include "ioassign/io_assign_dialog.h"

#include <algorithm>
#include <tuple>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>

#include "app/text_service.h"
#include "config/config_fields.h"
#include "controls/dialog_builder.h"
#include "controls/filtered_edit.h"
#include "controls/label_colours.h"
#include "controls/list_box.h"
#include "controls/modal.h"
#include "controls/static_ext.h"
#include "controls/system_colours.h"
#include "ioassign/channel_editors.h"
#include "ioassign/differing_controls.h"
#include "ioassign/entry_pictures.h"
#include "ioassign/field_texts.h"
#include "ioassign/mode_lists.h"
#include "resources/dialog_template.h"
#include "resources/ids.h"
#include "resources/message_ids.h"
#include "ui/prompts.h"

namespace merix::io {

namespace {

// How long after the dialog's first paint its channel editors are made.
constexpr int kPrepareEditorsAfterMs = 200;

// The view need not end in a zero byte, so the length is passed along with the pointer.
QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CIOConfig::CIOConfig(Services services, QWidget* parent)
    : QDialog(parent),
      config_(services.config),
      prompts_(services.prompts),
      texts_(services.texts),
      editors_(services.editors),
      online_(services.online),
      session_(services.config) {
    const ui::TextStep step;
    setObjectName("CIOConfig");
    if (const ui::DialogTemplate* dialogTemplate = ui::findDialogTemplate(dialog_id::kIoAssign))
        ui::buildDialog(*this, *dialogTemplate, &prompts_);
    for (ModeList list : kModeLists) {
        ui::ListBox* box = ui::control<ui::ListBox>(*this, listControlId(list));
        lists_[static_cast<int>(list)] = box;
        if (box)
            box->setItemDelegate(new EntryPictures(box));
    }
    localize();

    panelFont_ = QFont(message(kPanelFont.faceMessage));
    panelFont_.setPixelSize(kPanelFont.pixelHeight);
    panelFont_.setWeight(QFont::Weight(kPanelFont.weight));
    panelFont_.setStyleHint(QFont::SansSerif);  // variable pitch, swiss family

    for (ModeList list : kModeLists) {
        ui::ListBox* box = lists_[static_cast<int>(list)];
        if (!box)
            continue;
        connect(box, &ui::ListBox::userPicked, this,
                [this, list](int row) { listPicked(list, row); });
    }
    if (auto* ok = ui::control<QAbstractButton>(*this, control::io::kOk))
        connect(ok, &QAbstractButton::clicked, this, &CIOConfig::okCommand);
    if (auto* cancel = ui::control<QAbstractButton>(*this, control::io::kCancel))
        connect(cancel, &QAbstractButton::clicked, this, &CIOConfig::cancelCommand);

    initOpening();
    // Enter and Esc never reach the dialog or its controls (see eventFilter).
    qApp->installEventFilter(this);
}

void CIOConfig::reopen(bool online) {
    const ui::TextStep step;
    online_ = online;
    session_ = IoDialogSession(config_);
    localize();
    initOpening();
}

void CIOConfig::initOpening() {
    applyEffects(initAssignment(config_));
    initSlotCaption();
}

void CIOConfig::localize() {
    ui::localizeDialog(*this, dialog_id::kIoAssign, texts_);
    // Each mode list is known by its side and letter ("输入 A", "输出 A"), not the letter alone.
    for (std::size_t i = 0; i < control::io::kInputLists.size(); ++i) {
        for (auto [lists, captions, nameId] :
             {std::tuple{&control::io::kInputLists, &control::io::kInputCaptions,
                         msg::kInputListName},
              std::tuple{&control::io::kOutputLists, &control::io::kOutputCaptions,
                         msg::kOutputListName}}) {
            QWidget* list = ui::findControl(*this, (*lists)[i]);
            QWidget* caption = ui::findControl(*this, (*captions)[i]);
            if (list && caption)
                list->setAccessibleName(message(nameId).arg(ui::controlText(*caption)));
        }
    }
    for (ui::ListBox* box : lists_)
        if (box)
            markers_[box].baseDescription = box->accessibleDescription();
}

CIOConfig::~CIOConfig() {
    qApp->removeEventFilter(this);
}

// OK, cancel and reject all finish with result 0, so a caller cannot tell from the dialog's result
// which one was used.
void CIOConfig::okCommand() {
    session_.close(config_, IoDialogClose::Ok);
    done(0);
}

void CIOConfig::cancelCommand() {
    session_.close(config_, IoDialogClose::Cancel);
    done(0);
}

void CIOConfig::closeEvent(QCloseEvent* event) {
    session_.close(config_, IoDialogClose::CloseBox);
    QDialog::closeEvent(event);
}

// Reached only from the close box: Esc is discarded.
void CIOConfig::reject() {
    done(0);
}

bool CIOConfig::eventFilter(QObject* watched, QEvent* event) {
    if (isEnterOrEscapePress(*event)) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) {
            pressFocusedButtonOnEnter(watched, *event);  // Enter on a focused button presses it
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CIOConfig::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // The editors a pulse or PWM pick opens are made shortly after this first paint, once the
    // dialog has settled on the screen (its activation repaints the focused list), so that the
    // pick opens them at once. A pick before that makes them itself. A paint off the screen
    // (the dialog made ahead of its first opening) is not that first paint.
    if (!editorsPrepared_ && editors_ && isVisible()) {
        editorsPrepared_ = true;
        QTimer::singleShot(kPrepareEditorsAfterMs, this, [this] { editors_->prepare(); });
    }
}

void CIOConfig::initSlotCaption() {
    auto* status = ui::control<ui::CStaticExt>(*this, control::io::kSlotCaption);
    if (!status)
        return;
    status->setText(qt(kStatusStartText));
    status->SetTextColor(toQColor(kStatusTextColour));
    status->setFont(panelFont_);
    status->setText(text(slotCaption(config_.curSlot)));
}

void CIOConfig::listPicked(ModeList list, int position) {
    const ui::TextStep step;
    const PickEffects effects = pick(config_, list, position);
    applyEffects(effects);
    if (effects.open == Editor::None)
        return;
    if (editors_) {
        if (effects.open == Editor::PulseProfile)
            editors_->editPulse(effects.channel, this);
        else
            editors_->editPwm(effects.channel, this);
    } else {
        // No editor ran, so none clears the flag it was opened with.
        config_.pulseChanEnabled = {};
        config_.pwmChanEnabled = {};
    }
    markDifferences();
}

void CIOConfig::applyEffects(const PickEffects& effects) {
    for (int input = 0; input < 4; ++input) {
        if (effects.rebuilds(input))
            showPanel(input);
    }
    for (ModeList list : kModeLists)
        if (effects.refreshes(list))
            showList(list);
    markDifferences();
}

void CIOConfig::showList(ModeList list) {
    ui::ListBox* box = lists_[static_cast<int>(list)];
    if (!box)
        return;
    const ListView view = listView(config_, list);
    QStringList items;
    for (const ListItem& item : view.items)
        items << message(item.messageId);
    // Only the items that differ go out and come in (a pick in one list adds or takes away an
    // item or two of another): the others keep their place, their layout and the selection.
    int first = 0;
    while (first < box->count() && first < items.size() && box->item(first)->text() == items[first])
        ++first;
    int oldEnd = box->count(), newEnd = static_cast<int>(items.size());
    while (oldEnd > first && newEnd > first && box->item(oldEnd - 1)->text() == items[newEnd - 1]) {
        --oldEnd;
        --newEnd;
    }
    if (oldEnd > first)
        box->model()->removeRows(first, oldEnd - first);
    if (newEnd > first)
        box->insertItems(first, items.mid(first, newEnd - first));
    // Laid out now rather than at the view's next timer: the list repaints in the pick's own
    // paint, not in a second one after it.
    if (oldEnd > first || newEnd > first)
        box->doItemsLayout();
    // The current item is the selected one (taking out the current item moves it, unselected).
    const QListWidgetItem* current = box->currentItem();
    if (box->currentRow() != view.selected || (current && !current->isSelected()))
        box->setCurrentRow(view.selected);
    box->setEnabled(view.enabled);
}

// Hidden, no id of the panel is found any more.
void CIOConfig::hidePanel(int input) {
    if (panels_[input].group)
        panels_[input].group->hide();
    panels_[input] = {};
}

// The panel the input's function needs now; one of another kind is hidden. A panel shown already
// only shows the record again.
void CIOConfig::showPanel(int input) {
    const std::vector<PanelRowView> rows = panelRows(config_, input);
    if (rows.empty()) {
        hidePanel(input);
        return;
    }
    const int kind = rows.front().caption.text.messageId;
    auto kept = keptPanels_[input].find(kind);
    if (kept == keptPanels_[input].end()) {
        kept = keptPanels_[input].emplace(kind, buildPanel(input, rows)).first;
    } else {
        refreshPanel(input, kept->second, rows);
    }
    PanelWidgets& panel = kept->second;
    if (panels_[input].group != panel.group) {
        hidePanel(input);
        QWidget* previous = lists_[input];
        // Values follow their list in the tab order, row by row (captions take no focus).
        for (QWidget* value : panel.values) {
            if (!value)
                continue;
            if (previous)
                QWidget::setTabOrder(previous, value);
            previous = value;
        }
        panel.group->show();
        panels_[input] = panel;
    }
    checkHoldTime(input);  // the record's value, as the panel shows it; marked by the caller
}

void CIOConfig::checkHoldTime(int input) {
    if (auto* edit = qobject_cast<QLineEdit*>(panels_[input].values[int(PanelRow::HoldTime)]))
        showCheck(input, PanelRow::HoldTime,
                  holdTimeEdited(config_, input, edit->text().toStdString()));
}

CIOConfig::PanelWidgets CIOConfig::buildPanel(int input, const std::vector<PanelRowView>& rows) {
    std::vector<ui::ControlTemplate> covered;
    for (const PanelRowView& row : rows) {
        covered.push_back(panelControlTemplate(row.caption));
        covered.push_back(panelControlTemplate(row.value));
    }
    PanelWidgets panel;
    panel.group = ui::buildControlGroup(*this, covered);
    // Before the controls: they are made in the font and not laid out again in a new one.
    panel.group->setFont(panelFont_);
    for (const PanelRowView& row : rows) {
        QWidget* caption = createCaption(row, *panel.group);
        QWidget* value = createValueControl(input, row, *panel.group);
        const int index = static_cast<int>(row.row);
        panel.captions[index] = caption;
        panel.values[index] = value;
        const QString description = static_cast<QLabel*>(caption)->text();
        markers_[value].baseDescription = description;
        value->setAccessibleDescription(description);
        if (ui::takesCaptionAsName(*value))  // the drop-down or edit is known by its caption
            value->setAccessibleName(description);
    }
    return panel;
}

// A kept panel shown again: the record's values now, and the texts as the language file has them.
void CIOConfig::refreshPanel(int, PanelWidgets& panel, const std::vector<PanelRowView>& rows) {
    for (const PanelRowView& row : rows) {
        const int index = static_cast<int>(row.row);
        auto* caption = static_cast<QLabel*>(panel.captions[index]);
        QWidget* value = panel.values[index];
        caption->setText(text(row.caption.text));
        if (auto* combo = qobject_cast<QComboBox*>(value)) {
            for (int i = 0; i < combo->count() && i < static_cast<int>(row.items.size()); ++i) {
                const QString item = text(row.items[static_cast<std::size_t>(i)]);
                if (combo->itemText(i) != item)
                    combo->setItemText(i, item);
            }
            combo->setCurrentIndex(row.selected);
            if (combo->isEditable())
                combo->setEditText(combo->currentText());
        } else if (auto* edit = qobject_cast<QLineEdit*>(value)) {
            // Checked once the panel is shown (showPanel), not on the way.
            const QSignalBlocker quiet(edit);
            edit->setText(qt(row.text));
        } else if (auto* label = qobject_cast<QLabel*>(value)) {
            label->setText(text(row.value.text));
        }
        value->setEnabled(row.value.enabled);
        markers_[value].baseDescription = caption->text();
    }
}

// The panels' controls come from the builder, in their group's font; their texts from the text
// service.
QWidget* CIOConfig::createCaption(const PanelRowView& row, ui::ControlGroup& group) {
    QWidget* caption =
        ui::buildControlInPixels(*this, panelControlTemplate(row.caption), nullptr, &group);
    static_cast<QLabel*>(caption)->setText(text(row.caption.text));
    return caption;
}

QWidget* CIOConfig::createValueControl(int input, const PanelRowView& row,
                                       ui::ControlGroup& group) {
    QWidget* widget =
        ui::buildControlInPixels(*this, panelControlTemplate(row.value), &prompts_, &group);
    switch (row.value.kind) {
        case PanelControlKind::DropDownList:
        case PanelControlKind::DropDownWithEdit: {
            auto* combo = static_cast<QComboBox*>(widget);
            QStringList items;
            for (const ShownText& item : row.items)
                items << text(item);
            combo->addItems(items);
            if (row.value.kind == PanelControlKind::DropDownWithEdit) {
                connect(combo->lineEdit(), &QLineEdit::textEdited, this,
                        [this, input](const QString& typed) {
                            showCheck(input, PanelRow::Primary,
                                      filterTextEdited(config_, input, typed.toStdString()));
                            markDifferences();
                        });
            }
            combo->setCurrentIndex(row.selected);
            // The rectangle includes the list it drops down.
            const int itemHeight = fontMetrics().height() + 2;  // of the dialog's font
            combo->setMaxVisibleItems(
                std::max(1, (row.value.rect.height() - kClosedPanelListHeight) / itemHeight));
            if (row.row == PanelRow::CountMode) {
                connect(combo, &QComboBox::activated, this, [this, input](int index) {
                    const bool holdTimeEnabled = countModeSelected(config_, input, index);
                    if (QWidget* holdTime = panels_[input].values[int(PanelRow::HoldTime)])
                        holdTime->setEnabled(holdTimeEnabled);
                    checkHoldTime(input);  // the text shown now counts
                    markDifferences();
                });
            } else {
                connect(combo, &QComboBox::activated, this, [this, input](int index) {
                    primarySelected(config_, input, index);
                    markDifferences();
                });
            }
            break;
        }
        case PanelControlKind::SunkenEdit: {
            // Checked on every change of the text, the dialog's own included (see buildPanel).
            auto* edit = static_cast<QLineEdit*>(widget);
            edit->setText(qt(row.text));
            connect(edit, &QLineEdit::textChanged, this, [this, input] {
                checkHoldTime(input);
                markDifferences();
            });
            break;
        }
        case PanelControlKind::SignedDigitEdit: {
            auto* edit = static_cast<QLineEdit*>(widget);
            edit->setText(qt(row.text));
            connect(edit, &QLineEdit::textEdited, this, [this, input](const QString& typed) {
                const EditValue value = presetEdited(config_, input, typed.toStdString());
                if (value.messageId)
                    prompts_.messageBox(message(*value.messageId).toStdString());
                markDifferences();
            });
            break;
        }
        case PanelControlKind::Caption:
            static_cast<QLabel*>(widget)->setText(text(row.value.text));
            break;
    }
    return widget;
}

// The reset goes in before the box opens: while it is up, the control shows what the record holds.
void CIOConfig::showCheck(int input, PanelRow row, const PanelCheck& check) {
    QWidget* value = panels_[input].values[static_cast<int>(row)];
    if (check.resetText) {
        if (auto* edit = qobject_cast<QLineEdit*>(value))
            edit->setText(qt(*check.resetText));
    }
    if (check.resetSelection) {
        if (auto* combo = qobject_cast<QComboBox*>(value)) {
            combo->setCurrentIndex(*check.resetSelection);
            combo->setEditText(combo->itemText(*check.resetSelection));
        }
    }
    if (check.messageId != 0)
        prompts_.messageBox(message(check.messageId).toStdString());
}

void CIOConfig::markDifferences() {
    const ui::TextStep step;  // the field texts of every marked control
    std::vector<DifferingControl> marked;
    if (online_)
        marked =
            differingControls(config_, differences(config_.persistent(), config_.transferredCopy));
    auto fieldsOf = [&marked](int id) -> const std::vector<std::string>* {
        for (const DifferingControl& control : marked)
            if (control.controlId == id)
                return &control.fields;
        return nullptr;
    };
    differing_.clear();
    for (ModeList list : kModeLists)
        if (ui::ListBox* box = lists_[static_cast<int>(list)])
            setMarked(*box, listControlId(list), fieldsOf(listControlId(list)));
    for (int input = 0; input < 4; ++input) {
        for (int row = 0; row < 4; ++row) {
            if (QWidget* value = panels_[input].values[row]) {
                const int id = panelControlId(input, static_cast<PanelRow>(row));
                setMarked(*value, id, fieldsOf(id));
            }
        }
    }
}

void CIOConfig::setMarked(QWidget& control, int id, const std::vector<std::string>* fields) {
    Marker& marker = markers_[&control];
    const QString& base = marker.baseDescription;
    QString description = base;
    if (fields) {
        differing_.insert(id);
        // "A — 不同: IN:0 普通输入 ≠ 未 分 配": the control's caption, the main window's word for a
        // difference and each field in the user's words, its value here and the PLC's.
        const FieldTextSource source = fieldTextsOf(texts_);
        QStringList lines;
        for (const std::string& name : *fields) {
            const auto all = configFields();
            const auto field = std::find_if(all.begin(), all.end(),
                                            [&](const ConfigField& f) { return f.name == name; });
            if (field == all.end()) {
                lines << QString::fromStdString(name);
                continue;
            }
            const ShownDifference shown{fieldCaption(*field, source),
                                        shownFieldValue(*field, config_.persistent(), source),
                                        shownFieldValue(*field, config_.transferredCopy, source)};
            lines << QString::fromStdString(differenceLine(shown, source));
        }
        description = message(msg::kDifferingDescription)
                          .arg(base, message(msg::kDiffers), lines.join(QStringLiteral("; ")));
    }
    // Renewed only when it changes: each palette set repaints the control.
    const bool tinted = fields != nullptr;
    if (marker.tinted != tinted) {
        QPalette palette;
        if (tinted) {
            palette = control.palette();
            const QColor tint = toQColor(kDifferingTint);
            palette.setColor(QPalette::Base, tint);
            palette.setColor(QPalette::Button, tint);
            // The theme's text may be light: on the light tint it must stay readable.
            for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText})
                for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
                    palette.setColor(group, role, ui::readableOn(tint, palette.color(group, role)));
        }
        control.setPalette(palette);
        marker.tinted = tinted;
    }
    if (control.accessibleDescription() != description)
        control.setAccessibleDescription(description);
}

QString CIOConfig::text(const ShownText& shown) const {
    return shown.messageId != 0 ? message(shown.messageId) : qt(shown.literal);
}

// The text service keeps the language file parsed and notices when it changes.
QString CIOConfig::message(int id) const {
    return QString::fromStdString(texts_.loadMessage(id));
}

}  // namespace merix::io
