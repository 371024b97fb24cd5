// The motion a pulse channel's values describe, beside the run mode's picture: a small plot of
// speed over time and the same numbers as text (total time, peak rate, travel, each phase), both
// computed from the values in the dialog (previewMotion), never from the module.
#pragma once

#include <QFrame>
#include <QStringList>

#include "pulse/motion_preview.h"

class QLabel;
class QPainter;
class QRectF;

namespace merix::pulse {

// The lines of text the preview shows for a computed motion.
QStringList previewLines(const MotionPreview& motion);

// Speed over time in `area` of `painter`: axes with their names, the peak and interrupt lines
// and the curve, in the pictures' colours (the preview's plot, the commissioning report).
void paintMotionCurve(QPainter& painter, const QRectF& area, const MotionPreview& motion,
                      const QString& speedAxis, const QString& timeAxis);

class MotionPreviewView : public QFrame {
    Q_OBJECT
  public:
    explicit MotionPreviewView(QWidget* parent = nullptr);

    // Reads the caption, the curve's name and the axis names from the language file again; the
    // dialog calls it on each opening, as it re-labels its own controls.
    void relabel();

    void setMotion(const MotionPreview& motion);
    const MotionPreview& motion() const { return motion_; }
    // What the text part shows, one line per entry.
    QString summary() const;

  private:
    class Plot;

    MotionPreview motion_;
    QLabel* caption_ = nullptr;
    Plot* plot_ = nullptr;
    QLabel* summary_ = nullptr;
    QString speedAxis_, timeAxis_;
};

}  // namespace merix::pulse
