// The run-mode dialog (template 165): after a failed connection the user works off-line or
// tries again. One object for the whole run.
#pragma once

#include <QDialog>

#include "ui/prompts.h"

namespace merix {

namespace ui {
class ListBox;
}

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

    ui::ListBox* modes_ = nullptr;
    QWidget* description_ = nullptr;
    RunMode mode_ = RunMode::offline;
};

}  // namespace merix
