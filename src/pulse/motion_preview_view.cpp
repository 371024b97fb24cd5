#include "pulse/motion_preview_view.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace merix::pulse {

namespace {

// The pictures' colours: the curve dark blue, reference lines grey, the interrupt red.
const QColor kCurveColour(0x31, 0x30, 0x9C);
const QColor kReferenceColour(0x84, 0x82, 0x84);
const QColor kInterruptColour(0xFF, 0x00, 0x00);

QString amount(double value) {
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(static_cast<long long>(value));
    return QString::number(value, 'f', 1);
}

QString seconds(double value) {
    return QString::number(value, 'f', 3) + QStringLiteral(" s");
}

QString phaseName(const MotionPhase& phase) {
    switch (phase.kind) {
        case PhaseKind::Accelerate:
            return QStringLiteral("加速");
        case PhaseKind::UntilInterrupt:
            return QStringLiteral("等待外部中断");
        case PhaseKind::Cruise:
            return QStringLiteral("匀速");
        case PhaseKind::Decelerate:
            return QStringLiteral("减速");
        case PhaseKind::Segment:
            return QStringLiteral("段%1").arg(phase.segment + 1);
    }
    return {};
}

QString phaseLine(const MotionPhase& phase) {
    const QString time =
        phase.kind == PhaseKind::UntilInterrupt ? QStringLiteral("—") : seconds(phase.seconds);
    QString speeds = amount(phase.startSpeed);
    if (phase.endSpeed != phase.startSpeed)
        speeds += QStringLiteral("→") + amount(phase.endSpeed);
    return QStringLiteral("%1  %2  %3 PPS  %4 脉冲")
        .arg(phaseName(phase), time, speeds, amount(phase.pulses));
}

// The curve in (seconds, pulses per second), from standstill to standstill. The wait for the
// external interrupt has no length of its own: it is drawn as a share of the known time.
struct Curve {
    std::vector<QPointF> points;
    std::optional<double> interruptAt;  // seconds
    double duration = 0, peak = 0;
};

Curve curveOf(const MotionPreview& m) {
    Curve c;
    if (m.outcome == MotionOutcome::NotPositioning || m.phases.empty())
        return c;
    double known = 0;
    for (const MotionPhase& phase : m.phases)
        known += phase.seconds;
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
    if (m.outcome == MotionOutcome::Determined)
        c.points.emplace_back(t, 0);
    c.duration = t;
    return c;
}

}  // namespace

QStringList previewLines(const MotionPreview& m) {
    QStringList lines;
    if (m.outcome == MotionOutcome::NotPositioning) {
        lines << QStringLiteral("速度控制：速度由PLC程序在运行中设定，这些数值不决定运动。");
        return lines;
    }
    for (const MotionPhase& phase : m.phases)
        lines << phaseLine(phase);
    switch (m.outcome) {
        case MotionOutcome::Stalls:
            lines << QStringLiteral("速度为0而仍有脉冲要走：运动不会结束。");
            return lines;
        case MotionOutcome::SegmentWithoutValue:
            lines << QStringLiteral("使用中的段或段数没有数值：无法计算。");
            return lines;
        default:
            break;
    }
    const QString from = m.runMode == 1 ? QStringLiteral("（自外部中断起）") : QString();
    lines << QStringLiteral("总时间%1 %2").arg(from, seconds(m.totalSeconds));
    lines << QStringLiteral("峰值速度 %1 PPS").arg(amount(m.peakSpeed));
    lines << QStringLiteral("移动量%1 %2 脉冲%3")
                 .arg(from, amount(m.travel), m.reverse ? QStringLiteral("，反向") : QString());
    if (!m.reachesPlateau)
        lines << QStringLiteral("移动量太短，达不到设定速度（三角形）。");
    return lines;
}

// Speed over time, scaled to the widget, in the pictures' colours.
class MotionPreviewView::Plot : public QWidget {
  public:
    explicit Plot(MotionPreviewView& view) : QWidget(&view), view_(view) { setMinimumHeight(120); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), Qt::white);
        const QRectF area = QRectF(rect()).adjusted(14, 10, -10, -16);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(area.bottomLeft(), area.topLeft());
        painter.drawLine(area.bottomLeft(), area.bottomRight());
        painter.drawText(QRectF(0, 0, width(), 12), Qt::AlignLeft, QStringLiteral("速度"));
        painter.drawText(QRectF(0, height() - 14, width() - 2, 14), Qt::AlignRight,
                         QStringLiteral("时间"));

        const Curve curve = curveOf(view_.motion());
        if (curve.points.size() < 2 || curve.peak <= 0 || curve.duration <= 0)
            return;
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
        QPainterPath path(map(curve.points.front()));
        for (std::size_t i = 1; i < curve.points.size(); ++i)
            path.lineTo(map(curve.points[i]));
        painter.setPen(QPen(kCurveColour, 2));
        painter.drawPath(path);
    }

  private:
    MotionPreviewView& view_;
};

MotionPreviewView::MotionPreviewView(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);
    caption_ = new QLabel(QStringLiteral("运动预览（由当前数值计算）"), this);
    plot_ = new Plot(*this);
    plot_->setAccessibleName(QStringLiteral("速度-时间曲线（由当前数值计算）"));
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(caption_);
    layout->addWidget(plot_, 1);
    layout->addWidget(summary_);
    setAccessibleName(caption_->text());
    setMotion(MotionPreview{});
}

void MotionPreviewView::setMotion(const MotionPreview& motion) {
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
