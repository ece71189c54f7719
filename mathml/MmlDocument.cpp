/*
 * Turns MathML text into a tree of nodes and lays out, paints, logs, writes and copies that tree.
 * Text passes a light depth scan, then Qt's DOM reader, then a recursive builder that maps each
 * DOM node to a type, checks attributes and children against the element table and links the new
 * nodes; only a complete tree becomes the root, and it is laid out at once. Parsing, table
 * wrapping and copying share one factory for nodes. Font names and sizes feed the layout but do
 * not trigger it, so a caller who changes them must lay out again before measuring or painting.
 */
#include "MmlDocument.h"

#include "MmlElementTable.h"
#include "MmlEntityTable.h"
#include "MmlMalignMarkNode.h"
#include "MmlMerrorNode.h"
#include "MmlMfencedNode.h"
#include "MmlMfracNode.h"
#include "MmlMiNode.h"
#include "MmlMnNode.h"
#include "MmlMoNode.h"
#include "MmlMoverNode.h"
#include "MmlMpaddedNode.h"
#include "MmlMphantomNode.h"
#include "MmlMrootNode.h"
#include "MmlMrowNode.h"
#include "MmlMspaceNode.h"
#include "MmlMsqrtNode.h"
#include "MmlMstyleNode.h"
#include "MmlMsubNode.h"
#include "MmlMsubsupNode.h"
#include "MmlMsupNode.h"
#include "MmlMtableNode.h"
#include "MmlMtdNode.h"
#include "MmlMtextNode.h"
#include "MmlMtrNode.h"
#include "MmlMunderNode.h"
#include "MmlMunderoverNode.h"
#include "MmlTextNode.h"
#include "MmlUnknownNode.h"
#include "MmlWriter.h"

#include <QDomDocument>
#include <QPainter>
#include <QVector>

// Compared as plain text with the value of an xmlns declaration, so a binding that differs in a
// single character does not count as MathML.
const char* const MmlDocument::kMathMLNamespace = "http://www.w3.org/1998/Math/MathML";

namespace {

// Indexed by FontRole, so the order of the families must follow the order of the roles.
const char* const kFontDefaults[Mml::FontRoleCount] = {
    "Century Schoolbook L", "Fraktur", "Luxi Sans", "Urw Chancery L", "Luxi Mono", "Doublestruck",
};

bool g_drawFrames = false;

// Metrics kept per document before the cache starts afresh.
constexpr int kMaxCachedFonts = 256;

// Shared by the scan before parsing and by the builders, so a formula refused at either stage
// gives the same message.
QString depthMessage()
{
    return QStringLiteral("formula nested deeper than %1 levels").arg(MmlDocument::kMaxDepth);
}

// Whether the elements of the text nest deeper than the limit, found by a
// light scan that skips comments, CDATA sections, processing instructions,
// declarations and quoted attribute values. Malformed text is left to the
// XML reader, which reports it; the scan only keeps that reader (whose tree
// is recursive) from ever seeing an absurd depth.
bool nestsDeeperThan(const QString& text, int limit)
{
    const QChar* const begin = text.constData();
    const int size = text.size();
    // Gives the index just after the next end mark, or the text size when there is none, so an
    // unterminated section ends the scan.
    const auto skipPast = [&](int from, const QLatin1String& end) {
        const int at = text.indexOf(end, from);
        return at < 0 ? size : at + end.size();
    };
    int depth = 0;
    int i = 0;
    while (i < size) {
        if (begin[i] != QLatin1Char('<')) {
            ++i;
            continue;
        }
        const QStringRef rest = text.midRef(i);
        if (rest.startsWith(QLatin1String("<!--"))) {
            // The search starts behind the four characters of the opener, so the dashes of "<!--"
            // cannot serve as part of the end mark. This test and the CDATA test must stay ahead
            // of the one for "<!", which matches both openers too.
            i = skipPast(i + 4, QLatin1String("-->"));
        } else if (rest.startsWith(QLatin1String("<![CDATA["))) {
            i = skipPast(i + 9, QLatin1String("]]>"));
        } else if (rest.startsWith(QLatin1String("<?"))) {
            i = skipPast(i + 2, QLatin1String("?>"));
        } else if (rest.startsWith(QLatin1String("<!"))) {
            // A declaration, with its internal subset in brackets.
            int brackets = 0;
            QChar quote;
            // A '>' ends the declaration only outside quotes and brackets. In <!DOCTYPE math
            // [<!ENTITY a "x>y">]> the first '>' is quoted, the second is met with brackets at 1,
            // and only the last, after ']' has brought brackets back to 0, ends it.
            for (++i; i < size; ++i) {
                const QChar c = begin[i];
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                    quote = c;
                } else if (c == QLatin1Char('[')) {
                    ++brackets;
                } else if (c == QLatin1Char(']')) {
                    --brackets;
                } else if (c == QLatin1Char('>') && brackets <= 0) {
                    ++i;
                    break;
                }
            }
        } else {
            const bool closing = rest.startsWith(QLatin1String("</"));
            QChar quote;
            // Ends up as the character just before the closing '>', which tells <mi/> from <mi>.
            // In <mi a="x/"> it is the quote, so a slash inside a value does not make the tag
            // self-closing.
            QChar previous;
            for (++i; i < size; ++i) {
                const QChar c = begin[i];
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                    quote = c;
                } else if (c == QLatin1Char('>')) {
                    break;
                }
                previous = c;
            }
            ++i;
            // The increment stands behind the && so that a self-closing tag leaves the depth
            // alone. With a limit of 1, <a><b/></a> reaches depth 1 and passes, while <a><b>
            // reaches 2 and stops the scan at once.
            if (closing) {
                --depth;
            } else if (previous != QLatin1Char('/') && ++depth > limit) {
                return true;
            }
        }
    }
    return false;
}

// Checks nothing: makeNode tests the attributes beforehand, the table wrappers pass an empty map,
// and copyTree passes those of an existing node. The text matters to TextNode alone. A new node
// type needs a case here, or it falls through to null.
std::unique_ptr<MmlNode> createNode(Mml::NodeType type, MmlDocument* document,
                                    const MmlAttributeMap& attributes, const QString& text)
{
    switch (type) {
    case Mml::MiNode:
        return std::make_unique<MmlMiNode>(document, attributes);
    case Mml::MnNode:
        return std::make_unique<MmlMnNode>(document, attributes);
    case Mml::MfracNode:
        return std::make_unique<MmlMfracNode>(document, attributes);
    case Mml::MrowNode:
        return std::make_unique<MmlMrowNode>(document, attributes);
    case Mml::MsqrtNode:
        return std::make_unique<MmlMsqrtNode>(document, attributes);
    case Mml::MrootNode:
        return std::make_unique<MmlMrootNode>(document, attributes);
    case Mml::MsupNode:
        return std::make_unique<MmlMsupNode>(document, attributes);
    case Mml::MsubNode:
        return std::make_unique<MmlMsubNode>(document, attributes);
    case Mml::MsubsupNode:
        return std::make_unique<MmlMsubsupNode>(document, attributes);
    case Mml::MoNode:
        return std::make_unique<MmlMoNode>(document, attributes);
    case Mml::MstyleNode:
        return std::make_unique<MmlMstyleNode>(document, attributes);
    case Mml::TextNode:
        return std::make_unique<MmlTextNode>(text, document);
    case Mml::MphantomNode:
        return std::make_unique<MmlMphantomNode>(document, attributes);
    case Mml::MfencedNode:
        return std::make_unique<MmlMfencedNode>(document, attributes);
    case Mml::MtableNode:
        return std::make_unique<MmlMtableNode>(document, attributes);
    case Mml::MtrNode:
        return std::make_unique<MmlMtrNode>(document, attributes);
    case Mml::MtdNode:
        return std::make_unique<MmlMtdNode>(document, attributes);
    case Mml::MoverNode:
        return std::make_unique<MmlMoverNode>(document, attributes);
    case Mml::MunderNode:
        return std::make_unique<MmlMunderNode>(document, attributes);
    case Mml::MunderoverNode:
        return std::make_unique<MmlMunderoverNode>(document, attributes);
    case Mml::MerrorNode:
        return std::make_unique<MmlMerrorNode>(document, attributes);
    case Mml::MtextNode:
        return std::make_unique<MmlMtextNode>(document, attributes);
    case Mml::MpaddedNode:
        return std::make_unique<MmlMpaddedNode>(document, attributes);
    case Mml::MspaceNode:
        return std::make_unique<MmlMspaceNode>(document, attributes);
    case Mml::MalignMarkNode:
        // Attributes given for this type are dropped, so its node starts with an empty map.
        return std::make_unique<MmlMalignMarkNode>(document, MmlAttributeMap());
    case Mml::UnknownNode:
        return std::make_unique<MmlUnknownNode>(document, attributes);
    case Mml::NoNode:
        break;
    }
    return nullptr;
}

// The node type of an element read by its local name, when its prefix is
// bound to the MathML namespace on it or an enclosing element.
Mml::NodeType prefixedType(const QDomElement& element, const QString& tag, int colon)
{
    // For the tag "m:mi" the colon is at 1, so the declaration looked for is "xmlns:m" and the
    // local name read below is "mi".
    const QString declaration = QStringLiteral("xmlns:") + tag.left(colon);
    // Walks from the element outwards and stops at the document, which is not an element. The
    // nearest declaration of the prefix decides, so an inner rebinding to another namespace hides
    // an outer one to MathML.
    for (QDomNode node = element; node.isElement(); node = node.parentNode()) {
        const QDomElement scope = node.toElement();
        if (scope.hasAttribute(declaration)) {
            if (scope.attribute(declaration) != QLatin1String(MmlDocument::kMathMLNamespace))
                return Mml::UnknownNode;
            const MmlElementSpec* spec = MmlElementTable::findTag(tag.mid(colon + 1));
            return spec ? spec->type : Mml::UnknownNode;
        }
    }
    return Mml::UnknownNode;
}

} // namespace

MmlDocument::MmlDocument()
{
    for (int role = 0; role < FontRoleCount; ++role)
        m_fontNames[role] = QLatin1String(kFontDefaults[role]);
}

// The names, sizes and mode are set before the tree is laid out, because the layout depends on
// them. The metrics cache is not copied and fills again on demand. If copyTree refuses the tree
// there is no root, and layout returns at once.
MmlDocument::MmlDocument(const MmlDocument& other)
    : m_baseFontPointSize(other.m_baseFontPointSize), m_baseFontPixelSize(other.m_baseFontPixelSize),
      m_pixelSizeMode(other.m_pixelSizeMode)
{
    for (int role = 0; role < FontRoleCount; ++role)
        m_fontNames[role] = other.m_fontNames[role];
    copyTree(other);
    layout();
}

// Defined here because the header only declares MmlNode, and deleting the root through its
// unique_ptr needs the complete type.
MmlDocument::~MmlDocument() = default;

// Pointers obtained from rootNode are invalid afterwards. Font settings and cached metrics stay.
void MmlDocument::clear()
{
    m_root.reset();
}

QString MmlDocument::fontName(FontRole role) const
{
    if (role < 0 || role >= FontRoleCount)
        return QString();
    return m_fontNames[role];
}

// Only stores the name; a tree that is already laid out keeps its geometry until layout is called.
void MmlDocument::setFontName(FontRole role, const QString& family)
{
    if (role < 0 || role >= FontRoleCount)
        return;
    m_fontNames[role] = family;
}

MmlDocument::FontMeasures MmlDocument::fontMeasures(const QFont& font) const
{
    const auto it = m_metrics.constFind(font);
    if (it != m_metrics.constEnd())
        return *it;
    // The whole cache is dropped when 256 fonts are held, with no order of use to maintain.
    // Results are returned by value, so measures handed out earlier survive this.
    if (m_metrics.size() >= kMaxCachedFonts)
        m_metrics.clear();
    const QFontMetrics metrics(font);
    // These are the rectangles of the drawn glyphs, not their advance widths.
    const FontMeasures measures{metrics, metrics.boundingRect(QLatin1Char('m')).width(),
                                metrics.boundingRect(QLatin1Char('x')).height()};
    // Uses insert and not operator[], which would need a default constructor that QFontMetrics
    // does not have.
    m_metrics.insert(font, measures);
    return measures;
}

bool MmlDocument::setContent(const QString& text, QString* errorMsg, int* errorLine, int* errorColumn)
{
    // The old tree goes before anything is checked, so a failure never leaves the previous formula
    // in place. An empty text then returns without touching the outputs.
    clear();
    if (text.isEmpty())
        return true;

    const auto fail = [&](const QString& message) {
        if (errorMsg)
            *errorMsg = message;
        if (errorLine)
            *errorLine = -1;
        if (errorColumn)
            *errorColumn = -1;
        return false;
    };
    if (nestsDeeperThan(text, kMaxDepth))
        return fail(depthMessage());

    const QString prefix = QStringLiteral("<?xml version=\"2.0\"?>\n") + entityDoctype();
    const int prefixLines = prefix.count(QLatin1Char('\n'));
    QDomDocument dom;
    QString message;
    int line = 0;
    int column = 0;
    // Namespace processing is off (false), so tags keep their prefixes and xmlns declarations stay
    // visible as attributes; prefixedType relies on both.
    if (!dom.setContent(prefix + text, false, &message, &line, &column)) {
        if (errorMsg)
            *errorMsg = message;
        if (errorLine)
            *errorLine = line - prefixLines;
        if (errorColumn)
            *errorColumn = column;
        return false;
    }
    // Later failures come from the builder, which knows no position, so the outputs are set to -1
    // ahead of it. They keep that value on success too.
    if (errorLine)
        *errorLine = -1;
    if (errorColumn)
        *errorColumn = -1;

    // The build starts from the DOM document itself, which nodeTypeOf maps to an mrow: the root is
    // that row at depth 0, and the formula's outermost element lies at depth 1.
    bool ok = false;
    std::unique_ptr<MmlNode> root = buildNode(dom, 0, ok, errorMsg);
    if (!ok)
        return false;
    m_root = std::move(root);
    layout();
    return true;
}

void MmlDocument::layout()
{
    if (!m_root)
        return;
    m_root->layout();
    m_root->stretch();
}

void MmlDocument::paint(QPainter* painter, const QPoint& pos) const
{
    if (!m_root || !painter || !painter->isActive())
        return;
    // The origin is shifted so that the top of the root's own rectangle lands on pos.y(). With a
    // top of -12 and pos at y 20, the origin goes to 20 + 12 = 32, and 32 - 12 is 20 again. This
    // moves the root even though the method is const.
    m_root->setRelativeOrigin(QPoint(pos.x(), pos.y() - m_root->ownRect().top()));
    m_root->paint(painter);
}

QSize MmlDocument::size() const
{
    return m_root ? m_root->deviceRect().size() : QSize(0, 0);
}

QString MmlDocument::toMathML() const
{
    return MmlWriter::toMathML(m_root.get());
}

void MmlDocument::dump() const
{
    QString indent;
    for (const MmlNode* node = m_root.get(); node; node = node->nextSibling())
        _dump(node, indent);
}

// One indent string serves the whole walk: each call adds two blanks for its children and chops
// them again, so the caller finds it unchanged.
void MmlDocument::_dump(const MmlNode* node, QString& indent)
{
    qWarning().noquote() << indent + node->toDebugString();
    indent += QStringLiteral("  ");
    for (const MmlNode* child = node->firstChild(); child; child = child->nextSibling())
        _dump(child, indent);
    indent.chop(2);
}

bool MmlDocument::drawFrames()
{
    return g_drawFrames;
}

void MmlDocument::setDrawFrames(bool draw)
{
    g_drawFrames = draw;
}

Mml::NodeType MmlDocument::nodeTypeOf(const QDomNode& domNode)
{
    switch (domNode.nodeType()) {
    case QDomNode::ElementNode: {
        const QString tag = domNode.nodeName();
        // The full tag, prefix included, is looked up first; the namespace is consulted only for a
        // tag the table does not know. An element that neither step resolves is kept as
        // UnknownNode, not refused.
        if (const MmlElementSpec* spec = MmlElementTable::findTag(tag))
            return spec->type;
        const int colon = tag.indexOf(QLatin1Char(':'));
        if (colon > 0)
            return prefixedType(domNode.toElement(), tag, colon);
        return UnknownNode;
    }
    case QDomNode::TextNode:
        return TextNode;
    case QDomNode::DocumentNode:
        return MrowNode;
    // Comments, processing instructions and the doctype end here, and buildNode skips them without
    // an error.
    default:
        return NoNode;
    }
}

// The attributes are checked before anything is created, so a refusal leaves nothing to undo.
std::unique_ptr<MmlNode> MmlDocument::makeNode(NodeType type, const MmlAttributeMap& attributes,
                                               const QString& text, QString* errorMsg)
{
    if (!checkAttributes(type, attributes, errorMsg))
        return nullptr;
    return createNode(type, this, attributes, text);
}

bool MmlDocument::appendChild(MmlNode* parent, std::unique_ptr<MmlNode> child, QString* errorMsg)
{
    if (!child)
        return true;
    // Without a parent no type is checked. The first node becomes the root and later ones join its
    // chain of siblings, which copyTree uses to rebuild several roots in order.
    if (!parent) {
        if (!m_root) {
            m_root = std::move(child);
            return true;
        }
        MmlNode* last = m_root->lastSibling();
        // The back link must be set before the next line moves the child away.
        child->m_previousSibling = last;
        last->m_nextSibling = std::move(child);
        return true;
    }
    // The child is held by value, so returning here deletes it, and a caller's raw pointer to it
    // would dangle.
    if (!checkChildType(parent->nodeType(), child->nodeType(), errorMsg))
        return false;
    parent->appendChildNode(std::move(child));
    return true;
}

// Links both nodes with appendChildNode, which bypasses checkChildType; there is no failure to
// report, and so no result.
void MmlDocument::appendOperator(MmlNode* mfenced, const QString& text)
{
    auto textNode = std::make_unique<MmlTextNode>(text, this);
    textNode->setLeftToRight(true);
    auto mo = std::make_unique<MmlMoNode>(this, MmlAttributeMap());
    mo->appendChildNode(std::move(textNode));
    mfenced->appendChildNode(std::move(mo));
}

std::unique_ptr<MmlNode> MmlDocument::buildNode(const QDomNode& domNode, int depth, bool& ok,
                                                QString* errorMsg)
{
    const NodeType type = nodeTypeOf(domNode);
    // A null node has two meanings: with ok true the DOM node is merely skipped, with ok false the
    // build has failed. Callers must test ok before the pointer.
    if (type == NoNode) {
        ok = true;
        return nullptr;
    }
    // From here on ok is false, so an early return counts as a failure unless it sets ok first.
    ok = false;
    // Can fire even for text that passed the scan: the scan counts elements only, while texts,
    // inferred rows and table wrappers take up levels as well.
    if (depth > kMaxDepth) {
        if (errorMsg)
            *errorMsg = depthMessage();
        return nullptr;
    }

    MmlAttributeMap attributes;
    const QDomNamedNodeMap domAttributes = domNode.attributes();
    for (int i = 0; i < domAttributes.count(); ++i) {
        const QDomNode attribute = domAttributes.item(i);
        attributes.insert(attribute.nodeName(), attribute.nodeValue());
    }
    const QString text = type == TextNode ? domNode.nodeValue() : QString();
    std::unique_ptr<MmlNode> node = makeNode(type, attributes, text, errorMsg);
    if (!node)
        return nullptr;

    // The entry is used without a test for null, so a node type that can be built must also have
    // its entry in the element table.
    const MmlElementSpec* spec = MmlElementTable::find(type);
    const int rule = spec->childRule;
    if (rule == MmlElementSpec::IgnoredChildren) {
        ok = true;
        return node;
    }
    if (rule == MmlElementSpec::ImplicitRow) {
        if (domNode.hasChildNodes()) {
            // The row may come back null with ok true, for instance when the only child is a
            // comment; appendChild accepts that and the element stays empty.
            std::unique_ptr<MmlNode> row = buildImplicitRow(domNode, depth + 1, ok, errorMsg);
            if (!ok)
                return nullptr;
            ok = appendChild(node.get(), std::move(row), errorMsg);
            if (!ok)
                return nullptr;
        }
        ok = true;
        return node;
    }

    const QDomNodeList children = domNode.childNodes();
    const int count = children.count();
    const auto countMessage = [&](int got) {
        if (errorMsg) {
            *errorMsg = QStringLiteral("element ") + QLatin1String(spec->tag) +
                        QStringLiteral(" requires exactly %1 arguments, got %2").arg(rule).arg(got);
        }
    };
    // A rule of 0 or more is an exact count. This test counts DOM nodes, comments included, before
    // any child is built; the one after the loop counts the nodes that came of them. With a rule
    // of 2, one element and one comment pass here but are refused there with a count of 1.
    if (rule >= 0 && count != rule) {
        countMessage(count);
        return nullptr;
    }

    const bool fenced = type == MfencedNode;
    QString separators;
    if (fenced) {
        separators = node->ownAttribute(QStringLiteral("separators"), QStringLiteral(","));
        // The opening operator goes in before the loop and the closing one after it, since
        // children are only ever appended and the order of the calls is the order in the tree.
        appendOperator(node.get(), node->ownAttribute(QStringLiteral("open"), QStringLiteral("(")));
    }
    // Table rows and cells lie one or two levels further down when wrapped.
    const int childDepth = type == MtableNode || type == MtrNode ? depth + 2 : depth + 1;
    // Counts children that gave a node, so a comment inside a fenced group draws no separator of
    // its own.
    int built = 0;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<MmlNode> child = buildNode(children.item(i), childDepth, ok, errorMsg);
        if (!ok)
            return nullptr;
        if (!child)
            continue;
        // Only texts built by this loop get the direction; those that go through buildImplicitRow
        // do not.
        if (child->nodeType() == TextNode)
            static_cast<MmlTextNode*>(child.get())->setLeftToRight(true);
        // The separator goes in ahead of each child but the first, so none trails, and the last
        // one repeats. With ";," and four children, built is 1, 2 and 3, the index is 0, 1 and 1,
        // and the separators are ";", "," and ",".
        if (fenced && built > 0 && !separators.isEmpty())
            appendOperator(node.get(), QString(separators[qMin(built - 1, separators.size() - 1)]));
        ++built;

        const NodeType childType = child->nodeType();
        NodeType wrapperType = NoNode;
        if (type == MtableNode && childType != MtrNode)
            wrapperType = MtrNode;
        else if (type == MtrNode && childType != MtdNode)
            wrapperType = MtdNode;
        // Each child gets at most one wrapper: an mtd directly in a table is put in a new mtr, and
        // other content directly in a row in a new mtd. The child is checked against the wrapper,
        // not the table, so one that the wrapper does not take still fails the build.
        if (wrapperType != NoNode) {
            std::unique_ptr<MmlNode> wrapper = createNode(wrapperType, this, MmlAttributeMap(), QString());
            ok = appendChild(wrapper.get(), std::move(child), errorMsg);
            if (!ok)
                return nullptr;
            // No check is needed here, as the wrapper's type was chosen to be the one this parent
            // expects.
            node->appendChildNode(std::move(wrapper));
        } else {
            ok = appendChild(node.get(), std::move(child), errorMsg);
            if (!ok)
                return nullptr;
        }
    }
    if (fenced)
        appendOperator(node.get(), node->ownAttribute(QStringLiteral("close"), QStringLiteral(")")));

    if (rule >= 0 && built != rule) {
        // The last child left ok true, so it has to be reset before this failure.
        ok = false;
        countMessage(built);
        return nullptr;
    }
    ok = true;
    return node;
}

std::unique_ptr<MmlNode> MmlDocument::buildImplicitRow(const QDomNode& domNode, int depth, bool& ok,
                                                       QString* errorMsg)
{
    const QDomNodeList children = domNode.childNodes();
    const int count = children.count();
    if (count == 0) {
        ok = true;
        return nullptr;
    }
    // A lone child stands in for the row at the same depth, so no needless level is added. The
    // count is of DOM nodes: an element with a comment beside it still gets a row, holding one
    // child.
    if (count == 1)
        return buildNode(children.item(0), depth, ok, errorMsg);

    ok = false;
    if (depth > kMaxDepth) {
        if (errorMsg)
            *errorMsg = depthMessage();
        return nullptr;
    }
    auto row = std::make_unique<MmlMrowNode>(this, MmlAttributeMap());
    row->setInferred(true);
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<MmlNode> child = buildNode(children.item(i), depth + 1, ok, errorMsg);
        if (!ok)
            return nullptr;
        // A child that gave no node is null here, and appendChild passes over it.
        ok = appendChild(row.get(), std::move(child), errorMsg);
        if (!ok)
            return nullptr;
    }
    ok = true;
    return row;
}

bool MmlDocument::checkAttributes(NodeType type, const MmlAttributeMap& attributes, QString* errorMsg)
{
    const MmlElementSpec* spec = MmlElementTable::find(type);
    if (!spec || spec->acceptsAnyAttribute())
        return true;
    for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it) {
        const QString& name = it.key();
        // Names with a colon, such as xmlns:m or xlink:href, are let through for any element. Any
        // other name the element does not accept refuses the whole formula, and the first one in
        // the map's order is named in the message.
        if (name.contains(QLatin1Char(':')) || spec->acceptsAttribute(name))
            continue;
        if (errorMsg)
            *errorMsg = QStringLiteral("illegal attribute ") + name + QStringLiteral(" in ") +
                        QLatin1String(spec->typeName);
        return false;
    }
    return true;
}

bool MmlDocument::checkChildType(NodeType parentType, NodeType childType, QString* errorMsg)
{
    // An unknown element may stand anywhere and hold anything, since the table has no say on its
    // content.
    if (parentType == UnknownNode || childType == UnknownNode)
        return true;
    const MmlElementSpec* spec = MmlElementTable::find(parentType);
    if (!spec || spec->acceptsChild(childType))
        return true;
    if (errorMsg)
        *errorMsg = QStringLiteral("illegal child ") + MmlElementTable::typeName(childType) +
                    QStringLiteral(" for parent ") + MmlElementTable::typeName(parentType);
    return false;
}

QString MmlDocument::entityDoctype()
{
    return MmlEntityTable::entityDoctype();
}

// Walks the source with a stack of its own instead of recursion. A parent is copied and linked
// before its children are taken up, so each copy can be appended to its final place.
bool MmlDocument::copyTree(const MmlDocument& source)
{
    clear();
    if (!source.m_root)
        return true;

    // One node still to be copied. parentCopy is null for a root, and otherwise points to a copy
    // already linked in this document; the address stays valid because moving a unique_ptr does
    // not move the node.
    struct Pending
    {
        const MmlNode* from;
        MmlNode* parentCopy;
        int depth;
    };
    QVector<Pending> stack;
    // Root nodes (normally one) in order; the stack is worked last in, first
    // out, so siblings go on it in reverse.
    QVector<const MmlNode*> roots;
    for (const MmlNode* node = source.m_root.get(); node; node = node->nextSibling())
        roots.append(node);
    for (int i = roots.size() - 1; i >= 0; --i)
        stack.append({roots[i], nullptr, 0});

    while (!stack.isEmpty()) {
        // For children A and B the stack receives B, then A. A is taken first and its own children
        // go on top of B, so A's subtree is finished before B is appended behind A.
        const Pending pending = stack.takeLast();
        if (pending.depth > kMaxDepth) {
            clear();
            return false;
        }
        const MmlNode* from = pending.from;
        const QString text = from->nodeType() == TextNode ? from->text() : QString();
        // Goes to the factory directly, skipping the attribute check that makeNode would repeat on
        // an existing node's attributes.
        std::unique_ptr<MmlNode> copy = createNode(from->nodeType(), this, from->attributes(), text);
        copy->copyGeometry(*from);
        // The address is taken before the move empties copy; the children pushed below need it as
        // their parent.
        MmlNode* raw = copy.get();
        appendChild(pending.parentCopy, std::move(copy), nullptr);

        QVector<const MmlNode*> children;
        for (const MmlNode* child = from->firstChild(); child; child = child->nextSibling())
            children.append(child);
        for (int i = children.size() - 1; i >= 0; --i)
            stack.append({children[i], raw, pending.depth + 1});
    }
    return true;
}
