/*
 * Lays out a table by measuring its cells, turning the measures and the width attributes into
 * final column widths, and stacking the rows around y = 0. layoutSymbol() stores the widths and
 * content size that symbolRect() and paintSymbol() read, so it has to run before them. Spacing and
 * line styles are not stored but read from the attributes at each use.
 */
#include "MmlMtableNode.h"

#include "MmlAttributeValues.h"
#include "MmlMtrNode.h"

#include <QPainter>

#include <climits>

using namespace MmlAttributeValues;

namespace {

int sum(const QVector<int>& values)
{
    // Added in 64 bits and clamped at the end, so many wide columns cannot overflow an int.
    qint64 total = 0;
    for (int value : values)
        total += value;
    return clampLength(double(total));
}

// How an item of columnwidth sizes its column.
enum class ColumnKind
{
    Auto, // "auto", and anything unreadable
    Fit,
    Fixed,
    Relative // a positive percentage
};

// A percentage item that reads as a positive number; 0% counts as auto (it
// would divide by zero), negative and NaN ones as unreadable.
bool readPercentage(const QString& item, float& factor)
{
    if (!item.endsWith(QLatin1Char('%')))
        return false;
    const QString number = item.left(item.size() - 1);
    bool ok = false;
    const float value = number.toFloat(&ok);
    if (number.isEmpty() || !ok || !(value >= 0.0f)) {
        qWarning("MmlMtableNode::layoutSymbol(): could not parse value %s%%", number.toLatin1().constData());
        return false;
    }
    if (value == 0.0f)
        return false;
    factor = value / 100.0f;
    return true;
}

} // namespace

// Rows may differ in length: cells 10 and 30 wide above cells 20, 5 and 8 give columns of 20, 30
// and 8. Clearing first lets a new layout start afresh.
void MmlMtableNode::CellSizes::init(const MmlNode* table)
{
    cols.clear();
    rows.clear();
    for (const MmlNode* row = table->firstChild(); row; row = row->nextSibling()) {
        rows.append(row->ownRect().height());
        int i = 0;
        for (const MmlNode* cell = row->firstChild(); cell; cell = cell->nextSibling(), ++i) {
            if (i >= cols.size())
                cols.append(0);
            cols[i] = qMax(cols[i], cell->ownRect().width());
        }
    }
}

int MmlMtableNode::CellSizes::colWidthSum() const
{
    return sum(cols);
}

int MmlMtableNode::CellSizes::rowHeightSum() const
{
    return sum(rows);
}

int MmlMtableNode::columnSpacing() const
{
    const QString value = ownAttribute(QStringLiteral("columnspacing"));
    bool ok = false;
    // A missing value leaves ok false, so it takes the same default as an unreadable one.
    const int spacing = value.isNull() ? 0 : interpretSpacing(value, &ok);
    return ok ? spacing : int(0.8 * em());
}

int MmlMtableNode::rowSpacing() const
{
    const QString value = ownAttribute(QStringLiteral("rowspacing"));
    bool ok = false;
    const int spacing = value.isNull() ? 0 : interpretSpacing(value, &ok);
    return ok ? spacing : ex();
}

int MmlMtableNode::frameSpacingHorizontal() const
{
    // Without a frame, framespacing is ignored and a small margin remains.
    if (frameStyle() == FrameNone)
        return int(0.2 * em());
    bool ok = false;
    const Mml::FrameSpacing spacing = interpretFrameSpacing(
        ownAttribute(QStringLiteral("framespacing"), QStringLiteral("0.4em 0.5ex")), em(), ex(), &ok);
    return ok ? spacing.first : int(0.4 * em());
}

int MmlMtableNode::frameSpacingVertical() const
{
    if (frameStyle() == FrameNone)
        return int(0.2 * em());
    bool ok = false;
    const Mml::FrameSpacing spacing = interpretFrameSpacing(
        ownAttribute(QStringLiteral("framespacing"), QStringLiteral("0.4em 0.5ex")), em(), ex(), &ok);
    return ok ? spacing.second : int(0.5 * ex());
}

Mml::FrameType MmlMtableNode::frameStyle() const
{
    return interpretFrameType(ownAttribute(QStringLiteral("frame"), QStringLiteral("none")), 0);
}

Mml::FrameType MmlMtableNode::columnLines(int index) const
{
    return interpretFrameType(ownAttribute(QStringLiteral("columnlines"), QStringLiteral("none")), index);
}

Mml::FrameType MmlMtableNode::rowLines(int index) const
{
    return interpretFrameType(ownAttribute(QStringLiteral("rowlines"), QStringLiteral("none")), index);
}

// Gives one width per column in two passes, because relative and auto columns depend on a total
// that is known only after all items have been read. Fixed columns take their length, fit columns
// keep their measured width, relative ones take a share of the total, and auto ones are scaled.
QVector<int> MmlMtableNode::computeColumnWidths(int columnSpacing, int frameHorizontal) const
{
    QVector<int> widths = m_cellSizes.cols;
    const int columns = widths.size();
    qint64 total = m_cellSizes.colWidthSum();

    bool widthSetByUser = false;
    const QString width = ownAttribute(QStringLiteral("width"), QStringLiteral("auto"));
    if (width != QLatin1String("auto")) {
        bool ok = false;
        const int value = interpretSpacing(width, &ok);
        if (ok) {
            // The width attribute covers gaps and frame too: 200 with three columns, gaps of 10
            // and a frame space of 5 leaves 170 for the columns.
            total = qint64(value) - qint64(columnSpacing) * (columns - 1) - 2 * qint64(frameHorizontal);
            widthSetByUser = true;
        }
    }

    // First pass: sort the columns by kind, sum each kind.
    const QString columnWidth = ownAttribute(QStringLiteral("columnwidth"), QStringLiteral("auto"));
    QVector<ColumnKind> kinds(columns, ColumnKind::Auto);
    qint64 autoSum = 0;
    qint64 fixedSum = 0;
    qint64 relativeSum = 0;
    double fractionSum = 0;
    for (int i = 0; i < columns; ++i) {
        const QString item = listAttributeItem(columnWidth, i);
        if (item == QLatin1String("auto") || item == QLatin1String("fit")) {
            kinds[i] = item == QLatin1String("fit") ? ColumnKind::Fit : ColumnKind::Auto;
            autoSum += widths[i];
            continue;
        }
        bool ok = false;
        const int fixed = interpretSpacing(item, &ok);
        if (ok) {
            kinds[i] = ColumnKind::Fixed;
            // The given length replaces the measured width even when the cells are wider.
            widths[i] = fixed;
            fixedSum += fixed;
            continue;
        }
        float factor = 0.0f;
        if (readPercentage(item, factor)) {
            kinds[i] = ColumnKind::Relative;
            relativeSum += widths[i];
            fractionSum += factor;
            // The total must be large enough for the share to hold the column's cells: 30 pixels
            // at 25% need 120. A width set by the user is not enlarged.
            if (!widthSetByUser)
                total = qMax<qint64>(total, qint64(clampLength(widths[i] / double(factor) + 0.5)));
            continue;
        }
        autoSum += widths[i];
    }

    // What is left for the auto columns: a total of 200 with 25% relative and 50 fixed leaves 100.
    qint64 required = total - qint64(clampLength(fractionSum * double(total) + 0.5)) - fixedSum;
    if (!widthSetByUser && required < autoSum) {
        // Solves for the total at which the auto columns just fit: 50 fixed, 100 auto and 25%
        // relative give 150 / 0.75 = 200. With shares of 100% or more that division has no usable
        // result, so the widths are simply added up.
        if (fractionSum < 1)
            total = clampLength(double(fixedSum + autoSum) / (1 - fractionSum) + 0.5);
        else
            total = fixedSum + autoSum + relativeSum;
        required = autoSum;
    }
    // With 50 left for auto columns measuring 100, each shrinks to half. The test avoids dividing
    // by zero when there are none or all are empty.
    const float scale = autoSum > 0 ? float(double(required) / double(autoSum)) : 1.0f;

    // Second pass: size the relative and auto columns.
    for (int i = 0; i < columns; ++i) {
        if (kinds[i] == ColumnKind::Relative)
            widths[i] =
                interpretPercentSpacing(listAttributeItem(columnWidth, i), clampLength(double(total)));
        else if (kinds[i] == ColumnKind::Auto)
            widths[i] = clampLength(double(scale) * widths[i] + 0.5);
        // A narrow user width can make the remainder, and so the scale, negative; such columns end
        // at 0.
        widths[i] = qMax(widths[i], 0);
    }
    return widths;
}

void MmlMtableNode::layoutSymbol()
{
    // The column widths are computed from these measures, so they must be taken first.
    m_cellSizes.init(this);
    const int columnSpace = columnSpacing();
    const int rowSpace = rowSpacing();
    m_columnWidths = computeColumnWidths(columnSpace, frameSpacingHorizontal());
    const QVector<int>& widths = m_columnWidths;

    // There is one gap fewer than columns; qMax keeps an empty table from counting -1 gaps.
    m_contentWidth = clampLength(double(sum(widths)) + double(columnSpace) * qMax(widths.size() - 1, 0));
    m_contentHeight = clampLength(double(m_cellSizes.rowHeightSum()) +
                                  double(rowSpace) * qMax(m_cellSizes.numRows() - 1, 0));

    qint64 y = -(m_contentHeight / 2);
    for (MmlNode* row = firstChild(); row; row = row->nextSibling()) {
        // The cast is unchecked: each child of a table must be an MmlMtrNode.
        static_cast<MmlMtrNode*>(row)->layoutCells(widths, columnSpace);
        const QRect r = row->ownRect();
        // Puts the row's top edge at y: with y at -30 and a top of -12, the origin goes to -18.
        row->setRelativeOrigin(QPoint(0, clampLength(double(y - r.top()))));
        y += qint64(r.height()) + rowSpace;
        // Holds y far inside the int range, however tall the rows are.
        y = qBound<qint64>(-INT_MAX / 2, y, INT_MAX / 2);
    }
}

QRect MmlMtableNode::symbolRect() const
{
    const int horizontal = frameSpacingHorizontal();
    const int vertical = frameSpacingVertical();
    // Content starts at x = 0 and is centred on y = 0: 100 by 40 with margins 5 and 3 gives a box
    // at (-5, -23), 110 by 46.
    return QRect(-horizontal, -(m_contentHeight / 2) - vertical,
                 clampLength(double(m_contentWidth) + 2.0 * horizontal),
                 clampLength(double(m_contentHeight) + 2.0 * vertical));
}

void MmlMtableNode::paintSymbol(QPainter* painter) const
{
    const FrameType frame = frameStyle();
    if (frame != FrameNone) {
        painter->save();
        QPen pen = painter->pen();
        pen.setStyle(frame == FrameDashed ? Qt::DashLine : Qt::SolidLine);
        painter->setPen(pen);
        painter->drawRect(ownRect());
        painter->restore();
    }

    painter->save();
    const int columnSpace = columnSpacing();
    const int rowSpace = rowSpacing();
    const int halfHeight = m_contentHeight / 2;
    // Sets the pen style for each line, since the pen keeps the style of the line drawn before.
    const auto rule = [&](FrameType style, const QLine& line) {
        if (style == FrameNone)
            return;
        QPen pen = painter->pen();
        pen.setStyle(style == FrameDashed ? Qt::DashLine : Qt::SolidLine);
        painter->setPen(pen);
        painter->drawLine(line);
    };
    qint64 offset = 0;
    // Stops before the last column, so lines fall only between columns.
    for (int i = 0; i + 1 < m_columnWidths.size(); ++i) {
        offset += m_columnWidths[i] + (i > 0 ? columnSpace : 0);
        // The offset is the column's right edge and the line runs in the middle of the gap: widths
        // 20 and 30 with gaps of 10 put lines at 25 and 65 when a third column follows.
        const int x = clampLength(double(offset) + columnSpace / 2);
        rule(columnLines(i), QLine(x, -halfHeight, x, halfHeight));
    }
    offset = 0;
    for (int i = 0; i + 1 < m_cellSizes.numRows(); ++i) {
        offset += m_cellSizes.rows[i] + (i > 0 ? rowSpace : 0);
        // Offsets count from the content's top, which lies half the height above y = 0.
        const int y = clampLength(double(offset) + rowSpace / 2 - halfHeight);
        rule(rowLines(i), QLine(0, y, m_contentWidth, y));
    }
    painter->restore();
}
