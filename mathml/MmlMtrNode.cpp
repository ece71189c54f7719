/*
 * Lines up a row's cells from left to right; a cell without a column width gets width 0, and the
 * row's own rectangle is retaken last.
 */
#include "MmlMtrNode.h"

void MmlMtrNode::layoutCells(const QVector<int>& widths, int spacing)
{
    const QRect r = ownRect();
    qint64 x = 0;
    int i = 0;
    for (MmlNode* cell = firstChild(); cell; cell = cell->nextSibling(), ++i) {
        const int width = i < widths.size() ? widths[i] : 0;
        cell->setOwnRect(QRect(0, r.top(), width, r.height()));
        cell->setRelativeOrigin(QPoint(int(x), 0));
        // Summed in 64 bits and bounded, so that the cast to int above cannot overflow.
        x = qBound<qint64>(-INT_MAX / 2, x + width + spacing, INT_MAX / 2);
    }
    updateOwnRect();
}
