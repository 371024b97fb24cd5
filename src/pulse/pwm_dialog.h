// The PWM dialog (template 160): time base, pulse width and period of one PWM channel, committed
// by "确定"; Enter reads the fields and closes without committing. The rules and the members
// `width` and `period` are pwm_rules.h's; this class binds the widgets to them. One object for
// the whole run.
#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "config/module_config.h"
#include "pulse/pwm_rules.h"

class QComboBox;
class QLineEdit;

namespace merix {
class Prompts;
}

namespace merix::pulse {

class LeaveCheckGuard;

class CPwmConfig : public QDialog {
    Q_OBJECT
  public:
    CPwmConfig(ModuleConfig& config, Prompts& prompts, QWidget* parent = nullptr);

    // Runs the dialog modally over `owner` for the channel the record's flags name; true when
    // "确定" stored the values. Both channel flags are clear afterwards.
    bool edit(QWidget* owner);

    const PwmForm& members() const { return form_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

  private:
    void initDialog();
    void fieldLeft(bool width);
    void showStep(const PwmStep& step, bool fromCheck);
    bool showNotices(const std::vector<Notice>& notices);
    void finish(PwmClose close);

    ModuleConfig& config_;
    Prompts& prompts_;
    PwmForm form_;
    bool committed_ = false;
    bool closing_ = false;
    QComboBox* timeBase_ = nullptr;
    QLineEdit* width_ = nullptr;
    QLineEdit* period_ = nullptr;
    LeaveCheckGuard* guard_ = nullptr;
};

}  // namespace merix::pulse
