/*
 * Turns calculator expression trees into nested DOM elements and back, and tracks which
 * expressions still wait for symbols to be defined. SaveNode writes a node's type, whitespace
 * counts and payload as attributes, then recurses into its operands. LoadNode mirrors it, finding
 * symbols through the container's parser and name scopes. Reading fails in two ways: a false
 * return stops at once, while m_damaged lets the walk go on, and LoadRoot discards the tree in
 * both cases. The decimal conversion must be set before loading, because numbers are converted as
 * their nodes are read. The pending part moves an index from m_pending to m_ready once its last
 * awaited symbol is resolved, and TakeReady hands it out.
 */
#include "Calculator/Persistence/ZCalcSaveOpenHelper.h"

#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Scopes/ICalcNameScopes.h"
#include "Calculator/Scopes/ZCalcScopeContainer.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "DataStore/Values/ZUnitRegistry.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <cmath>

using namespace CalcNodeType;

namespace {

// Writer and readers share this element name, and child look-ups filter on it, so child elements
// of another name are ignored. Changing it makes trees already saved look empty.
const QString kNode = QStringLiteral("ASTNode");

// Clamps before narrowing, so 300 becomes 255 where a bare cast would wrap to 44, and -1 becomes
// 0.
quint8 SaturatedByte(int value)
{
    return quint8(std::clamp(value, 0, 255));
}

QString TextOf(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// The attribute in one look-up (null when absent); QDomElement offers that
// look-up on non-const handles only, and a copy of the handle is cheap.
QDomAttr AttributeNode(const QDomElement& element, const QString& name)
{
    return QDomElement(element).attributeNode(name);
}

// Null when the element lacks the attribute.
char* CopyAttribute(const QDomElement& element, const QString& name)
{
    const QDomAttr attribute = AttributeNode(element, name);
    if (attribute.isNull())
        return nullptr;
    return CopyCalcText(attribute.value().toUtf8().constData());
}

// The plain decimal a saved number nearly always is ([-]digits, at most nine
// of them); false for any other text, which QString's own reading then takes,
// so both read the same value.
bool ReadPlainDecimal(QStringView text, bool allowMinus, int& value)
{
    const QChar* c = text.begin();
    const QChar* const end = text.end();
    const bool negative = allowMinus && c != end && *c == QLatin1Char('-');
    if (negative)
        ++c;
    // Nine digits reach at most 999999999, which fits an int, so the loop below needs no overflow
    // check. A lone "-" also ends here, as nothing follows the sign.
    if (c == end || end - c > 9)
        return false;
    int result = 0;
    for (; c != end; ++c) {
        // The subtraction is unsigned, so a character below '0' wraps to a huge number and the one
        // comparison rejects both sides of the digit range.
        const unsigned digit = unsigned(c->unicode()) - unsigned('0');
        if (digit > 9)
            return false;
        result = result * 10 + int(digit);
    }
    // Assigned only on success, so a rejected text leaves the caller's value alone. "-42" builds
    // 4, then 42, and is negated here.
    value = negative ? -result : result;
    return true;
}

// "WSCount": one to four decimal counts separated by commas, each saturating
// at 255 (a part that is not a number counts 0); another number of parts
// leaves the counts as they are. Read in place, without a list of parts.
void ReadWhitespaceCounts(const QString& text, quint8* counts)
{
    // Four commas would mean five parts. The test comes before any count is written, so such a
    // text changes nothing.
    if (text.count(QLatin1Char(',')) > 3)
        return;
    int start = 0;
    // "2,300,x" gives 2, 255 and 0 and leaves the fourth count as it was. A trailing comma makes
    // an empty last part, which counts 0.
    for (int i = 0; i < 4; ++i) {
        int end = text.indexOf(QLatin1Char(','), start);
        if (end < 0)
            end = text.size();
        const QStringRef part(&text, start, end - start);
        int plain = 0;
        bool ok = ReadPlainDecimal(QStringView(part), false, plain);
        const uint value = ok ? uint(plain) : part.toUInt(&ok, 10);
        counts[i] = ok ? quint8(std::min<uint>(value, 255)) : 0;
        if (end == text.size())
            break;
        start = end + 1;
    }
}

// The ranges rely on the numeric order of the node type constants, so a constant inserted within a
// range becomes binary too. SaveNode and LoadNode both ask this function, which keeps the written
// and expected operands in step.
bool IsBinaryType(qint32 type)
{
    return (type >= Add && type <= ImplicitMultiply) || (type >= Power && type <= LessEqual) ||
           type == Sequence || (type >= ValueRange && type <= BranchThenElse);
}

bool IsUnaryType(qint32 type)
{
    return type == AbsoluteValue || type == UnaryPlus || type == UnaryMinus || type == Parentheses;
}

} // namespace

ZCalcSaveOpenHelper::ZCalcSaveOpenHelper(ZCalcScopeContainer* container, int scope, double rulesVersion)
    : m_container(container), m_scope(scope), m_rulesVersion(rulesVersion)
{
}

ZCalcSaveOpenHelper::~ZCalcSaveOpenHelper() = default;

// Null without a container or while it has no parser, so callers must test the result.
ICalcNameScopes* ZCalcSaveOpenHelper::GetNameScopes() const
{
    ZCalcParser* parser = m_container ? m_container->GetParser() : nullptr;
    return parser ? parser->GetNameScopes() : nullptr;
}

bool ZCalcSaveOpenHelper::UsesDecimalComma() const
{
    ZCalcParser* parser = m_container ? m_container->GetParser() : nullptr;
    return parser && parser->GetDecimalComma();
}

void ZCalcSaveOpenHelper::SetDecimalConversion(bool savedWithComma, bool nowComma)
{
    // 0 leaves number texts alone, 1 turns a point into a comma, 2 a comma into a point. Saved
    // with a comma and now using a point gives 2.
    m_conversion = savedWithComma == nowComma ? 0 : nowComma ? 1 : 2;
}

// ---- writing ----

void ZCalcSaveOpenHelper::SaveRoot(QDomElement& parent, const CalcNode* node)
{
    SaveNode(parent, node);
}

void ZCalcSaveOpenHelper::SaveNode(QDomElement& parent, const CalcNode* node)
{
    // A null operand leaves no element behind, so the saved tree doesn't tell which operand was
    // missing. The reading side has to judge that from the number of elements.
    if (node == nullptr)
        return;
    QDomElement element = parent.ownerDocument().createElement(kNode);
    // The numeric type goes into the saved data, so renumbering the node type constants would
    // change the meaning of trees already saved.
    const qint32 type = node->type;
    element.setAttribute(QStringLiteral("Type"), type);
    // The meaning of wsCount[3] depends on the type: the separator character for an argument list,
    // a fourth count for the two types below, and the error length for an expression string.
    if (type == ArgumentList && node->wsCount[3] != 0)
        element.setAttribute(QStringLiteral("ArgSep"), QString(QChar(QLatin1Char(char(node->wsCount[3])))));
    QString counts =
        QStringLiteral("%1,%2,%3").arg(node->wsCount[0]).arg(node->wsCount[1]).arg(node->wsCount[2]);
    if (type == FunctionDefinition || type == BranchIfThenElse)
        counts += QStringLiteral(",%1").arg(node->wsCount[3]);
    element.setAttribute(QStringLiteral("WSCount"), counts);

    switch (type) {
    case Number:
    case DegreesNumber:
        element.setAttribute(QStringLiteral("Value"), node->left.number);
        element.setAttribute(QStringLiteral("String"), TextOf(node->right.text));
        break;
    case Reference:
        // The symbol decides how the right side is read: a node when there is a symbol, a text
        // when there is none. Testing the symbol first keeps a text from being walked as a tree.
        if (const CalcSymbol* symbol = node->left.symbol) {
            element.setAttribute(QStringLiteral("Name"), QString::fromUtf8(symbol->name));
            element.setAttribute(QStringLiteral("EUID"), symbol->euid.toString());
            SaveNode(element, node->right.node);
        } else if (node->right.text) {
            element.setAttribute(QStringLiteral("Name"), TextOf(node->right.text));
        }
        break;
    case UnitSelector:
        element.setAttribute(QStringLiteral("BaseUnit"), node->left.integer);
        SaveNode(element, node->right.node);
        break;
    case AbsoluteValue:
    case UnaryPlus:
    case UnaryMinus:
    case Parentheses:
        SaveNode(element, node->left.node);
        break;
    case BuiltinCall:
        if (const CalcSymbol* function = node->left.symbol) {
            // Written in base 16, so 1033 is stored as "409"; the Transform case writes the same
            // attribute in decimal. LoadNode doesn't read it and finds the function by name.
            element.setAttribute(QStringLiteral("SymLangID"), QString::number(function->languageId, 16));
            element.setAttribute(QStringLiteral("FuncType"), function->functionId);
            element.setAttribute(QStringLiteral("Name"), QString::fromUtf8(function->name));
        }
        SaveNode(element, node->right.node);
        break;
    case UserCall:
    case FunctionDefinition:
        if (node->left.symbol)
            element.setAttribute(QStringLiteral("Name"), QString::fromUtf8(node->left.symbol->name));
        SaveNode(element, node->right.node);
        break;
    case Transform: {
        const CalcSymbol* function =
            node->left.transform ? node->left.transform->GetFunctionSymbol() : nullptr;
        element.setAttribute(QStringLiteral("FuncType"), function ? function->functionId : -2);
        element.setAttribute(QStringLiteral("Name"),
                             function ? QString::fromUtf8(function->name) : QString());
        element.setAttribute(QStringLiteral("SymLangID"),
                             QString::number(function ? function->languageId : 0));
        SaveNode(element, node->right.node);
        break;
    }
    case Assignment:
    case BadAssignment:
        if (const CalcSymbol* symbol = node->left.symbol) {
            element.setAttribute(QStringLiteral("Name"), QString::fromUtf8(symbol->name));
            element.setAttribute(QStringLiteral("EUID"), symbol->euid.toString());
        }
        SaveNode(element, node->right.node);
        break;
    case ExpressionString:
        element.setAttribute(QStringLiteral("String"), TextOf(node->left.text));
        element.setAttribute(QStringLiteral("ErrCol"), node->right.integer);
        element.setAttribute(QStringLiteral("ErrLen"), node->wsCount[3]);
        break;
    case Infinity:
        element.setAttribute(QStringLiteral("Value"), int(node->left.sign));
        element.setAttribute(QStringLiteral("String"), TextOf(node->right.text));
        break;
    case DataGroupSelector:
        element.setAttribute(QStringLiteral("DataGroup"), node->left.integer);
        // Written unsigned to match the toUInt in LoadNode: -1 is stored as 4294967295 and
        // converts back to -1.
        element.setAttribute(QStringLiteral("DataGroupNumber"), quint32(node->right.integer));
        break;
    default:
        // Left must be written before right, since the reader takes the first element as left and
        // a later one as right. Types that reach this point without operands, such as
        // EmptyParameter, keep only the common attributes.
        if (IsBinaryType(type) || type == ArgumentList || type == ModelRange) {
            SaveNode(element, node->left.node);
            SaveNode(element, node->right.node);
        }
        break;
    }
    parent.appendChild(element);
}

// ---- reading ----

void ZCalcSaveOpenHelper::LoadRoot(const QDomElement& parent, CalcNode*& out)
{
    // A null result with m_damaged false means there was nothing to load: no element, or a root
    // whose type is out of range. A null result with m_damaged true means a tree was refused.
    out = nullptr;
    m_damaged = false;
    const QDomElement first = parent.firstChildElement(kNode);
    if (first.isNull())
        return;
    CalcNode* root = nullptr;
    // On failure root may hold a partly built tree, because LoadNode attaches each node before
    // reading its children. Freeing from the root releases all of it.
    if (!LoadNode(first, root, 1) || m_damaged) {
        FreeCalcNodeTree(root);
        m_damaged = true;
        return;
    }
    out = root;
}

// The default stands for an absent attribute only; a present but unreadable one gives 0. For
// "Type" both -1 and 0 fall outside the valid range.
int ZCalcSaveOpenHelper::ReadIntAttribute(const QDomElement& element, const QString& name, int defaultValue)
{
    const QDomAttr attribute = AttributeNode(element, name);
    if (attribute.isNull())
        return defaultValue;
    const QString text = attribute.value();
    int value = 0;
    if (ReadPlainDecimal(text, true, value))
        return value;
    bool ok = false;
    value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// A missing child is a success with a null result, and the caller decides whether the operand was
// required. With a single child, first and last are the same element, so callers expecting two
// must count them beforehand.
bool ZCalcSaveOpenHelper::LoadChild(const QDomElement& parent, bool first, CalcNode*& out, int depth)
{
    out = nullptr;
    const QDomElement child = first ? parent.firstChildElement(kNode) : parent.lastChildElement(kNode);
    if (child.isNull())
        return true;
    return LoadNode(child, out, depth + 1);
}

// Reads the head for the left side and the element right after it for the right side. A list with
// one element gets an EmptyParameter on the right; with none both sides stay null, which LoadNode
// then marks as damaged.
bool ZCalcSaveOpenHelper::LoadArgumentList(const QDomElement& parent, bool first, CalcNode*& out, int depth)
{
    out = nullptr;
    const QDomElement head = parent.firstChildElement(kNode);
    if (head.isNull())
        return true;
    if (first)
        return LoadNode(head, out, depth + 1);
    const QDomElement rest = head.nextSiblingElement(kNode);
    if (rest.isNull()) {
        out = NewCalcNode(EmptyParameter);
        return out != nullptr;
    }
    return LoadNode(rest, out, depth + 1);
}

bool ZCalcSaveOpenHelper::HasSecondChild(const QDomElement& parent)
{
    const QDomElement first = parent.firstChildElement(kNode);
    return !first.isNull() && !first.nextSiblingElement(kNode).isNull();
}

// Returns false only when loading must stop: too deep, or no node could be made. An unknown type
// returns true with a null result, and an incomplete node returns true with m_damaged set.
bool ZCalcSaveOpenHelper::LoadNode(const QDomElement& element, CalcNode*& out, int depth)
{
    out = nullptr;
    // The root is depth 1 and each nested element adds one, so this bounds the recursion and with
    // it the stack a saved tree can use.
    if (depth > kMaxDepth) {
        qDebug() << "Calculator load: an expression tree nested deeper than" << kMaxDepth
                 << "levels is refused";
        return false;
    }
    const int type = ReadIntAttribute(element, QStringLiteral("Type"), -1);
    if (type < 1 || type > LastType)
        return true;
    CalcNode* node = NewCalcNode(type);
    if (node == nullptr)
        return false;
    // Handed to the caller before any child is read, so that a later failure still leaves the node
    // reachable from the root for freeing.
    out = node;
    const QDomAttr whitespace = AttributeNode(element, QStringLiteral("WSCount"));
    if (!whitespace.isNull())
        ReadWhitespaceCounts(whitespace.value(), node->wsCount);
    if (type == ArgumentList) {
        const QDomAttr separatorAttribute = AttributeNode(element, QStringLiteral("ArgSep"));
        if (!separatorAttribute.isNull()) {
            // Testing for an empty attribute first keeps at(0) within the string.
            const QString separator = separatorAttribute.value();
            node->wsCount[3] = separator.isEmpty() ? 0 : quint8(separator.at(0).toLatin1());
        }
    }

    bool ok = true;
    switch (type) {
    case Number:
    case DegreesNumber: {
        node->left.number = element.attribute(QStringLiteral("Value"), QStringLiteral("0.0")).toDouble();
        node->right.text = CopyAttribute(element, QStringLiteral("String"));
        if (m_conversion != 0 && node->right.text)
            ConvertDecimalSeparator(node->right.text, m_conversion);
        break;
    }
    case Reference: {
        bool unresolved = false;
        CalcSymbol* symbol = nullptr;
        LoadAttributeSymbol(element, QStringLiteral("Name"), false, true, false, unresolved, symbol);
        // The column is gone, so the node keeps a readable text instead of a symbol. Its children
        // aren't loaded, since the right side now holds the text; MissingColumnText folds their
        // unit and group into it.
        if (unresolved) {
            node->right.text = CopyCalcText(MissingColumnText(element).toUtf8().constData());
        } else if (symbol) {
            node->left.symbol = symbol;
            ok = LoadChild(element, false, node->right.node, depth);
        }
        break;
    }
    case UnitSelector: {
        node->left.integer = ReadIntAttribute(element, QStringLiteral("BaseUnit"), 0);
        ok = LoadChild(element, false, node->right.node, depth);
        // SaveNode doesn't write this attribute. Where it is present and no child was loaded, it
        // becomes a DataGroupSelector: DataSetID 7 gives left 1 and right 7.
        const int dataSet = ReadIntAttribute(element, QStringLiteral("DataSetID"), 0);
        if (ok && node->right.node == nullptr && dataSet != 0) {
            CalcNode* group = NewCalcNode(DataGroupSelector);
            if (group) {
                group->left.integer = 1;
                group->right.integer = dataSet;
            }
            node->right.node = group;
        }
        break;
    }
    case AbsoluteValue:
    case UnaryPlus:
    case UnaryMinus:
    case Parentheses:
        ok = LoadChild(element, true, node->left.node, depth);
        if (ok && node->left.node == nullptr)
            m_damaged = true;
        break;
    case BuiltinCall:
    case Transform: {
        // A saved transform comes back as a plain built-in call, so its left side holds a function
        // symbol rather than a transform object.
        node->type = BuiltinCall;
        const int functionId = ReadIntAttribute(element, QStringLiteral("FuncType"), -1);
        bool unresolved = false;
        CalcSymbol* function = nullptr;
        LoadAttributeSymbol(element, QStringLiteral("Name"), true, false, false, unresolved, function);
        if (function == nullptr) {
            qDebug() << "Calculator load: no function named" << element.attribute(QStringLiteral("Name"))
                     << "(id" << functionId << ")";
            // Loading goes on after this, so the log names further missing functions too; LoadRoot
            // drops the tree at the end.
            m_damaged = true;
        }
        node->left.symbol = function;
        ok = LoadChild(element, false, node->right.node, depth);
        // The arguments must be loaded before the upgrade, which rewrites the first of them. It
        // applies to rules version 1.0 exactly.
        if (ok && functionId == CalcSymbol::kSmoothFunctionId && m_rulesVersion == 1.0)
            UpgradeSmoothWindow(node);
        break;
    }
    case UserCall:
    case FunctionDefinition: {
        bool unresolved = false;
        CalcSymbol* symbol = nullptr;
        // A call must find an existing function, while a definition goes through the name scopes
        // and may create its symbol.
        LoadAttributeSymbol(element, QStringLiteral("Name"), type == UserCall, false, false, unresolved,
                            symbol);
        node->left.symbol = symbol;
        if (symbol == nullptr)
            m_damaged = true;
        ok = LoadChild(element, false, node->right.node, depth);
        break;
    }
    case ArgumentList:
        ok = LoadArgumentList(element, true, node->left.node, depth) &&
             LoadArgumentList(element, false, node->right.node, depth);
        if (ok && node->left.node == nullptr)
            m_damaged = true;
        break;
    case Assignment:
    case BadAssignment: {
        bool unresolved = false;
        CalcSymbol* symbol = nullptr;
        // The last flag asks for a symbol of this helper's own scope, so an assignment doesn't
        // bind to a symbol of the same name elsewhere. Unlike a reference, a target that can't be
        // found damages the tree.
        LoadAttributeSymbol(element, QStringLiteral("Name"), false, true, true, unresolved, symbol);
        node->left.symbol = symbol;
        if (symbol == nullptr)
            m_damaged = true;
        ok = LoadChild(element, false, node->right.node, depth);
        break;
    }
    case ExpressionString:
        node->left.text = CopyAttribute(element, QStringLiteral("String"));
        node->right.integer = ReadIntAttribute(element, QStringLiteral("ErrCol"), 0);
        node->wsCount[3] = SaturatedByte(ReadIntAttribute(element, QStringLiteral("ErrLen"), 0));
        break;
    case ModelRange:
        ok = LoadChild(element, true, node->left.node, depth);
        // A model range may have one operand. Without this test the last child would be the first
        // again and be loaded as both sides.
        if (ok && HasSecondChild(element))
            ok = LoadChild(element, false, node->right.node, depth);
        if (ok && node->left.node == nullptr)
            m_damaged = true;
        break;
    case Infinity:
        // Clamped before the cast to qint8, so a saved 5 becomes 1 and the sign stays within -1 to
        // 1.
        node->left.sign = qint8(std::clamp(ReadIntAttribute(element, QStringLiteral("Value"), 0), -1, 1));
        node->right.text = CopyAttribute(element, QStringLiteral("String"));
        break;
    case DataGroupSelector: {
        node->left.integer = ReadIntAttribute(element, QStringLiteral("DataGroup"), 0);
        const QDomAttr number = AttributeNode(element, QStringLiteral("DataGroupNumber"));
        // An absent number means 4095, the same default MissingColumnText uses, so both describe
        // one selector alike.
        node->right.integer = number.isNull() ? 4095 : int(number.value().toUInt());
        break;
    }
    case EmptyParameter:
        break;
    default:
        if (IsBinaryType(type)) {
            // Two operands need two elements: one alone is a damaged tree, not
            // an operand to use twice.
            const QDomElement first = element.firstChildElement(kNode);
            if (first.isNull() || first.nextSiblingElement(kNode).isNull()) {
                m_damaged = true;
                break;
            }
            ok = LoadNode(first, node->left.node, depth + 1) &&
                 LoadChild(element, false, node->right.node, depth);
            // Both elements were present, but one of unknown type loads as null, and a binary node
            // needs both sides.
            if (ok && (node->left.node == nullptr || node->right.node == nullptr))
                m_damaged = true;
        } else if (IsUnaryType(type)) {
            ok = LoadChild(element, true, node->left.node, depth);
        }
        break;
    }
    return ok;
}

// Finds a symbol in one of three ways: functions by name through the parser, bracketed names with
// an EUID by that EUID, and other names through the scopes, creating one if needed. Unresolved is
// set only for the second way, which lets a reference tell a missing column from other failures.
bool ZCalcSaveOpenHelper::LoadAttributeSymbol(const QDomElement& element, const QString& attribute,
                                              bool isFunction, bool withEuid, bool local, bool& unresolved,
                                              CalcSymbol*& out)
{
    unresolved = false;
    out = nullptr;
    const QDomAttr nameAttribute = AttributeNode(element, attribute);
    if (nameAttribute.isNull())
        return false;
    const QByteArray name = nameAttribute.value().toUtf8();
    QUuid euid;
    if (withEuid) {
        const QDomAttr euidAttribute = AttributeNode(element, QStringLiteral("EUID"));
        if (!euidAttribute.isNull())
            euid = QUuid(euidAttribute.value());
        if (euid.isNull() && !IsConstantName(name))
            qDebug() << "Attempt to load an expression symbol named " << name
                     << " fails because it has a NullDataSourceID";
    }
    // A parser implies a container, which is why FindOrCreateSymbol can be called below without
    // another test.
    ZCalcParser* parser = m_container ? m_container->GetParser() : nullptr;
    if (parser == nullptr)
        return false;
    if (isFunction) {
        out = parser->LookupFunction(name);
        return out != nullptr;
    }
    ICalcNameScopes* scopes = parser->GetNameScopes();
    const bool bracketed = name.startsWith('[');
    if (withEuid && bracketed) {
        // The EUID alone decides here and the saved name isn't compared, so a column found under
        // its EUID is accepted whatever it is called now.
        out = scopes && !euid.isNull() ? scopes->FindSourceSymbolByEuid(euid) : nullptr;
        if (out == nullptr) {
            unresolved = true;
            qDebug() << "Unable to find the expression's Data Source dependency symbol named" << name;
            return false;
        }
    } else {
        // Data source symbols come before scoped ones. A bracketed name stops after this look-up,
        // so none is created for it.
        out = scopes ? scopes->FindDataSourceSymbol(name) : nullptr;
        if (out == nullptr && !bracketed) {
            out = scopes ? scopes->FindSymbol(name, m_scope) : nullptr;
            if (out == nullptr || (local && out->scope != m_scope))
                out = m_container->FindOrCreateSymbol(name);
        }
    }
    // Symbols of scope 4 keep their own EUID; the others take the saved one, even when it is null.
    if (out && withEuid && out->scope != 4)
        out->euid = euid;
    return out != nullptr;
}

// Serves only to silence the missing EUID message for names found in scope 2. A helper that itself
// loads scope 2 gets false, so its names are logged.
bool ZCalcSaveOpenHelper::IsConstantName(const QByteArray& name) const
{
    if (m_scope == 2)
        return false;
    ICalcNameScopes* scopes = GetNameScopes();
    return scopes && scopes->FindSymbolInScope(name, 2) != nullptr;
}

// Follows the saved nesting of reference, unit selector and data group. The name "[Temp]" with
// unit tag "C", group 1 and number 3 gives "[Temp (C), 1:3]"; with neither unit nor group the name
// is returned unchanged.
QString ZCalcSaveOpenHelper::MissingColumnText(const QDomElement& element) const
{
    if (!element.hasAttribute(QStringLiteral("Name")))
        return QStringLiteral("Unknown");
    const QString name = element.attribute(QStringLiteral("Name"));
    QString unitText;
    QString runText;
    const QDomElement unit = element.firstChildElement(kNode);
    if (!unit.isNull()) {
        const QString base = unit.attribute(QStringLiteral("BaseUnit"));
        if (!base.isEmpty())
            unitText = ZUnitRegistry::Lookup(base.toInt()).tag;
        const QDomElement group = unit.firstChildElement(kNode);
        if (!group.isNull()) {
            const int code = ReadIntAttribute(group, QStringLiteral("DataGroup"), 0);
            const QString numberText = group.attribute(QStringLiteral("DataGroupNumber"));
            const uint number = numberText.isEmpty() ? 4095u : numberText.toUInt();
            runText = QStringLiteral("%1:%2").arg(code).arg(number);
        }
    }
    if (unitText.isEmpty() && runText.isEmpty())
        return name;
    // Drops the first and last characters as the brackets; a name too short to have both gives an
    // empty inner text.
    QString inner = name.size() >= 2 ? name.mid(1, name.size() - 2) : QString();
    // The two-argument form of arg fills both places in one pass, so a "%2" inside a column name
    // isn't replaced by the unit.
    if (!unitText.isEmpty())
        inner = QStringLiteral("%1 (%2)").arg(inner, unitText);
    QString text = QLatin1Char('[') + inner;
    if (!runText.isEmpty())
        text += QStringLiteral(", ") + runText;
    return text + QLatin1Char(']');
}

// Makes a literal smoothing window odd, and at least 5 if it was above 1: 2, 3 and 4 become 5, 8
// becomes 9, while 1 and 7 stay. A first argument that isn't a plain number is left alone.
void ZCalcSaveOpenHelper::UpgradeSmoothWindow(CalcNode* call)
{
    if (call == nullptr || call->right.node == nullptr)
        return;
    CalcNode* arguments = call->right.node;
    // A lone argument may sit directly under the call without a list around it.
    CalcNode* first = arguments->type == ArgumentList ? arguments->left.node : arguments;
    if (first == nullptr || first->type != Number)
        return;
    const double value = first->left.number;
    // Rejects infinities, NaN and fractions before the cast. The limit lies below 2^53, so both
    // the value and the value plus one are exact in a double.
    if (!std::isfinite(value) || value != std::floor(value) || std::fabs(value) > 9.0e15)
        return;
    const long long w = static_cast<long long>(value);
    long long upgraded = w;
    // Must come before the even test, which would turn 2 into 3.
    if (w > 1 && w < 5)
        upgraded = 5;
    else if (w % 2 == 0)
        upgraded = w + 1;
    if (upgraded == w)
        return;
    first->left.number = double(upgraded);
    // The text is written anew from the value: the saved text may be missing
    // or carry a form ("4.0") whose last character is not the units digit.
    FreeCalcText(first->right.text);
    // The new text holds digits only, so the decimal conversion already applied to the old one
    // needs no repeat.
    first->right.text = CopyCalcText(QByteArray::number(upgraded).constData());
}

// Replaces the first separator in place, so "3.14" becomes "3,14" under conversion 1. Both
// characters are one byte, which keeps the length and the rest of the UTF-8 text intact. Returns
// whether anything changed.
bool ZCalcSaveOpenHelper::ConvertDecimalSeparator(char* text, int conversion)
{
    if (text == nullptr || conversion == 0)
        return false;
    const char from = conversion == 2 ? ',' : '.';
    const char to = conversion == 2 ? '.' : ',';
    for (char* c = text; *c; ++c) {
        if (*c == from) {
            *c = to;
            return true;
        }
    }
    return false;
}

// ---- pending symbols ----

void ZCalcSaveOpenHelper::AddPending(int index, const CalcPointerList<CalcSymbol>& symbols)
{
    // Replaces any list already kept under this index. An empty list isn't ready at once; the next
    // ResolveSymbol call moves it.
    m_pending[index] = symbols;
}

// Resolves the symbol and its twin, but records only the symbol itself as defined, and once. The
// result is true while any index waits in m_ready, including those left from earlier calls.
bool ZCalcSaveOpenHelper::SymbolDefined(CalcSymbol* symbol)
{
    ResolveSymbol(symbol, true);
    if (symbol && symbol->twin)
        ResolveSymbol(symbol->twin, false);
    if (symbol && !m_defined.Contains(symbol))
        m_defined.Append(symbol);
    return !m_ready.empty();
}

// With index 3 waiting for a and b and index 5 for a, resolving a makes 5 ready and leaves 3
// waiting for b.
bool ZCalcSaveOpenHelper::ResolveSymbol(CalcSymbol* symbol, bool)
{
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        it.value().Remove(symbol);
        if (it.value().IsEmpty()) {
            // The key is read before the erase that ends the iterator. The loop goes on from the
            // iterator erase returns, so no entry is skipped.
            m_ready.push_back(it.key());
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    return !m_ready.empty();
}

void ZCalcSaveOpenHelper::RemoveDefined(CalcPointerList<CalcSymbol>& list) const
{
    if (list.IsEmpty())
        return;
    QSet<const CalcSymbol*> defined;
    // The matches are collected first and removed together afterwards, so the list doesn't change
    // while it is being walked.
    for (CalcSymbol* symbol : list) {
        if (m_defined.Contains(symbol))
            defined.insert(symbol);
    }
    list.RemoveAll(defined);
}

// Hands out the index added last first and removes it, so each entry is taken once. -1 means none
// is left, so it can't serve as an index.
int ZCalcSaveOpenHelper::TakeReady()
{
    if (m_ready.empty())
        return -1;
    const int index = m_ready.back();
    m_ready.pop_back();
    return index;
}

// Looks up by the line's address. On false the caller's value is untouched, so a default set
// beforehand survives.
bool ZCalcSaveOpenHelper::GetValidity(const ZCalcScopedExpression* line, int& value) const
{
    const auto it = m_validity.find(line);
    if (it == m_validity.end())
        return false;
    value = it.value();
    return true;
}

// Follows the same contract as GetValidity: the character is written only when an entry exists.
bool ZCalcSaveOpenHelper::GetUnknownChar(const ZCalcScopedExpression* line, QChar& character) const
{
    const auto it = m_unknown.find(line);
    if (it == m_unknown.end())
        return false;
    character = it.value();
    return true;
}
