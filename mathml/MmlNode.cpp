/*
 * Keeps the formula tree and gives its nodes their default fonts, colours, layout and painting.
 * Values flow down the tree: a script level is asked of the parent, and attributes are looked up
 * through enclosing mstyle nodes. Geometry flows up: layout() sizes the children first, places
 * them, then unites their rectangles into the node's own. paint() uses those rectangles and
 * origins, so it must come after layout(), and after stretch() where operators are to grow.
 */
#include "MmlNode.h"

#include "MmlAttributeValues.h"
#include "MmlDocument.h"
#include "MmlElementTable.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace {

// Script levels beyond these change nothing: fonts stop shrinking at 4 and
// growing long before.
constexpr qint64 kLevelLimit = 1000000;
// Negative levels enlarge a font by at most this many steps.
constexpr int kMaxEnlargingSteps = 8;
// Fonts never shrink below this size.
constexpr int kMinFontSize = 4;

int clampLevel(qint64 level)
{
    return int(qBound(-kLevelLimit, level, kLevelLimit));
}

} // namespace

MmlNode::MmlNode(NodeType type, MmlDocument* document, const MmlAttributeMap& attributes)
    : m_attributes(attributes), m_nodeType(type), m_document(document)
{
}

MmlNode::~MmlNode()
{
    // Children are released one by one, so a long row does not recurse
    // along its sibling chain.
    while (m_firstChild) {
        // The next sibling is moved out before the child dies at the end of the pass, so the child
        // takes no chain with it. Recursion is then only as deep as the tree.
        std::unique_ptr<MmlNode> child = std::move(m_firstChild);
        m_firstChild = std::move(child->m_nextSibling);
    }
}

MmlNode* MmlNode::firstSibling() const
{
    if (m_parent)
        return m_parent->firstChild();
    const MmlNode* node = this;
    while (node->m_previousSibling)
        node = node->m_previousSibling;
    return const_cast<MmlNode*>(node);
}

MmlNode* MmlNode::lastSibling() const
{
    if (m_parent)
        return m_parent->lastChild();
    const MmlNode* node = this;
    while (node->m_nextSibling)
        node = node->m_nextSibling.get();
    return const_cast<MmlNode*>(node);
}

void MmlNode::appendChildNode(std::unique_ptr<MmlNode> child)
{
    Q_ASSERT(child && !child->m_parent && !child->m_previousSibling && !child->m_nextSibling);
    // The raw pointer is taken before the move empties child. Ownership goes to the previous last
    // sibling, or to this node for a first child; parent, previous and last links are plain
    // pointers.
    MmlNode* raw = child.get();
    raw->m_parent = this;
    if (m_lastChild) {
        raw->m_previousSibling = m_lastChild;
        m_lastChild->m_nextSibling = std::move(child);
    } else {
        m_firstChild = std::move(child);
    }
    m_lastChild = raw;
}

int MmlNode::depth() const
{
    int depth = 0;
    for (const MmlNode* node = m_parent; node; node = node->m_parent)
        ++depth;
    return depth;
}

QString MmlNode::ownAttribute(const QString& name, const QString& def) const
{
    const auto it = m_attributes.constFind(name);
    return it == m_attributes.constEnd() ? def : *it;
}

QString MmlNode::inheritedAttribute(const QString& name, const QString& def) const
{
    for (const MmlNode* node = this; node; node = node->m_parent) {
        if (node == this || node->m_nodeType == MstyleNode) {
            const auto it = node->m_attributes.constFind(name);
            if (it != node->m_attributes.constEnd())
                return *it;
        }
    }
    return def;
}

QString MmlNode::text() const
{
    QString result;
    // A flag rather than a test for an empty result, so that an empty first text still gets its
    // blank: "" and "a" give " a".
    bool first = true;
    for (const MmlNode* child = firstChild(); child; child = child->nextSibling()) {
        if (child->nodeType() != TextNode)
            continue;
        if (!first)
            result += QLatin1Char(' ');
        result += child->text();
        first = false;
    }
    return result;
}

// Starts from the document's base size, scales it by the script level and then applies the
// attributes in force. The order matters: sizes given in em or ex refer to the scaled font, and
// the rules for mi and mo come last so that they see or override what the attributes did.
QFont MmlNode::font() const
{
    const MmlDocument* doc = document();
    QFont font(doc->fontName(NormalFont));
    font.setItalic(false);

    const bool pixels = doc->pixelSizeMode();
    int size = pixels ? doc->baseFontPixelSize() : doc->baseFontPointSize();
    const int level = scriptlevel();
    if (level > 0) {
        // Once at the floor, further levels change nothing.
        for (int i = 0; i < level && size > kMinFontSize; ++i)
            size = int(size * 0.7071);
    } else if (level < 0) {
        const int steps = qMin(-level, kMaxEnlargingSteps);
        // Enlarging truncates as well: 12 at level -2 goes to 16 and then 22.
        for (int i = 0; i < steps && size < MmlAttributeValues::kMaxFontSize; ++i)
            size = int(size / 0.7071);
    }
    // A single step can jump past a limit, such as 5 to 3, which this brings back to 4.
    size = qBound(kMinFontSize, size, MmlAttributeValues::kMaxFontSize);
    if (pixels)
        font.setPixelSize(size);
    else
        font.setPointSize(size);

    const MmlAttributeMap attributes = fontAttributes();
    if (attributes.isEmpty()) {
        if (nodeType() == MiNode && text().size() == 1)
            font.setItalic(true);
        return font;
    }
    // em and ex of the scaled font, for the sizes the attributes give.
    const MmlDocument::FontMeasures measures = doc->fontMeasures(font);
    const int em = measures.em;
    const int ex = measures.ex;

    const auto variantValue = attributes.constFind(QStringLiteral("mathvariant"));
    if (variantValue != attributes.constEnd()) {
        bool ok = false;
        const int variant = MmlAttributeValues::interpretMathVariant(*variantValue, &ok);
        // The variant is a set of bits. Families are tested in turn, so the last one that matches
        // wins, while bold and italic are added to it.
        if (ok) {
            if (variant & ScriptMV)
                font.setFamily(doc->fontName(ScriptFont));
            if (variant & FrakturMV)
                font.setFamily(doc->fontName(FrakturFont));
            if (variant & SansSerifMV)
                font.setFamily(doc->fontName(SansSerifFont));
            if (variant & MonospaceMV)
                font.setFamily(doc->fontName(MonospaceFont));
            if (variant & DoubleStruckMV)
                font.setFamily(doc->fontName(DoublestruckFont));
            if (variant & BoldMV)
                font.setWeight(QFont::Bold);
            if (variant & ItalicMV)
                font.setItalic(true);
        }
    }

    const auto sizeValue = attributes.constFind(QStringLiteral("mathsize"));
    if (sizeValue != attributes.constEnd())
        font = MmlAttributeValues::interpretMathSize(*sizeValue, font, em, ex);

    // Works on the font as mathvariant and mathsize left it; fontAttributes() has already dropped
    // the older attributes that those two replace.
    font = MmlAttributeValues::interpretDepreciatedFontAttr(attributes, font, em, ex);

    // A one-character identifier is italic by default, but an explicit mathvariant or fontstyle
    // keeps its say.
    if (nodeType() == MiNode && !attributes.contains(QStringLiteral("mathvariant")) &&
        !attributes.contains(QStringLiteral("fontstyle")) && text().size() == 1)
        font.setItalic(true);

    // Operators end upright and of normal weight whatever the attributes ask; family and size are
    // kept.
    if (nodeType() == MoNode) {
        font.setItalic(false);
        font.setWeight(QFont::Normal);
    }
    return font;
}

// An enclosing merror beats any colour attribute, even one set closer to the node. After that,
// mathcolor is searched all the way up before color is tried, so an outer mathcolor wins over a
// nearer color.
QColor MmlNode::color() const
{
    for (const MmlNode* node = this; node; node = node->parent()) {
        if (node->nodeType() == MerrorNode)
            return QColor(Qt::red);
    }
    QString value = inheritedAttribute(QStringLiteral("mathcolor"));
    if (value.isNull())
        value = inheritedAttribute(QStringLiteral("color"));
    return value.isNull() ? QColor() : QColor(value);
}

QColor MmlNode::background() const
{
    QString value = inheritedAttribute(QStringLiteral("mathbackground"));
    if (value.isNull())
        value = inheritedAttribute(QStringLiteral("background"));
    return value.isNull() ? QColor() : QColor(value);
}

int MmlNode::scriptlevel(const MmlNode*) const
{
    // Passing this node lets the parent's override raise the level for just this child, as munder
    // does for its script. The calls climb to the root, where the level starts at 0.
    const int base = m_parent ? m_parent->scriptlevel(this) : 0;
    const auto it = m_attributes.constFind(QStringLiteral("scriptlevel"));
    if (it == m_attributes.constEnd())
        return base;
    const QString& value = *it;
    // A sign makes the value relative, otherwise it is absolute: with a base of 1, "+2" gives 3,
    // "-" gives 0 and "2" gives 2. An unreadable value is reported and leaves the base level.
    if (value.startsWith(QLatin1Char('+')) || value.startsWith(QLatin1Char('-'))) {
        if (value == QLatin1String("+"))
            return clampLevel(qint64(base) + 1);
        if (value == QLatin1String("-"))
            return clampLevel(qint64(base) - 1);
        bool ok = false;
        const qint64 step = value.toLongLong(&ok, 10);
        if (!ok) {
            qWarning(
                "%s",
                QStringLiteral("MmlNode::scriptlevel(): bad value %1").arg(value).toLatin1().constData());
            return base;
        }
        // The step is bounded before the addition, as a value near the 64-bit limit would overflow
        // the sum.
        return clampLevel(qint64(base) + qBound(-kLevelLimit, step, kLevelLimit));
    }
    bool ok = false;
    const qint64 level = value.toLongLong(&ok, 10);
    if (!ok) {
        qWarning("%s",
                 ("MmlNode::scriptlevel(): could not parse value: \"" + value.toLatin1() + '"').constData());
        return base;
    }
    return clampLevel(level);
}

int MmlNode::em() const
{
    return document()->fontMeasures(font()).em;
}

int MmlNode::ex() const
{
    return document()->fontMeasures(font()).ex;
}

// Takes both measures from one font() call, where em() and ex() would each compute the font again.
int MmlNode::interpretSpacing(const QString& value, bool* ok) const
{
    const MmlDocument::FontMeasures measures = document()->fontMeasures(font());
    return MmlAttributeValues::interpretSpacing(value, measures.em, measures.ex, ok);
}

MmlAttributeMap MmlNode::fontAttributes() const
{
    // (name, preferred name) in the order they are looked at.
    static const QString kNames[][2] = {
        {QStringLiteral("mathvariant"), QString()},
        {QStringLiteral("mathsize"), QString()},
        {QStringLiteral("fontsize"), QStringLiteral("mathsize")},
        {QStringLiteral("fontweight"), QStringLiteral("mathvariant")},
        {QStringLiteral("fontstyle"), QStringLiteral("mathvariant")},
        {QStringLiteral("fontfamily"), QStringLiteral("mathvariant")},
    };
    MmlAttributeMap result;
    for (const MmlNode* node = this; node; node = node->parent()) {
        if ((node != this && node->nodeType() != MstyleNode) || node->m_attributes.isEmpty())
            continue;
        for (const auto& pair : kNames) {
            // The nearest value stays, since nodes are visited from the inside out. The newer
            // names come first in the table, so a mathvariant also blocks a fontweight on the same
            // node. The reverse does not hold: an inner fontweight and an outer mathvariant are
            // both returned.
            if (result.contains(pair[0]) || (!pair[1].isNull() && result.contains(pair[1])))
                continue;
            const auto it = node->m_attributes.constFind(pair[0]);
            if (it != node->m_attributes.constEnd())
                result.insert(pair[0], *it);
        }
    }
    return result;
}

QRect MmlNode::parentRect() const
{
    if (m_stretched)
        return m_stretchedRect;
    return m_ownRect.translated(m_relativeOrigin);
}

QRect MmlNode::deviceRect() const
{
    if (!m_parent)
        return m_ownRect.translated(m_relativeOrigin);
    const QRect pdr = m_parent->deviceRect();
    const QRect pmr = m_parent->ownRect();
    const QRect pr = parentRect();
    // A parent 50 wide shown 100 wide at device left 100 has scale 2, so a child 10 from its left
    // edge and 5 wide lands at 120, 10 wide. A parent of zero extent gives scale 0 instead of a
    // division by zero.
    const float scaleW = pmr.width() != 0 ? float(pdr.width()) / float(pmr.width()) : 0.0f;
    const float scaleH = pmr.height() != 0 ? float(pdr.height()) / float(pmr.height()) : 0.0f;
    const auto round = [](float value) { return MmlAttributeValues::clampLength(double(value) + 0.5); };
    return QRect(round(pdr.left() + (pr.left() - pmr.left()) * scaleW),
                 round(pdr.top() + (pr.top() - pmr.top()) * scaleH), round(pr.width() * scaleW),
                 round(pr.height() * scaleH));
}

void MmlNode::setRelativeOrigin(const QPoint& p)
{
    // Taking off the own left edge makes parentRect() begin at p.x: with a left edge of -3 and p.x
    // of 10 the origin becomes 13. The own rectangle must therefore be final before this call.
    m_relativeOrigin = QPoint(p.x() - m_ownRect.left(), p.y());
    m_stretched = false;
}

void MmlNode::stretchTo(const QRect& rect)
{
    // The own rectangle stays as it was; parentRect() returns the stretched one until
    // setRelativeOrigin() or layout() clears the flag.
    m_stretchedRect = rect;
    m_stretched = true;
}

void MmlNode::copyGeometry(const MmlNode& other)
{
    m_ownRect = other.m_ownRect;
    m_stretchedRect = other.m_stretchedRect;
    m_relativeOrigin = other.m_relativeOrigin;
    m_stretched = other.m_stretched;
}

void MmlNode::layout()
{
    // Old stretching is cleared first, as parentRect() would go on returning the old rectangle.
    // The children come before layoutSymbol(), which reads their sizes, and updateOwnRect() comes
    // last because it reads their places.
    m_stretchedRect = QRect(0, 0, 0, 0);
    m_stretched = false;
    m_relativeOrigin = QPoint(0, 0);
    for (MmlNode* child = firstChild(); child; child = child->nextSibling())
        child->layout();
    layoutSymbol();
    updateOwnRect();
    if (!m_parent)
        m_relativeOrigin = QPoint(0, 0);
}

void MmlNode::stretch()
{
    for (MmlNode* child = firstChild(); child; child = child->nextSibling())
        child->stretch();
}

void MmlNode::updateOwnRect()
{
    // The default symbolRect() is a null rectangle, which QRect leaves out of a union, so the
    // result need not contain the origin.
    QRect rect = symbolRect();
    for (const MmlNode* child = firstChild(); child; child = child->nextSibling())
        rect |= child->parentRect();
    m_ownRect = rect;
}

void MmlNode::layoutSymbol()
{
    const MmlNode* previous = nullptr;
    for (MmlNode* child = firstChild(); child; child = child->nextSibling()) {
        // right() is the last pixel covered, so 2 is added to leave one free: after a child over 0
        // to 9 the next starts at 11.
        const int x = previous ? previous->parentRect().right() + 2 : 0;
        child->setRelativeOrigin(QPoint(x, 0));
        previous = child;
    }
}

QRect MmlNode::symbolRect() const
{
    return QRect(0, 0, 0, 0);
}

void MmlNode::paint(QPainter* painter)
{
    // Leaving here skips the children too. It also keeps the divisors of the text scaling below at
    // 1 or more.
    if (!m_ownRect.isValid())
        return;
    painter->save();

    QTransform transform;
    transform.translate(m_relativeOrigin.x(), m_relativeOrigin.y());
    // Text is the only kind drawn scaled, by the ratio of its device size to its own size; the
    // other nodes are just moved. The scale is added after the translation, so it does not
    // multiply the origin.
    if (m_nodeType == TextNode) {
        const QRect device = deviceRect();
        transform.scale(double(device.width()) / m_ownRect.width(),
                        double(device.height()) / m_ownRect.height());
    }
    painter->setWorldTransform(transform, true);

    const QColor foreground = color();
    const QColor backdrop = background();
    if (backdrop.isValid())
        painter->fillRect(m_ownRect, backdrop);
    // With no valid colour the pen stays as the parent set it.
    if (foreground.isValid()) {
        QPen pen = painter->pen();
        pen.setColor(foreground);
        painter->setPen(pen);
    }

    // The background lies under the children and the node's own symbol over them. Each child
    // restores the painter, so paintSymbol() gets this node's pen and coordinates back.
    for (MmlNode* child = firstChild(); child; child = child->nextSibling())
        child->paint(painter);
    paintSymbol(painter);
    painter->restore();
}

void MmlNode::paintSymbol(QPainter* painter) const
{
    if (!MmlDocument::drawFrames() || !m_ownRect.isValid())
        return;
    painter->save();
    painter->setBrush(Qt::NoBrush);
    QPen pen = painter->pen();
    pen.setColor(Qt::red);
    painter->setPen(pen);
    painter->drawRect(m_ownRect);
    pen.setStyle(Qt::DotLine);
    painter->setPen(pen);
    // The dotted line marks the axis, y = 0 in the node's own coordinates.
    painter->drawLine(m_ownRect.left(), 0, m_ownRect.right(), 0);
    painter->restore();
}

QString MmlNode::rectToString(const QRect& rect)
{
    return QStringLiteral("[(%1, %2), %3x%4]")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

QString MmlNode::toDebugString() const
{
    // arg() fills the lowest-numbered marker left, so the gap at %6 does no harm, but the values
    // must follow in marker order.
    return QStringLiteral("%1 %2 mr=%3 pr=%4 dr=%5 ro=(%7, %8) str=%9")
        .arg(MmlElementTable::typeName(nodeType()))
        .arg(quintptr(this), 0, 16)
        .arg(rectToString(ownRect()))
        .arg(rectToString(parentRect()))
        .arg(rectToString(deviceRect()))
        .arg(relativeOrigin().x())
        .arg(relativeOrigin().y())
        .arg(int(isStretched()));
}
