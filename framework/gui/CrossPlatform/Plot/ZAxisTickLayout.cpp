/*
 * Works out and paints the tick lines and labels of a linear axis and the room they need across
 * it. Paint runs the chain: ComputeTickLines builds the lines from the scale values, LayoutLabels
 * places texts at the major lines and drops those that crowd, and the boxes of the labels drawn
 * are stored in the axis for pointer handling. LayoutLabels finds a line's value from its index
 * alone, so it needs the major list complete and in the order ComputeTickLines made it. Thickness
 * measures with the same font and end labels but is independent of that chain.
 */
#include "Plot/ZAxisTickLayout.h"

#include "Plot/ZLinearAxis.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The least room between the texts of two neighbouring labels.
constexpr double kLabelSpacing = 4.0;

// The distance between the axis edge and the labels.
double LabelOffset(const ZLinearAxis& axis)
{
    // Minor ticks count just when major ones are hidden. With a gap of 3, a major length of 7 and
    // a minor length of 3, the offset is 10 with major ticks, 6 with minor ticks alone and 3 with
    // neither.
    double offset = axis.GetLabelGap();
    if (axis.GetShowMajorDivisions())
        offset += axis.GetMajorTickLength();
    else if (axis.GetShowMinorDivisions())
        offset += axis.GetMinorTickLength();
    return offset;
}

} // namespace

// Replaces the content of both lists. Entry k of major stands for the value first + k * size;
// callers rely on this.
void ZAxisTickLayout::ComputeTickLines(const ZLinearAxis& axis, QList<QLineF>& major, QList<QLineF>& minor)
{
    major.clear();
    minor.clear();
    const ZLinearScaleValues& values = axis.GetScaleValues();
    const double size = values.GetMajorDivisionSize();
    const double first = values.GetFirstMajorDivisionValue();
    // Written as a negated comparison so that a size that is not a number is turned away too. Both
    // lists are then empty.
    if (!(size > 0.0) || !std::isfinite(size) || !std::isfinite(first))
        return;
    const double minorCount = values.GetMinorDivisionCount();
    // The count is tested for being finite before the conversion, because turning a NaN into an
    // int is undefined. The limits keep a huge count from producing endless lines.
    const int m = axis.GetMinorTicksShown() && std::isfinite(minorCount)
                      ? int(std::clamp(minorCount, 0.0, double(ZLinearScaleValues::kMaxMinorPerMajor)))
                      : 0;
    // A major size of 5 with 10 minor divisions gives steps of 0.5. The loops below start at 1,
    // since step 0 is the major line itself, so 10 divisions draw 9 minor lines.
    const double step = m > 0 ? size / m : 0.0;
    const QRectF r = axis.GetAxisRect();
    const bool opposite = axis.GetOppositeSide();
    const double majorLength = axis.GetMajorTickLength();
    const double minorLength = axis.GetMinorTickLength();

    if (axis.IsHorizontal()) {
        const double y0 = opposite ? r.bottom() - majorLength : r.top();
        const double y1 = opposite ? r.bottom() : r.top() + majorLength;
        const double m0 = opposite ? r.bottom() - minorLength : r.top();
        const double m1 = opposite ? r.bottom() : r.top() + minorLength;
        // The cap on k ends the loop even when the size is tiny against the range. Values are
        // computed as first + k * size and not by repeated adding, so rounding errors do not pile
        // up.
        for (int k = 0; k < ZLinearScaleValues::kMaxTickLines; ++k) {
            const double v = first + k * size;
            if (!(v <= values.GetMaximum()))
                break;
            const double x = axis.ValueToPosition(v);
            major.append(QLineF(x, y0, x, y1));
            for (int i = 1; i < m; ++i) {
                const double xm = axis.ValueToPosition(v + i * step);
                minor.append(QLineF(xm, m0, xm, m1));
            }
        }
        return;
    }
    if (!axis.GetMajorTicksShown())
        return;
    const double x0 = opposite ? r.left() : r.right() - majorLength;
    const double x1 = opposite ? r.left() + majorLength : r.right();
    const double n0 = opposite ? r.left() : r.right() - minorLength;
    const double n1 = opposite ? r.left() + minorLength : r.right();
    // Every major value up to the top end, the one on the end included
    // (the division count stops one short of a maximum that is a major
    // value), within the 2 pixels the labels allow.
    for (int k = 0; k < ZLinearScaleValues::kMaxTickLines; ++k) {
        const double v = first + k * size;
        const double y = axis.ValueToPosition(v);
        if (!(y > r.top() - 2))
            break;
        major.append(QLineF(x0, y, x1, y));
        for (int i = 1; i < m; ++i) {
            const double ym = axis.ValueToPosition(v + i * step);
            minor.append(QLineF(n0, ym, n1, ym));
        }
    }
}

// First gathers a candidate for each major line within the axis, with the stretch its text covers,
// and then picks those that can stand side by side.
QList<ZAxisTickLayout::Label> ZAxisTickLayout::LayoutLabels(ZLinearAxis& axis, const QList<QLineF>& major)
{
    QList<Label> labels;
    if (!axis.GetShowScaleValues())
        return labels;
    const QRectF r = axis.GetAxisRect();
    const QFontMetricsF metrics(axis.GetFont());
    // The wider of the two end texts sets the width of all boxes, without measuring each label for
    // it.
    const double width = std::max(metrics.boundingRect(axis.LabelText(axis.GetMaximum(), false)).width(),
                                  metrics.boundingRect(axis.LabelText(axis.GetMinimum(), false)).width());
    const double height = metrics.height();
    const double offset = LabelOffset(axis);
    const bool opposite = axis.GetOppositeSide();
    const double first = axis.GetScaleValues().GetFirstMajorDivisionValue();
    const double size = axis.GetScaleValues().GetMajorDivisionSize();

    // Every label a major line within the axis could carry, in the order of
    // its values, with the stretch its text takes along the axis (a vertical
    // axis's runs upwards).
    struct Candidate
    {
        Label label;
        double from = 0.0;
        double to = 0.0;
    };
    std::vector<Candidate> candidates;
    for (int k = 0; k < major.size(); ++k) {
        const double v = first + k * size;
        Candidate candidate;
        Label& label = candidate.label;
        if (axis.IsHorizontal()) {
            const double x = major[k].x1();
            // Lines up to 2 pixels outside the axis keep their label, so rounding cannot cost an
            // end its text.
            if (!(x > r.left() - 2 && x < r.right() + 2))
                continue;
            // The flag is true for the first label kept, which need not be k = 0, since lines left
            // of the axis are skipped.
            label.text = axis.LabelText(v, candidates.empty());
            const double y0 = opposite ? r.bottom() : r.top();
            const double top = opposite ? y0 - offset - height : y0 + offset;
            label.box = QRectF(x - width / 2, top, width, height);
            // A label pushed inside hugs the edge it was pushed from, so its
            // text stays as near its tick as it can.
            int across = Qt::AlignHCenter;
            // On an axis from 0 to 200, a box 40 wide at x = 198 would span 178 to 218 and is
            // moved to 157 to 197. The left edge is tested afterwards, so it wins when a box fits
            // neither side.
            if (label.box.right() > r.right() - 3) {
                label.box.moveRight(r.right() - 3);
                across = Qt::AlignRight;
            }
            if (label.box.left() < r.left() + 3) {
                label.box.moveLeft(r.left() + 3);
                across = Qt::AlignLeft;
            }
            label.alignment = across | (opposite ? Qt::AlignBottom : Qt::AlignTop);
            // Crowding is judged by the real text and not by the shared box width. A centred text
            // 20 wide at x = 100 takes 90 to 110, and the spacing of 4 extends that to 114.
            const double textWidth = metrics.horizontalAdvance(label.text);
            candidate.from = across == Qt::AlignLeft    ? label.box.left()
                             : across == Qt::AlignRight ? label.box.right() - textWidth
                                                        : label.box.center().x() - textWidth / 2;
            candidate.to = candidate.from + textWidth + kLabelSpacing;
        } else {
            const double y = major[k].y1();
            if (!(y > r.top() - 2 && y < r.bottom() + 2))
                continue;
            label.text = axis.LabelText(v, false);
            const double x0 = opposite ? r.left() : r.right();
            const double left = opposite ? x0 + offset : x0 - offset - width;
            label.box = QRectF(left, y - height / 2, width, height);
            if (label.box.bottom() > r.bottom() - 3)
                label.box.moveBottom(r.bottom() - 3);
            if (label.box.top() < r.top() + 3)
                label.box.moveTop(r.top() + 3);
            label.alignment = Qt::AlignRight | Qt::AlignVCenter;
            // The signs are turned so that the stretch grows with the value, as on a horizontal
            // axis: a box from y = 80 to 95 becomes -95 to -80.
            candidate.from = -label.box.bottom();
            candidate.to = -label.box.top();
        }
        candidates.push_back(candidate);
    }
    if (candidates.empty())
        return labels;

    // Where labels crowd, inner ones are left out: the labels of both ends
    // stay, so the axis always says where it starts and where it ends. Only
    // when the two ends themselves would cover each other does the first
    // stand alone.
    const auto covers = [](const Candidate& before, const Candidate& after) {
        // Touching is allowed: a label that starts exactly where the one before ends is kept.
        return after.from < before.to;
    };
    const Candidate& last = candidates.back();
    const bool lastFits = candidates.size() > 1 && !covers(candidates.front(), last);
    const Candidate* previous = &candidates.front();
    labels.append(previous->label);
    for (size_t i = 1; i + 1 < candidates.size(); ++i) {
        const Candidate& candidate = candidates[i];
        // An inner label must clear both the last one kept and the end label. With stretches 0-24,
        // 20-44, 40-64, 60-84 and 80-104, the first, third and fifth remain.
        if (covers(*previous, candidate) || (lastFits && covers(candidate, last)))
            continue;
        labels.append(candidate.label);
        previous = &candidate;
    }
    if (lastFits)
        labels.append(last.label);
    return labels;
}

// Adds up the room across the axis. A horizontal axis with text 14 high, a tick of 7 and a gap of
// 3 needs 24; a data selector 20 high adds 3 + 20 + 5 and makes it 52. On a vertical axis the text
// width counts one and a half times.
double ZAxisTickLayout::Thickness(ZLinearAxis& axis)
{
    const QFontMetricsF metrics(axis.GetFont());
    const QRectF high = metrics.boundingRect(axis.LabelText(axis.GetMaximum(), false));
    const QRectF low = metrics.boundingRect(axis.LabelText(axis.GetMinimum(), false));
    const QRectF wider = high.width() >= low.width() ? high : low;
    double tick = 0.0;
    if (axis.GetShowMajorDivisions())
        tick = axis.GetMajorTickLength();
    else if (axis.GetShowMinorDivisions())
        tick = axis.GetMinorTickLength();
    double thickness = 0.0;
    if (axis.GetShowScaleValues())
        thickness = (axis.IsHorizontal() ? wider.height() : wider.width() * 1.5) + tick + axis.GetLabelGap();
    if (const QGraphicsWidget* selector = axis.GetDataSelector()) {
        // Across the axis in the axis's own coordinates: a vertical axis's
        // label is turned.
        const QRectF box = selector->mapRectToParent(selector->boundingRect());
        thickness += 3.0 + (axis.IsHorizontal() ? box.height() : box.width()) + 5.0;
    }
    // With labels hidden and no selector the sum is 0, so this minimum keeps the axis from
    // vanishing.
    return std::max(thickness, 15.0);
}

void ZAxisTickLayout::Paint(ZLinearAxis& axis, QPainter& painter, const QColor& majorColor,
                            const QColor& minorColor, const QColor& valueColor)
{
    QList<QLineF> major;
    QList<QLineF> minor;
    ComputeTickLines(axis, major, minor);
    QList<QRectF> rectangles;
    if (!axis.GetShowScaleValues()) {
        // The empty list replaces the boxes of the last paint, so hovering no longer finds labels
        // that are gone.
        axis.SetLabelRectangles(rectangles);
        return;
    }
    const QList<Label> labels = LayoutLabels(axis, major);
    painter.setPen(valueColor);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const bool rightToLeft = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    for (const Label& label : labels) {
        // Forces left to right, so that numbers keep their order, unless both the layout and the
        // text itself run from right to left.
        const int direction = rightToLeft && label.text.isRightToLeft() ? 0 : Qt::TextForceLeftToRight;
        painter.drawText(label.box, label.alignment | direction, label.text);
        rectangles.append(label.box);
    }
    axis.SetLabelRectangles(rectangles);
    // Smoothing serves the texts; it is switched off again before the lines so that they stay
    // sharp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (axis.GetShowMajorDivisions()) {
        // A cosmetic pen of width 0 draws one pixel wide whatever the painter's scaling.
        QPen pen(majorColor, 0);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.drawLines(major.toVector());
    }
    if (axis.GetShowMinorDivisions()) {
        QPen pen(minorColor, 0);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.drawLines(minor.toVector());
    }
}
