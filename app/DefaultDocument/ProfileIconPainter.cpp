/*
 * Draws a target's sampled curve into a small square image, in layers: card, axis lines, then the
 * curve on top. Time and value are mapped to pixels by two local functions that the lines and the
 * curve share.
 */
#include "ProfileIconPainter.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Leaves a plot area of 52 pixels, from 6 to 58, in the 64 pixel image.
constexpr int kMargin = 6;

} // namespace

QImage ProfileIconPainter::Paint(const GameTargetTable::Target& target)
{
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.0));
    painter.setBrush(QColor(0xfa, 0xfa, 0xf2));
    painter.drawRoundedRect(QRectF(0.5, 0.5, kSize - 1.0, kSize - 1.0), 6, 6);

    const double width = kSize - 2 * kMargin;
    const double height = kSize - 2 * kMargin;
    const double seconds = target.timerSeconds;
    // Time runs from 0 to the timer's length, not over the scaleX range, so the curve fills the
    // whole width.
    const auto x = [&](double t) { return kMargin + width * t / seconds; };
    // Pixels count downwards, so the value is subtracted from the maximum: scaleYMax lands at 6
    // and scaleYMin at 58.
    const auto y = [&](double v) {
        return kMargin + height * (target.scaleYMax - v) / (target.scaleYMax - target.scaleYMin);
    };
    painter.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1.0));
    if (target.scaleYMin < 0.0 && target.scaleYMax > 0.0)
        painter.drawLine(QPointF(kMargin, y(0.0)), QPointF(kSize - kMargin, y(0.0)));
    painter.drawLine(QPointF(kMargin, kSize - kMargin), QPointF(kSize - kMargin, kSize - kMargin));

    const std::vector<double> samples = GameTargetTable::Samples(target);
    QPainterPath path;
    for (size_t k = 0; k < samples.size(); ++k) {
        const QPointF point(x(double(k) * GameTargetTable::kPeriod), y(samples[k]));
        if (k == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    const bool position = target.kind == GameTargetTable::Kind::Position;
    painter.setPen(QPen(position ? QColor(0x1f, 0x4e, 0xc8) : QColor(0x1a, 0x9a, 0x3c), 3.0, Qt::SolidLine,
                        Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.end();
    return image;
}
