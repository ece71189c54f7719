/*
 * Fits a cell's content into the rectangle its row hands it and aligns it there. layout() first
 * sizes the content at its unadjusted level; setOwnRect() then raises the level step by step and
 * lays the content out again while it is too wide. The new level reaches the content because its
 * font asks this cell's scriptlevel() each time it is computed.
 */
#include "MmlMtdNode.h"

#include "MmlAttributeValues.h"

namespace {

// An alignment attribute of the cell (item 0), else of its row (item at the
// index), else of its table; null when none sets it.
QString alignment(const MmlNode* cell, const QString& name, int index, int* item)
{
    QString value = cell->ownAttribute(name);
    // Only a null string lets the search go on; an empty but non-null value counts as set.
    if (!value.isNull()) {
        *item = 0;
        return value;
    }
    *item = index;
    const MmlNode* row = cell->parent();
    if (!row)
        return QString();
    value = row->ownAttribute(name);
    if (!value.isNull())
        return value;
    const MmlNode* table = row->parent();
    return table ? table->ownAttribute(name) : QString();
}

} // namespace

int MmlMtdNode::scriptlevel(const MmlNode* child) const
{
    const int level = MmlNode::scriptlevel();
    return child && child == firstChild() ? level + m_scriptlevelAdjust : level;
}

void MmlMtdNode::layout()
{
    // The adjustment must go before the content is laid out, or a second layout would start from
    // the shrunken font of the first.
    m_scriptlevelAdjust = 0;
    MmlNode::layout();
}

void MmlMtdNode::setOwnRect(const QRect& rect)
{
    MmlNode::setOwnRect(rect);
    MmlNode* child = firstChild();
    if (!child)
        return;
    // Shrink the content while it is too wide and its font can still get
    // smaller; a font that no longer shrinks (one sized in pixels, or set
    // by an attribute) ends the search.
    int pointSize = child->font().pointSize();
    // From a base of 12 points at level 0 the sizes run 12, 8, 5, 4 and end there at the latest. A
    // font sized in pixels reports a point size of -1, so the loop does not start.
    while (rect.width() < child->ownRect().width() && pointSize > 4) {
        ++m_scriptlevelAdjust;
        child->layout();
        const int smaller = child->font().pointSize();
        if (smaller >= pointSize)
            break;
        pointSize = smaller;
    }

    // Alignment waits for the final size, as each layout() of the child also clears its origin.
    const QRect mr = ownRect();
    const QRect cr = child->ownRect();
    int x = 0;
    switch (columnAlign()) {
    case ColAlignLeft:
        x = 0;
        break;
    case ColAlignCenter:
        x = mr.left() + (mr.width() - cr.width()) / 2;
        break;
    case ColAlignRight:
        x = mr.right() - cr.width();
        break;
    }
    int y = 0;
    switch (rowAlign()) {
    case RowAlignTop:
        y = mr.top() - cr.top();
        break;
    case RowAlignCenter:
    case RowAlignBaseline:
        // A cell with top -20 and height 40 and content with top -8 and height 16 give -12 + 12 =
        // 0.
        y = mr.top() - cr.top() + (mr.height() - cr.height()) / 2;
        break;
    case RowAlignBottom:
        y = mr.bottom() - cr.bottom();
        break;
    case RowAlignAxis:
        y = 0;
        break;
    }
    child->setRelativeOrigin(QPoint(x, y));
}

Mml::ColAlign MmlMtdNode::columnAlign() const
{
    int item = 0;
    const QString value = alignment(this, QStringLiteral("columnalign"), columnIndex(), &item);
    return value.isNull() ? ColAlignCenter : MmlAttributeValues::interpretColAlign(value, item);
}

Mml::RowAlign MmlMtdNode::rowAlign() const
{
    int item = 0;
    const QString value = alignment(this, QStringLiteral("rowalign"), rowIndex(), &item);
    return value.isNull() ? RowAlignAxis : MmlAttributeValues::interpretRowAlign(value, item);
}

int MmlMtdNode::columnIndex() const
{
    int index = 0;
    for (const MmlNode* cell = previousSibling(); cell; cell = cell->previousSibling())
        ++index;
    return index;
}

int MmlMtdNode::rowIndex() const
{
    int index = 0;
    for (const MmlNode* row = parent() ? parent()->previousSibling() : nullptr; row;
         row = row->previousSibling())
        ++index;
    return index;
}
