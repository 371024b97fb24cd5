/*
 * Lays a progress bar over the foot of a status label while steps are reported. The first
 * transferProgressed() places and shows it, later ones only move it, and transferEnded() hides it
 * and gives the label its margins back. The label is the bar's parent and deletes it, so the null
 * test on the QPointer statusLine_ guards bar_ as well.
 */
#include "mainwindow/transfer_progress.h"

#include <QLabel>
#include <QProgressBar>

#include "app/text_service.h"
#include "resources/message_ids.h"

namespace merix {

TransferProgressBar::TransferProgressBar(QLabel& statusLine)
    : statusLine_(&statusLine),
      restMargins_(statusLine.contentsMargins()),
      bar_(new QProgressBar(&statusLine)) {
    bar_->setObjectName("transferProgress");
    bar_->setAccessibleName(QString::fromStdString(loadMessage(msg::kTransferProgress)));
    bar_->setFormat("%v/%m");
    bar_->setAlignment(Qt::AlignCenter);
    bar_->setFocusPolicy(Qt::NoFocus);
    bar_->hide();
}

void TransferProgressBar::transferProgressed(const TransferSteps& steps) {
    if (!statusLine_)
        return;
    if (bar_->isHidden()) {
        // Along the foot of the status line, inside its frame; the text keeps the lines above.
        const int frame = statusLine_->frameWidth();
        const int height = statusLine_->fontMetrics().height() + 2;
        // With a frame of 1, a label 60 high and a font height of 16, the bar is 18 high and
        // starts at 60 - 1 - 18 = 41.
        bar_->setGeometry(frame, statusLine_->height() - frame - height,
                          statusLine_->width() - 2 * frame, height);
        statusLine_->setContentsMargins(restMargins_ + QMargins(0, 0, 0, height));
        bar_->show();
    }
    bar_->setRange(0, steps.total);
    bar_->setValue(steps.done);
}

void TransferProgressBar::transferEnded(const TransferOutcome& /*outcome*/) {
    if (!statusLine_ || bar_->isHidden())
        return;
    bar_->hide();
    statusLine_->setContentsMargins(restMargins_);  // the frame's width, which draws the frame
}

}  // namespace merix
