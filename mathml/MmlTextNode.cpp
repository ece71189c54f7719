/*
 * Keeps trimmed character data and measures and draws it in the parent's style. Font, colours and
 * script level are asked of the parent on each call, so a change there needs no update here.
 * symbolRect and paintSymbol shift the text by the same strike-out position; changing one alone
 * would move the ink out of its measured rect.
 */
#include "MmlTextNode.h"

#include "MmlDocument.h"

#include <QPainter>

namespace {

bool isTrimmedSpace(QChar c)
{
    // isSpace is true for these two as well, so they have to be excepted by code.
    return c.isSpace() && c != QChar(0x00A0) && c != QChar(0x2009);
}

} // namespace

MmlTextNode::MmlTextNode(const QString& text, MmlDocument* document)
    : MmlNode(TextNode, document, MmlAttributeMap()), m_text(normalise(text))
{
}

QString MmlTextNode::normalise(const QString& text)
{
    int begin = 0;
    int end = text.size();
    while (begin < end && isTrimmedSpace(text[begin]))
        ++begin;
    while (end > begin && isTrimmedSpace(text[end - 1]))
        --end;
    QString result = text.mid(begin, end - begin);
    // Compared after trimming, so an invisible operator with blanks around it is emptied too,
    // while one beside other characters stays.
    if (result == QChar(0x2062) || result == QChar(0x2063) || result == QChar(0x2061))
        return QStringLiteral("");
    return result;
}

QFont MmlTextNode::font() const
{
    return parent() ? parent()->font() : MmlNode::font();
}

QColor MmlTextNode::color() const
{
    return parent() ? parent()->color() : QColor();
}

QColor MmlTextNode::background() const
{
    return parent() ? parent()->background() : QColor();
}

int MmlTextNode::scriptlevel(const MmlNode*) const
{
    // Passing this node lets the parent raise the level for one particular child, as
    // MmlSubsupBaseNode does for its script.
    return parent() ? parent()->scriptlevel(this) : 0;
}

QString MmlTextNode::toDebugString() const
{
    return MmlNode::toDebugString() + QStringLiteral(", text=\"") + m_text + QLatin1Char('"');
}

QRect MmlTextNode::symbolRect() const
{
    const QFontMetrics metrics = document()->fontMetrics(font());
    // The metrics measure from the baseline: a top of -12 with a strike-out position of 5 becomes
    // -7.
    return metrics.tightBoundingRect(m_text).translated(0, metrics.strikeOutPos());
}

void MmlTextNode::paintSymbol(QPainter* painter) const
{
    MmlNode::paintSymbol(painter);
    const QFont textFont = font();
    painter->save();
    painter->setFont(textFont);
    // Set inside save and restore, so the direction does not carry over to what is painted next.
    if (m_leftToRight)
        painter->setLayoutDirection(Qt::LeftToRight);
    painter->drawText(QPoint(0, document()->fontMetrics(textFont).strikeOutPos()), m_text);
    painter->restore();
}
