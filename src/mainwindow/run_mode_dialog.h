// The run-mode dialog (template 165): after a failed connection the user works off-line or
// tries again. One object for the whole run.
#pragma once

#include <QDialog>

#include "procedures/prompts.h"

class QListWidget;
class QLabel;

namespace merix {

namespace run_mode_control {
inline constexpr int kOk = 1183;
inline constexpr int kModeList = 1185;
inline constexpr int kBanner = 1188;
inline constexpr int kDescription = 1054;
}  // namespace run_mode_control

class CInitialDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CInitialDlg(QWidget* parent = nullptr);

    // Runs the dialog modally over `owner`; "离线模式" unless the user picked "重新链接".
    RunMode choose(QWidget* owner);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void initDialog();
    void modeChanged(int row);

    QListWidget* modes_ = nullptr;
    QWidget* description_ = nullptr;
    RunMode mode_ = RunMode::offline;
};

}  // namespace merix
