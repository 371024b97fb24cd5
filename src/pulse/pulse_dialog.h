// The pulse profile dialog (template 138): run mode, data and positioning mode, segment count and
// direction, the motion profile and the multi-segment table of one pulse channel, committed to
// the record by "确定". The rules are pulse_rules.h's; this class binds the widgets to them. One
// object for the whole run; every opening starts again from the record. Beside the run mode's
// picture it shows the motion the values describe, computed as they change.
#pragma once

#include <QDialog>
#include <array>
#include <optional>

#include "config/module_config.h"
#include "pulse/pulse_rules.h"

class QComboBox;
class QLineEdit;

namespace merix {
class Prompts;
}

namespace merix::ui {
class CImageStatic;
class ListBox;
class CBlinkLabel;
}  // namespace merix::ui

namespace merix::pulse {

class LeaveCheckGuard;
class MotionPreviewView;

class CPulse : public QDialog {
    Q_OBJECT
  public:
    CPulse(ModuleConfig& config, Prompts& prompts, QWidget* parent = nullptr);

    // Runs the dialog modally over `owner` for the channel the record's flags name; true when
    // "确定" stored the values. Both channel flags are clear afterwards, however it closed.
    bool edit(QWidget* owner);

    // Makes ahead what the first opening would make for the whole run, while the dialog is
    // hidden; nothing the user sees at an opening changes.
    void prepareFirstOpening();

    MotionPreviewView& motionPreview() const { return *preview_; }

  protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void nameSegmentFields();
    void initDialog();
    void clearFields();
    void showForm(const PulseForm& form);
    void applyRunMode(int runMode);
    void applySegmentCount(int index);
    void profileFieldLeft(ProfileField field);
    bool checkProfileField(ProfileField field);
    void segmentTextChanged(SegmentKind kind, int segment);
    void setSegmentText(SegmentKind kind, int segment, const QString& text);
    bool applyCheck(QLineEdit& edit, const FieldCheck& check);
    void commit();
    PulseForm gatherForm() const;
    void updatePreview();

    QLineEdit& profileEdit(ProfileField field) const;
    QLineEdit& segmentEdit(SegmentKind kind, int segment) const;
    QComboBox& list(PulseList list) const;

    ModuleConfig& config_;
    Prompts& prompts_;
    std::optional<int> channel_;
    bool committed_ = false;
    bool opening_ = false;         // the fields are being filled: no preview yet
    bool settingSegment_ = false;  // the dialog sets a segment text and checks it itself
    bool closing_ = false;         // focus lost while the window goes: no leave check
    bool preparing_ = false;       // an opening off the screen: no message

    ui::ListBox* runModes_ = nullptr;
    std::array<QComboBox*, 5> lists_{};  // by PulseList; RunMode is the list box
    std::array<QLineEdit*, kProfileFields> profile_{};
    std::array<QLineEdit*, kSegments> segSpeed_{}, segPosition_{};
    ui::CImageStatic* picture_ = nullptr;
    ui::CBlinkLabel* channelLabel_ = nullptr;
    QString channelLabelTemplateText_;
    LeaveCheckGuard* guard_ = nullptr;
    MotionPreviewView* preview_ = nullptr;
};

}  // namespace merix::pulse
