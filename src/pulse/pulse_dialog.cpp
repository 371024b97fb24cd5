#include "pulse/pulse_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "app/text_service.h"
#include "config/edit_values.h"
#include "controls/blink_label.h"
#include "controls/dialog_builder.h"
#include "controls/filtered_edit.h"
#include "controls/image_static.h"
#include "controls/list_box.h"
#include "controls/modal.h"
#include "pulse/leave_check_guard.h"
#include "pulse/motion_preview_view.h"
#include "resources/ids.h"
#include "resources/message_ids.h"
#include "ui/prompts.h"

namespace merix::pulse {

namespace {

namespace id = control::pulse;

// Room on the right of the template for the motion preview, in pixels.
constexpr int kPreviewWidth = 250;

QString message(int messageId) {
    return QString::fromStdString(loadMessage(messageId));
}

// The run mode is left out because its control is a list box. Its slot in lists_ stays null, so
// list() must not be asked for PulseList::RunMode.
constexpr std::array<PulseList, 4> kDropDowns{PulseList::DataMode, PulseList::LocMode,
                                              PulseList::SegCount, PulseList::Direction};

// A list's entries in the interface language as it is now.
QStringList entryTexts(PulseList l) {
    QStringList texts;
    for (int messageId : listItems(l))
        texts << message(messageId);
    return texts;
}

QStringList shownTexts(const QComboBox& box) {
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    return texts;
}

QStringList shownTexts(const QListWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

// Entries whose texts have not changed are kept: a list made again is laid out again at the
// next paint. False when the list already showed them.
template <class List>
bool refill(List& list, PulseList l) {
    const QStringList texts = entryTexts(l);
    if (shownTexts(list) == texts)
        return false;
    list.clear();
    list.addItems(texts);
    return true;
}

void fill(QComboBox& box, PulseList l) {
    refill(box, l);
}

void fill(QListWidget& list, PulseList l) {
    if (!refill(list, l))
        list.scrollToTop();  // where new entries would stand
}

}  // namespace

CPulse::CPulse(ModuleConfig& config, Prompts& prompts, QWidget* parent)
    : QDialog(parent), config_(config), prompts_(prompts) {
    setObjectName("CPulse");
    const ui::DialogTemplate& dialogTemplate = *ui::findDialogTemplate(dialog_id::kPulse);
    ui::buildDialog(*this, dialogTemplate, &prompts_);

    runModes_ = &ui::requiredControl<ui::ListBox>(*this, listControlId(PulseList::RunMode));
    for (PulseList l : kDropDowns)
        lists_[static_cast<int>(l)] = &ui::requiredControl<QComboBox>(*this, listControlId(l));
    for (int f = 0; f < kProfileFields; ++f)
        profile_[f] =
            &ui::requiredControl<QLineEdit>(*this, profileControlId(static_cast<ProfileField>(f)));
    for (int j = 0; j < kSegments; ++j) {
        segSpeed_[j] =
            &ui::requiredControl<QLineEdit>(*this, segmentControlId(SegmentKind::Speed, j));
        segPosition_[j] =
            &ui::requiredControl<QLineEdit>(*this, segmentControlId(SegmentKind::Position, j));
    }
    picture_ = &ui::requiredControl<ui::CImageStatic>(*this, id::kPicture);
    channelLabel_ = &ui::requiredControl<ui::CBlinkLabel>(*this, id::kChannelLabel);
    channelLabelTemplateText_ = channelLabel_->text();

    // The lists act on the user's picks only.
    connect(runModes_, &ui::ListBox::userPicked, this, [this](int row) {
        picture_->update();
        applyRunMode(row);
        updatePreview();
    });
    connect(&list(PulseList::SegCount), &QComboBox::activated, this, [this](int index) {
        applySegmentCount(index);
        updatePreview();
    });
    for (PulseList l : {PulseList::DataMode, PulseList::LocMode, PulseList::Direction})
        connect(&list(l), &QComboBox::activated, this, &CPulse::updatePreview);

    for (int f = 0; f < kProfileFields; ++f) {
        const auto field = static_cast<ProfileField>(f);
        auto* edit = qobject_cast<ui::FilteredEdit*>(profile_[f]);
        connect(edit, &ui::FilteredEdit::focusLost, this,
                [this, field] { profileFieldLeft(field); });
        connect(edit, &QLineEdit::textChanged, this, &CPulse::updatePreview);
    }
    for (int j = 0; j < kSegments; ++j) {
        connect(segSpeed_[j], &QLineEdit::textChanged, this,
                [this, j] { segmentTextChanged(SegmentKind::Speed, j); });
        connect(segPosition_[j], &QLineEdit::textChanged, this,
                [this, j] { segmentTextChanged(SegmentKind::Position, j); });
    }

    auto& ok = ui::requiredControl<QPushButton>(*this, id::kOk);
    auto& cancel = ui::requiredControl<QPushButton>(*this, id::kCancel);
    for (QPushButton* button : {&ok, &cancel})
        button->setAutoDefault(false);  // Enter runs a leave check, it presses no button
    connect(&ok, &QAbstractButton::clicked, this, &CPulse::commit);
    connect(&cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    guard_ = new LeaveCheckGuard(this);
    guard_->watch({&ok, &cancel});

    // The preview stands right of the picture, down to the lower frame.
    preview_ = new MotionPreviewView(this);
    preview_->setObjectName("motionPreview");
    const QRect picture = picture_->geometry();
    const int left = picture.right() + 10;
    setFixedSize(width() + kPreviewWidth, height());
    for (auto* banner : findChildren<ui::CImageStatic*>(Qt::FindDirectChildrenOnly))
        if (banner->naturalSize())
            banner->resize(width(), banner->height());  // across the preview too
    preview_->setGeometry(left, picture.top(), width() - left - 10,
                          ok.geometry().top() - 8 - picture.top());
}

// Both state flags are reset because the object is reused and done() left closing_ set last time.
// The channel flags may be cleared only after the modal loop, since commit still needs them to
// find the channel.
bool CPulse::edit(QWidget* owner) {
    committed_ = false;
    closing_ = false;
    initDialog();
    // Over its opener only while open: the opener (an I/O dialog of one opening) may go first.
    execOver(*this, owner);
    clearChannelFlags(config_);
    return committed_;
}

// A first opening renders the run modes' pictures and makes the fonts and glyphs of its texts;
// each is made once for the whole run. Done here, the dialog goes once through an opening of the
// first channel off the screen: the record and the channel flags stay as they were, and no
// message is shown. The next opening starts again from the record, as every opening does.
void CPulse::prepareFirstOpening() {
    if (isVisible())
        return;  // asked for late, while a pick has it open
    for (int runMode = 0; const std::optional<RunModeView> view = runModeView(runMode); ++runMode)
        picture_->LoadBitmap(view->picture);
    const auto flags = config_.pulseChanEnabled;
    config_.pulseChanEnabled = {1, 0};
    preparing_ = true;
    initDialog();
    prepareFirstShow(*this);
    preparing_ = false;
    config_.pulseChanEnabled = flags;
}

// Accepting and rejecting both end here. The flag is set before the base class hides the window,
// because hiding can take the focus from a profile field and would otherwise start its leave
// check.
void CPulse::done(int result) {
    closing_ = true;
    QDialog::done(result);
}

// A segment field is read as its row and its column ("速度设定 段3"): the table's fields have no
// caption of their own beside them.
void CPulse::nameSegmentFields() {
    const auto textOf = [this](int id) {
        const QWidget* caption = ui::findControl(*this, id);
        return caption ? ui::controlText(*caption) : QString();
    };
    for (std::size_t j = 0; j < id::kSegmentCaptions.size(); ++j) {
        const QString column = textOf(id::kSegmentCaptions[j]);
        for (auto [row, field] : {std::pair{id::kSpeedRowCaption, id::kSegmentSpeeds[j]},
                                  std::pair{id::kPositionRowCaption, id::kSegmentPositions[j]}}) {
            if (QWidget* edit = ui::findControl(*this, field)) {
                const QString name = textOf(row) + QLatin1Char(' ') + column;
                edit->setAccessibleName(name);
                edit->setAccessibleDescription(name);
            }
        }
    }
}

void CPulse::initDialog() {
    opening_ = true;
    channel_ = editedChannel(config_);
    // The label's text as the template and the language file have it, also for the names and
    // descriptions the dialog's texts give; with a channel it then shows the channel's caption in
    // its own colour and font, whatever colour and font it had before.
    channelLabel_->setText(channelLabelTemplateText_);
    if (!channel_) {
        channelLabel_->SetTextColor(QColor());
        channelLabel_->setFont(QFont());
    }
    ui::localizeDialog(*this, dialog_id::kPulse, textService());
    nameSegmentFields();
    preview_->relabel();

    fill(*runModes_, PulseList::RunMode);
    runModes_->setCurrentRow(-1);
    for (PulseList l : kDropDowns) {
        fill(list(l), l);
        list(l).setCurrentIndex(-1);
    }

    if (channel_) {
        const PulseForm form = openingForm(config_, *channel_);
        showForm(form);  // every field: nothing of an earlier opening stays
        applySegmentCount(form.segCount);
        applyRunMode(form.runMode);
        channelLabel_->SetTextColor(
            QColor(kChannelLabelColour.r, kChannelLabelColour.g, kChannelLabelColour.b));
        QFont font(QStringLiteral("宋体"));
        font.setPixelSize(12);
        font.setWeight(QFont::Normal);
        font.setStyleHint(QFont::SansSerif);  // variable pitch, Swiss family
        channelLabel_->setFont(font);
        channelLabel_->setText(message(channelCaptionMessage(*channel_)));
    } else {
        clearFields();
        applySegmentCount(list(PulseList::SegCount).currentIndex());
    }
    opening_ = false;
    preview_->setVisible(channel_.has_value());
    updatePreview();
}

// Nothing of an earlier opening stays, not even to undo (set, not cleared as an edit would be);
// emptying a segment field is no change the user made.
void CPulse::clearFields() {
    for (QLineEdit* edit : profile_)
        edit->setText({});
    settingSegment_ = true;
    for (int j = 0; j < kSegments; ++j) {
        segSpeed_[j]->setText({});
        segPosition_[j]->setText({});
    }
    settingSegment_ = false;
}

// A selection of -1 in the form leaves that list without a current item. Segment texts go through
// setSegmentText and are therefore checked on opening too, which can show a message; profile texts
// are set unchecked.
void CPulse::showForm(const PulseForm& form) {
    runModes_->setCurrentRow(form.runMode);
    list(PulseList::DataMode).setCurrentIndex(form.dataMode);
    list(PulseList::LocMode).setCurrentIndex(form.locMode);
    list(PulseList::SegCount).setCurrentIndex(form.segCount);
    list(PulseList::Direction).setCurrentIndex(form.direction);
    for (int f = 0; f < kProfileFields; ++f)
        profile_[f]->setText(QString::fromStdString(form.profile[f]));
    for (int j = 0; j < kSegments; ++j) {
        setSegmentText(SegmentKind::Speed, j, QString::fromStdString(form.segSpeed[j]));
        setSegmentText(SegmentKind::Position, j, QString::fromStdString(form.segPosition[j]));
    }
}

// An unknown run mode, including -1 for no selection, leaves the areas, enabled states and picture
// as they are.
void CPulse::applyRunMode(int runMode) {
    const std::optional<RunModeView> view = runModeView(runMode);
    if (!view)
        return;
    if (view->segmentArea)
        ui::showArea(*this, id::kSegmentArea);
    else if (view->profileArea)
        ui::showArea(*this, id::kProfileArea);
    list(PulseList::DataMode).setEnabled(view->dataModeEnabled);
    list(PulseList::Direction).setEnabled(view->directionEnabled);
    list(PulseList::SegCount).setEnabled(view->segCountEnabled);
    // The positioning target is hidden together with its caption, and only after showArea, which
    // decides about the area as a whole.
    const bool target = view->profileArea && view->positionTargetShown;
    for (int controlId : {id::kLocPosition, id::kLocPositionCaption})
        if (QWidget* widget = ui::findControl(*this, controlId))
            widget->setVisible(target);
    picture_->LoadBitmap(view->picture);
    picture_->update();
}

void CPulse::applySegmentCount(int index) {
    if (!channel_)
        return;
    const auto update = segmentCountUpdate(config_, *channel_, index, gatherForm());
    if (!update)
        return;
    for (int j = 0; j < kSegments; ++j) {
        const SegmentFieldUpdate& u = (*update)[j];
        setSegmentText(SegmentKind::Speed, j, QString::fromStdString(u.speedText));
        setSegmentText(SegmentKind::Position, j, QString::fromStdString(u.positionText));
        if (u.enabled) {
            segSpeed_[j]->setEnabled(*u.enabled);
            segPosition_[j]->setEnabled(*u.enabled);
        }
    }
}

// Every text the dialog puts into a segment field is checked, even when it equals the one shown.
void CPulse::setSegmentText(SegmentKind kind, int segment, const QString& text) {
    QLineEdit& edit = segmentEdit(kind, segment);
    settingSegment_ = true;
    edit.setText(text);
    settingSegment_ = false;
    applyCheck(edit, checkSegmentText(kind, text.toStdString()));
}

// Returning early for the dialog's own texts prevents a second check, since setSegmentText and
// applyCheck deal with those themselves.
void CPulse::segmentTextChanged(SegmentKind kind, int segment) {
    if (settingSegment_)
        return;
    QLineEdit& edit = segmentEdit(kind, segment);
    applyCheck(edit, checkSegmentText(kind, edit.text().toStdString()));
    // This has to come after the check: a text the check corrects raises no further update, so the
    // preview is computed here from the corrected value.
    updatePreview();
}

void CPulse::profileFieldLeft(ProfileField field) {
    if (closing_ || !isVisible())
        return;
    if (checkProfileField(field))
        guard_->checkFailed();
}

bool CPulse::checkProfileField(ProfileField field) {
    QLineEdit& edit = profileEdit(field);
    return applyCheck(edit, leaveCheck(field, edit.text().toStdString()));
}

// The empty text's value and the reset value go in before the message box opens, so that the
// field holds a checked value while the box is up; true when a message was shown.
bool CPulse::applyCheck(QLineEdit& edit, const FieldCheck& check) {
    const bool wasSetting = settingSegment_;
    settingSegment_ = true;  // the check's own texts pass it
    if (check.emptyReplacement)
        edit.setText(QString::fromStdString(*check.emptyReplacement));
    if (check.resetText)
        edit.setText(QString::fromStdString(*check.resetText));
    settingSegment_ = wasSetting;
    if (check.messageId != 0 && !preparing_)
        prompts_.messageBox(loadMessage(check.messageId));
    return check.messageId != 0;
}

void CPulse::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape close nothing: in a profile field they run its leave check.
    if (!isEnterOrEscapeKey(event->key())) {
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
    if (QWidget* focus = focusWidget())
        if (auto field = profileFieldOfControl(ui::controlId(*focus)))
            profileFieldLeft(*field);
}

void CPulse::commit() {
    // Pressed while the focus is still in a profile field (an accessibility action or a
    // shortcut presses without moving it): that field was never left, so it is checked now, and
    // a value its check rejects is not committed.
    if (QWidget* focus = focusWidget())
        if (auto field = profileFieldOfControl(ui::controlId(*focus)))
            if (checkProfileField(*field))
                return;
    std::optional<int> positionMessage;
    committed_ = commitPulse(config_, gatherForm(), &positionMessage);
    if (positionMessage)  // the signed edit's own message, as the edit itself shows it
        prompts_.messageBox(loadMessage(*positionMessage));
    accept();
}

// Texts are taken as they stand, without a check, and a list without a selection gives -1, which
// commitPulse stores as its own marker.
PulseForm CPulse::gatherForm() const {
    PulseForm form;
    form.runMode = runModes_->currentRow();
    form.dataMode = list(PulseList::DataMode).currentIndex();
    form.locMode = list(PulseList::LocMode).currentIndex();
    form.segCount = list(PulseList::SegCount).currentIndex();
    form.direction = list(PulseList::Direction).currentIndex();
    for (int f = 0; f < kProfileFields; ++f)
        form.profile[f] = profile_[f]->text().toStdString();
    for (int j = 0; j < kSegments; ++j) {
        form.segSpeed[j] = segSpeed_[j]->text().toStdString();
        form.segPosition[j] = segPosition_[j]->text().toStdString();
    }
    return form;
}

// The motion of the values as they stand, as "确定" would store them.
void CPulse::updatePreview() {
    if (opening_ || !channel_)
        return;
    // Works on a copy, so the real record stays untouched until commit. The flags are replaced so
    // that commitPulse writes to channel_ and no other, whatever the record's flags say. Going
    // through commitPulse makes the preview use the same text conversion as storing does.
    ModuleConfig shown = config_;
    shown.pulseChanEnabled = {};
    shown.pulseChanEnabled[*channel_] = 1;
    commitPulse(shown, gatherForm());
    preview_->setMotion(previewMotion(shown, *channel_));
}

QLineEdit& CPulse::profileEdit(ProfileField field) const {
    return *profile_[static_cast<int>(field)];
}

QLineEdit& CPulse::segmentEdit(SegmentKind kind, int segment) const {
    return *(kind == SegmentKind::Speed ? segSpeed_ : segPosition_)[segment];
}

QComboBox& CPulse::list(PulseList l) const {
    return *lists_[static_cast<int>(l)];
}

}  // namespace merix::pulse
