/*
 * Turns a computed MotionPreview into two views of the same data: lines of text and a plot of
 * speed over time. previewLines writes the phases and then the totals; curveOf turns the phases
 * into a polyline, which paintMotionCurve scales into a rectangle. The widget keeps its own copy
 * of the motion: setMotion replaces it, refreshes the text at once and schedules a repaint, and
 * the plot reads the copy back through its reference to the view. The axis names take the same
 * path, stored by relabel and read when painting.
 */
#include "pulse/motion_preview_view.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "app/text_service.h"
#include "resources/message_ids.h"

namespace merix::pulse {

namespace {

// The pictures' colours: the curve dark blue, reference lines grey, the interrupt red.
const QColor kCurveColour(0x31, 0x30, 0x9C);
const QColor kReferenceColour(0x84, 0x82, 0x84);
const QColor kInterruptColour(0xFF, 0x00, 0x00);

QString message(int messageId) {
    return QString::fromStdString(loadMessage(messageId));
}

// Whole numbers lose their decimals and others keep one: 2000 gives "2000", 2.5 gives "2.5". The
// 1e15 limit keeps the cast within the range of long long; larger values and infinities take the
// second form.
QString amount(double value) {
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(static_cast<long long>(value));
    return QString::number(value, 'f', 1);
}

QString seconds(double value) {
    return message(msg::kSecondsValue).arg(QString::number(value, 'f', 3));
}

QString phaseName(const MotionPhase& phase) {
    switch (phase.kind) {
        case PhaseKind::Accelerate:
            return message(msg::kPhaseAccelerate);
        case PhaseKind::UntilInterrupt:
            return message(msg::kPhaseUntilInterrupt);
        case PhaseKind::Cruise:
            return message(msg::kPhaseCruise);
        case PhaseKind::Decelerate:
            return message(msg::kPhaseDecelerate);
        case PhaseKind::Segment:
            // Segments count from 0 in the data and from 1 on screen, so segment 2 is shown as 3.
            return message(msg::kPhaseSegment).arg(phase.segment + 1);
    }
    return {};
}

QString phaseLine(const MotionPhase& phase) {
    const QString time =
        phase.kind == PhaseKind::UntilInterrupt ? QStringLiteral("—") : seconds(phase.seconds);
    // A phase at constant speed shows one number, a ramp both ends, such as 40→2000.
    QString speeds = amount(phase.startSpeed);
    if (phase.endSpeed != phase.startSpeed)
        speeds += QStringLiteral("→") + amount(phase.endSpeed);
    // One arg call with all four texts fills the places in a single pass, so a percent sign inside
    // an inserted text is not taken for a place.
    return message(msg::kPhaseLine).arg(phaseName(phase), time, speeds, amount(phase.pulses));
}

// The curve in (seconds, pulses per second), from standstill to standstill. The wait for the
// external interrupt has no length of its own: it is drawn as a share of the known time.
struct Curve {
    std::vector<QPointF> points;
    std::optional<double> interruptAt;  // seconds
    double duration = 0, peak = 0;
};

// Each phase adds a point at its start and its end, so a jump in speed between two phases becomes
// a vertical line. Example: 0.5 s up to 1000, a wait with 0 seconds of its own, 0.5 s down. The
// known time is 1.0, the wait is drawn as 0.3, the interrupt line stands at 0.8 and the duration
// is 1.3.
Curve curveOf(const MotionPreview& m) {
    Curve c;
    // The empty curve has peak and duration 0, for which paintMotionCurve draws just the axes and
    // their names.
    if (m.outcome == MotionOutcome::NotPositioning || m.phases.empty())
        return c;
    double known = 0;
    for (const MotionPhase& phase : m.phases)
        known += phase.seconds;
    // When no phase has a known time, a share of it would be zero and the plot would be skipped;
    // 1.0 gives the wait a width.
    const double wait = known > 0 ? known * 0.3 : 1.0;
    double t = 0;
    c.points.emplace_back(0, 0);
    for (const MotionPhase& phase : m.phases) {
        const double length = phase.kind == PhaseKind::UntilInterrupt ? wait : phase.seconds;
        c.points.emplace_back(t, phase.startSpeed);
        t += length;
        c.points.emplace_back(t, phase.endSpeed);
        if (phase.kind == PhaseKind::UntilInterrupt)
            c.interruptAt = t;
        c.peak = std::max({c.peak, phase.startSpeed, phase.endSpeed});
    }
    // For the other outcomes the curve ends at the last phase's end speed, without a drop to
    // standstill.
    if (m.outcome == MotionOutcome::Determined)
        c.points.emplace_back(t, 0);
    c.duration = t;
    return c;
}

}  // namespace

QStringList previewLines(const MotionPreview& m) {
    QStringList lines;
    if (m.outcome == MotionOutcome::NotPositioning) {
        lines << message(msg::kPreviewSpeedControl);
        return lines;
    }
    for (const MotionPhase& phase : m.phases)
        lines << phaseLine(phase);
    // These two outcomes keep their phase lines and add one message, but get no totals.
    switch (m.outcome) {
        case MotionOutcome::Stalls:
            lines << message(msg::kPreviewStalls);
            return lines;
        case MotionOutcome::SegmentWithoutValue:
            lines << message(msg::kPreviewSegmentWithoutValue);
            return lines;
        default:
            break;
    }
    // In run mode 1 the time and the travel count from the external interrupt.
    const bool fromInterrupt = m.runMode == 1;
    lines << message(fromInterrupt ? msg::kPreviewTotalTimeFromInterrupt : msg::kPreviewTotalTime)
                 .arg(seconds(m.totalSeconds));
    lines << message(msg::kPreviewPeakSpeed).arg(amount(m.peakSpeed));
    QString travel = message(fromInterrupt ? msg::kPreviewTravelFromInterrupt : msg::kPreviewTravel)
                         .arg(amount(m.travel));
    // The finished travel line becomes the argument of the reverse text, so both stay one entry.
    if (m.reverse)
        travel = message(msg::kPreviewReverse).arg(travel);
    lines << travel;
    if (!m.reachesPlateau)
        lines << message(msg::kPreviewTriangle);
    return lines;
}

void paintMotionCurve(QPainter& painter, const QRectF& bounds, const MotionPreview& motion,
                      const QString& speedAxis, const QString& timeAxis) {
    // The pens set below must not reach a caller that goes on drawing with the same painter, so a
    // new early return would need its own restore.
    painter.save();
    painter.fillRect(bounds, Qt::white);
    const QRectF area = bounds.adjusted(14, 10, -10, -16);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(area.bottomLeft(), area.topLeft());
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawText(QRectF(bounds.left(), bounds.top(), bounds.width(), 12), Qt::AlignLeft,
                     speedAxis);
    painter.drawText(QRectF(bounds.left(), bounds.bottom() - 14, bounds.width() - 2, 14),
                     Qt::AlignRight, timeAxis);

    const Curve curve = curveOf(motion);
    // map divides by the duration and the peak, so both must be above zero here.
    if (curve.points.size() >= 2 && curve.peak > 0 && curve.duration > 0) {
        // Painter coordinates grow downwards, hence the subtraction from the bottom. The peak
        // takes 90% of the height: in an area 200 by 100 with duration 2 and peak 1000, the point
        // (1, 500) lands 100 from the left and 45 above the bottom.
        const auto map = [&](QPointF p) {
            return QPointF(area.left() + p.x() / curve.duration * area.width(),
                           area.bottom() - p.y() / curve.peak * area.height() * 0.9);
        };
        painter.setPen(QPen(kReferenceColour, 1, Qt::DashLine));
        const double peakY = map({0, curve.peak}).y();
        painter.drawLine(QPointF(area.left(), peakY), QPointF(area.right(), peakY));
        if (curve.interruptAt) {
            painter.setPen(QPen(kInterruptColour, 1, Qt::DashLine));
            const double x = map({*curve.interruptAt, 0}).x();
            painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        }
        // Drawn after the dashed lines, so that the curve lies over them.
        QPainterPath path(map(curve.points.front()));
        for (std::size_t i = 1; i < curve.points.size(); ++i)
            path.lineTo(map(curve.points[i]));
        painter.setPen(QPen(kCurveColour, 2));
        painter.drawPath(path);
    }
    painter.restore();
}

// Speed over time, scaled to the widget, in the pictures' colours.
class MotionPreviewView::Plot : public QWidget {
  public:
    explicit Plot(MotionPreviewView& view) : QWidget(&view), view_(view) { setMinimumHeight(120); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintMotionCurve(painter, QRectF(rect()), view_.motion(), view_.speedAxis_,
                         view_.timeAxis_);
    }

  private:
    // The view is also the plot's Qt parent, which deletes the plot with itself.
    MotionPreviewView& view_;
};

MotionPreviewView::MotionPreviewView(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);
    caption_ = new QLabel(this);
    plot_ = new Plot(*this);
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(caption_);
    layout->addWidget(plot_, 1);
    layout->addWidget(summary_);
    // Both calls use the labels and the plot, so they come after these are made.
    relabel();
    setMotion(MotionPreview{});
}

// The summary keeps its old language until the next setMotion, which builds its lines again.
void MotionPreviewView::relabel() {
    caption_->setText(message(msg::kPreviewCaption));
    setAccessibleName(caption_->text());
    plot_->setAccessibleName(message(msg::kPreviewPlotName));
    speedAxis_ = message(msg::kPreviewSpeedAxis);
    timeAxis_ = message(msg::kPreviewTimeAxis);
    plot_->update();
}

void MotionPreviewView::setMotion(const MotionPreview& motion) {
    // Painting happens later, when the caller's object may be gone, so the plot needs this copy.
    motion_ = motion;
    const QString text = previewLines(motion_).join(QLatin1Char('\n'));
    summary_->setText(text);
    summary_->setAccessibleName(text);
    plot_->setAccessibleDescription(text);
    setAccessibleDescription(text);
    plot_->update();
}

QString MotionPreviewView::summary() const {
    return summary_->text();
}

}  // namespace merix::pulse
