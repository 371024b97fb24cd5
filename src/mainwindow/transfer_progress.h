// The progress of a write or read in the main window's status area: a bar along the foot of the
// status line that counts the round trips with the PLC ("7/17"), shown while a transfer runs.
// The status line's texts stay as the procedures set them; while the bar shows they keep the
// lines above it.
#pragma once

#include <QMargins>
#include <QPointer>

#include "procedures/transfer_observer.h"

class QLabel;
class QProgressBar;

namespace merix {

class TransferProgressBar : public TransferObserver {
  public:
    explicit TransferProgressBar(QLabel& statusLine);

    void transferProgressed(const TransferSteps& steps) override;
    void transferEnded(const TransferOutcome& outcome) override;

    const QProgressBar& bar() const { return *bar_; }

  private:
    QPointer<QLabel> statusLine_;
    QMargins restMargins_;  // the line's own, its frame's width: the bar's room is added to them
    QProgressBar* bar_ = nullptr;
};

}  // namespace merix
