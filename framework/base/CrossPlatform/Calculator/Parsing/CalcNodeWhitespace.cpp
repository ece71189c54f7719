/*
 * Walks an expression tree alongside the text it came from and records in each node's wsCount how
 * many bytes were skipped before its tokens. StepOf describes a node type as a numbered series of
 * tokens and children in source order, and Measure::Run carries out those steps with an explicit
 * stack. Find and FindName locate each token from the shared offset m_offset and move it past the
 * match, so steps must come in the order of the text. The first token that cannot be found ends
 * the walk with false.
 */
#include "Calculator/Parsing/CalcNodeWhitespace.h"

#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Parsing/CalcCharacters.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"

#include <cstring>
#include <vector>

namespace {

using namespace CalcNodeType;

// The fixed tokens, each a list of its spellings.
const std::vector<QByteArray>& Fixed(const char* token)
{
    // The first spelling of each entry is its lookup key. The table is static because actions keep
    // pointers to the lists returned from it.
    static const std::vector<std::vector<QByteArray>> tokens = {{"("},  {")"},    {"{"},    {"}"},     {"="},
                                                                {";"},  {"^"},    {">"},    {"<"},     {".."},
                                                                {"if"}, {"then"}, {"else"}, {",", ";"}};
    for (const std::vector<QByteArray>& spellings : tokens) {
        if (spellings.front() == token)
            return spellings;
    }
    Q_ASSERT(false);
    return tokens.front();
}

const std::vector<QByteArray>& Spellings(const char* token)
{
    static const std::vector<QByteArray> plus{"+", "\xCB\x96"};
    static const std::vector<QByteArray> minus{"-", "\xCB\x97", "\xE2\x88\x92"};
    static const std::vector<QByteArray> times{"*", "\xC3\x97", "\xE2\x9C\x95", "\xE2\x9C\x96"};
    static const std::vector<QByteArray> divide{"/", "\xC3\xB7", "\xE2\x81\x84", "\xE2\x88\x95"};
    static const std::vector<QByteArray> notEqual{"<>", "\xE2\x89\xA0"};
    static const std::vector<QByteArray> equal{"==", "\xE2\x89\xA1"};
    static const std::vector<QByteArray> greaterEqual{">=", "\xE2\x89\xA5"};
    static const std::vector<QByteArray> lessEqual{"<=", "\xE2\x89\xA4"};
    // Keys are the ASCII spellings that OperatorOf returns. Whatever matches none of the tests
    // ends up with the spellings of "<=", so a new operator needs its own test here.
    const QByteArray key(token);
    if (key == "+")
        return plus;
    if (key == "-")
        return minus;
    if (key == "*")
        return times;
    if (key == "/")
        return divide;
    if (key == "<>")
        return notEqual;
    if (key == "==")
        return equal;
    if (key == ">=")
        return greaterEqual;
    return lessEqual;
}

const char* OperatorOf(qint32 type)
{
    switch (type) {
    case Add:
    case UnaryPlus:
        return "+";
    case Subtract:
    case UnaryMinus:
        return "-";
    case Multiply:
        return "*";
    case Divide:
        return "/";
    case NotEqual:
        return "<>";
    case Equal:
        return "==";
    case GreaterEqual:
        return ">=";
    case LessEqual:
        return "<=";
    default:
        return nullptr;
    }
}

// The name with its subscript digits written as "_" and ASCII digits, as typed.
QByteArray SubscriptsAsTyped(const QByteArray& name)
{
    QByteArray typed;
    bool underscore = false;
    for (int i = 0; i < name.size();) {
        const CalcCharacters::Decoded d =
            CalcCharacters::Decode(name.constData() + i, std::size_t(name.size() - i));
        if (d.length > 0 && d.codePoint >= 0x2080 && d.codePoint <= 0x2089) {
            // The underscore is written once, before the first subscript digit: x followed by
            // U+2081 U+2082 becomes "x_12".
            if (!underscore)
                typed += '_';
            underscore = true;
            typed += char('0' + (d.codePoint - 0x2080));
            i += d.length;
            continue;
        }
        // A malformed byte is copied as it is, one at a time, so that the loop advances.
        const int width = d.length > 0 ? d.length : 1;
        typed += name.mid(i, width);
        i += width;
    }
    return typed;
}

// Turns a plain exponent into the superscript characters it was typed with: "-12" becomes
// superscript minus, one, two. A sign is accepted only in first place; any other character, such
// as the point in "1.5", clears ok, and the form is then incomplete and must not be used. Empty
// input also clears ok.
QByteArray SuperscriptForm(const QByteArray& ascii, bool& ok)
{
    static const char* const digits[] = {"\xE2\x81\xB0", "\xC2\xB9",     "\xC2\xB2",     "\xC2\xB3",
                                         "\xE2\x81\xB4", "\xE2\x81\xB5", "\xE2\x81\xB6", "\xE2\x81\xB7",
                                         "\xE2\x81\xB8", "\xE2\x81\xB9"};
    QByteArray form;
    ok = !ascii.isEmpty();
    for (int i = 0; i < ascii.size(); ++i) {
        const char c = ascii.at(i);
        if (c >= '0' && c <= '9')
            form += digits[c - '0'];
        else if (i == 0 && c == '-')
            form += "\xE2\x81\xBB";
        else if (i == 0 && c == '+')
            form += "\xE2\x81\xBA";
        else
            ok = false;
    }
    return form;
}

// What one step of measuring a node does.
struct Action
{
    enum Kind
    {
        Done,      // the node is measured
        Skip,      // an optional part that is absent
        Fail,      // the node cannot be measured
        Child,     // measure a child
        Token,     // find one of `spellings`
        Literal,   // find `text`, quotes around it counting as part of it
        Name,      // find the name `text` of `symbol`
        Separator, // "," or ";" of an argument list
        Exponent   // a superscript exponent
    };
    Kind kind = Done;
    CalcNode* child = nullptr;
    bool definitionBody = false;
    const std::vector<QByteArray>* spellings = nullptr;
    // Index into the node's wsCount where the skip is stored; -1 finds the token without recording
    // anything.
    int byte = -1;
    QByteArray text;
    const CalcSymbol* symbol = nullptr;

    static Action Of(Kind kind)
    {
        Action action;
        action.kind = kind;
        return action;
    }
    static Action ChildOf(CalcNode* node, bool optional = false, bool body = false)
    {
        // A missing child fails the whole measurement unless the grammar allows its absence, as
        // with the arguments of "f()".
        Action action = Of(node ? Child : (optional ? Skip : Fail));
        action.child = node;
        action.definitionBody = body;
        return action;
    }
    static Action TokenOf(int byte, const std::vector<QByteArray>& spellings)
    {
        Action action = Of(Token);
        action.byte = byte;
        action.spellings = &spellings;
        return action;
    }
    static Action LiteralOf(const char* text)
    {
        Action action = Of(text ? Literal : Fail);
        action.byte = 0;
        // fromRawData does not copy: the bytes belong to the node, which must stay unchanged while
        // the action is in use.
        if (text)
            action.text = QByteArray::fromRawData(text, int(std::strlen(text)));
        return action;
    }
    static Action NameOf(int byte, const CalcSymbol* symbol, const QByteArray& name)
    {
        Action action = Of(name.isEmpty() ? Fail : Name);
        action.byte = byte;
        action.symbol = symbol;
        action.text = name;
        return action;
    }
};

// Step `stage` of measuring the node: its tokens and children in source order.
Action StepOf(CalcNode* node, int stage, bool definitionBody)
{
    using A = Action;
    switch (node->type) {
    case Number:
    case DegreesNumber:
        return stage == 0 ? A::LiteralOf(node->right.text) : A::Of(A::Done);
    case Infinity:
        // An infinity node without text of its own is looked for as the infinity sign.
        return stage == 0 ? A::LiteralOf(node->right.text ? node->right.text : "\xE2\x88\x9E")
                          : A::Of(A::Done);
    case ExpressionString:
        return stage == 0 ? A::LiteralOf(node->left.text ? node->left.text : "") : A::Of(A::Done);
    case Reference:
        if (stage > 0)
            return A::Of(A::Done);
        // The symbol is passed along so that FindName can use the spelling recorded for it; a
        // reference without a symbol has only its text to go by.
        if (node->left.symbol)
            return A::NameOf(0, node->left.symbol, node->left.symbol->name);
        return node->right.text ? A::NameOf(0, nullptr, QByteArray(node->right.text)) : A::Of(A::Fail);
    case Add:
    case Subtract:
    case Multiply:
    case Divide:
    case NotEqual:
    case Equal:
    case GreaterEqual:
    case LessEqual:
    case Power:
    case Greater:
    case Less:
        switch (stage) {
        case 0:
            return A::ChildOf(node->left.node);
        case 1:
            // These three types have a single spelling each and no entry in OperatorOf, so they
            // take their token from Fixed.
            if (node->type == Power || node->type == Greater || node->type == Less)
                return A::TokenOf(0, Fixed(node->type == Power ? "^" : (node->type == Greater ? ">" : "<")));
            return A::TokenOf(0, Spellings(OperatorOf(node->type)));
        case 2:
            return A::ChildOf(node->right.node);
        default:
            return A::Of(A::Done);
        }
    // There is no token between the factors, so this node records nothing itself; the gap is
    // counted before the first token of the right operand.
    case ImplicitMultiply:
        return stage == 0 ? A::ChildOf(node->left.node)
                          : (stage == 1 ? A::ChildOf(node->right.node) : A::Of(A::Done));
    case UnaryPlus:
    case UnaryMinus:
        return stage == 0 ? A::TokenOf(0, Spellings(OperatorOf(node->type)))
                          : (stage == 1 ? A::ChildOf(node->left.node) : A::Of(A::Done));
    case SuperscriptPower:
        if (stage == 0)
            return A::ChildOf(node->left.node);
        if (stage == 1) {
            // The exponent is written in superscript characters, so its Number node cannot be
            // measured as an ordinary child, which would look for ASCII digits.
            A action = A::Of(A::Exponent);
            action.child = node->right.node;
            return action;
        }
        return A::Of(A::Done);
    case BuiltinCall:
    case UserCall:
    case Transform:
        switch (stage) {
        case 0:
            if (node->type == Transform)
                return A::NameOf(0, nullptr,
                                 node->left.transform ? node->left.transform->GetFunctionName()
                                                      : QByteArray());
            // No symbol is passed for calls, so the names as written are not consulted and the
            // function name is searched for directly.
            return A::NameOf(0, nullptr, node->left.symbol ? node->left.symbol->name : QByteArray());
        case 1:
            return A::TokenOf(1, Fixed("("));
        case 2:
            return A::ChildOf(node->right.node, true);
        case 3:
            return A::TokenOf(2, Fixed(")"));
        default:
            return A::Of(A::Done);
        }
    case FunctionDefinition: {
        // A body that is a Sequence stands in braces and measures its own braces and semicolons;
        // any other body is followed by a ";" that belongs to this node.
        const bool block = node->right.node && node->right.node->type == Sequence;
        switch (stage) {
        case 0:
            return A::TokenOf(-1, Fixed("{"));
        case 1:
            return A::NameOf(0, node->left.symbol,
                             node->left.symbol ? node->left.symbol->name : QByteArray());
        case 2:
            // The search for ")" passes over the parameter list, which has no nodes here. Neither
            // this token nor the opening brace is recorded, hence byte -1.
            return A::TokenOf(-1, Fixed(")"));
        case 3:
            return A::TokenOf(1, Fixed("}"));
        case 4:
            return A::TokenOf(2, Fixed("="));
        case 5:
            return A::ChildOf(node->right.node, false, block);
        case 6:
            return block ? A::Of(A::Skip) : A::TokenOf(3, Fixed(";"));
        default:
            return A::Of(A::Done);
        }
    }
    case ArgumentList:
        switch (stage) {
        case 0:
            return A::ChildOf(node->left.node);
        case 1:
            return A::Of(A::Separator);
        case 2:
            return A::ChildOf(node->right.node);
        default:
            return A::Of(A::Done);
        }
    case Sequence:
        switch (stage) {
        case 0:
            // Only the sequence directly under a definition has braces. Its own children are
            // pushed without the flag, so a nested sequence does not look for a second pair.
            return definitionBody ? A::TokenOf(0, Fixed("{")) : A::Of(A::Skip);
        case 1:
            return A::ChildOf(node->left.node);
        case 2:
            return A::TokenOf(1, Fixed(";"));
        case 3:
            return A::ChildOf(node->right.node, true);
        case 4:
            return definitionBody ? A::TokenOf(2, Fixed("}")) : A::Of(A::Skip);
        default:
            return A::Of(A::Done);
        }
    case Assignment:
    case BadAssignment:
        switch (stage) {
        case 0:
            return A::NameOf(0, node->left.symbol,
                             node->left.symbol ? node->left.symbol->name : QByteArray());
        case 1:
            return A::TokenOf(1, Fixed("="));
        case 2:
            return A::ChildOf(node->right.node);
        default:
            return A::Of(A::Done);
        }
    case Parentheses:
        return stage == 0 ? A::TokenOf(0, Fixed("("))
                          : (stage == 1 ? A::ChildOf(node->left.node)
                                        : (stage == 2 ? A::TokenOf(1, Fixed(")")) : A::Of(A::Done)));
    case ModelRange:
        switch (stage) {
        case 0:
            return A::TokenOf(0, Fixed("{"));
        case 1:
            return A::ChildOf(node->left.node);
        case 2:
            return A::TokenOf(1, Fixed(";"));
        case 3:
            return A::ChildOf(node->right.node, true);
        case 4:
            return A::TokenOf(2, Fixed("}"));
        default:
            return A::Of(A::Done);
        }
    case ValueRange:
        return stage == 0 ? A::ChildOf(node->left.node)
                          : (stage == 1 ? A::TokenOf(0, Fixed(".."))
                                        : (stage == 2 ? A::ChildOf(node->right.node) : A::Of(A::Done)));
    case BranchIfThen:
        switch (stage) {
        case 0:
            return A::TokenOf(0, Fixed("if"));
        case 1:
            return A::ChildOf(node->left.node);
        case 2:
            return A::TokenOf(1, Fixed("then"));
        case 3:
            return A::ChildOf(node->right.node);
        case 4:
            return A::TokenOf(2, Fixed(";"));
        default:
            return A::Of(A::Done);
        }
    case BranchIfThenElse:
        // This node covers only "if" and the condition; the "then" and "else" tokens are measured
        // by a BranchThenElse node.
        return stage == 0 ? A::TokenOf(0, Fixed("if"))
                          : (stage == 1 ? A::ChildOf(node->left.node)
                                        : (stage == 2 ? A::ChildOf(node->right.node) : A::Of(A::Done)));
    case BranchThenElse:
        switch (stage) {
        case 0:
            return A::TokenOf(0, Fixed("then"));
        case 1:
            return A::ChildOf(node->left.node);
        case 2:
            return A::TokenOf(1, Fixed(";"));
        case 3:
            return A::TokenOf(2, Fixed("else"));
        case 4:
            return A::ChildOf(node->right.node);
        case 5:
            return A::TokenOf(3, Fixed(";"));
        default:
            return A::Of(A::Done);
        }
    // An empty parameter has no text, so it is done at once and leaves the offset where it is.
    case EmptyParameter:
        return A::Of(A::Done);
    default:
        return A::Of(A::Fail);
    }
}

// Holds the walk over one tree and one text. For "a  + 12", the name is found at 0 and the offset
// becomes 1; "+" is found at 3, so the Add node stores 2 in byte 0; "12" is found at 5 with the
// offset at 4, so the number stores 1.
class Measure
{
public:
    Measure(const QByteArray& text, const QHash<const CalcSymbol*, QByteArray>& names)
        : m_text(text), m_names(names)
    {
    }

    // Each node on the stack waits with the number of its next step; one entry
    // per level of the tree.
    bool Run(CalcNode* root)
    {
        struct Frame
        {
            CalcNode* node;
            int stage;
            bool definitionBody;
        };
        std::vector<Frame> stack;
        stack.push_back({root, 0, false});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            // The node and the stage must be used up before the push below: push_back may move the
            // stack's storage and leave the frame reference dangling.
            const Action action = StepOf(frame.node, frame.stage, frame.definitionBody);
            CalcNode* node = frame.node;
            ++frame.stage;
            switch (action.kind) {
            case Action::Done:
                stack.pop_back();
                break;
            case Action::Skip:
                break;
            case Action::Fail:
                return false;
            case Action::Child:
                stack.push_back({action.child, 0, action.definitionBody});
                break;
            case Action::Token:
                if (!Find(node, action.byte, action.spellings->data(), int(action.spellings->size()), false))
                    return false;
                break;
            case Action::Literal:
                if (!Find(node, action.byte, &action.text, 1, true))
                    return false;
                break;
            case Action::Name:
                if (!FindName(node, action.byte, action.symbol, action.text))
                    return false;
                break;
            case Action::Separator:
                if (!Find(node, 0, Fixed(",").data(), 2, false))
                    return false;
                // Byte 3 holds the separator character itself, not a count. Both spellings are one
                // byte long, so it lies directly before the new offset.
                node->wsCount[3] = quint8(m_text.at(m_offset - 1));
                break;
            case Action::Exponent: {
                const CalcNode* exponent = action.child;
                // Only a plain number can be written as a superscript exponent; anything else
                // cannot be matched with the text.
                if (exponent == nullptr || exponent->type != Number || exponent->right.text == nullptr)
                    return false;
                bool ok = false;
                const QByteArray form = SuperscriptForm(QByteArray(exponent->right.text), ok);
                // The skip goes into the exponent's own node, not into the power node.
                if (!ok || !Find(action.child, 0, &form, 1, false))
                    return false;
                break;
            }
            }
        }
        return true;
    }

private:
    void Store(CalcNode* node, int byte, int skipped)
    {
        // A count is one byte, so a longer gap is stored as 255, while the offset still moves by
        // the full distance.
        if (node && byte >= 0)
            node->wsCount[byte] = quint8(qBound(0, skipped, 255));
    }

    // Finds the earliest of the spellings from the offset; stores the skip and
    // moves past the token. With quotes, a name between double quotes counts its
    // opening quote as part of it.
    bool Find(CalcNode* node, int byte, const std::vector<QByteArray>& spellings, bool quotes)
    {
        return Find(node, byte, spellings.data(), int(spellings.size()), quotes);
    }
    bool Find(CalcNode* node, int byte, const QByteArray* spellings, int count, bool quotes)
    {
        // One pass forward, so that a spelling the text does not use costs no
        // search to its end.
        int best = -1;
        int length = 0;
        const char* text = m_text.constData();
        // Position may equal the text size, so a spelling of length zero can still match at the
        // end.
        for (int position = m_offset; position <= m_text.size() && best < 0; ++position) {
            for (int i = 0; i < count; ++i) {
                const QByteArray& spelling = spellings[i];
                // The earliest position wins, and among spellings that match there the longest
                // one, whatever their order in the list.
                if (spelling.size() <= m_text.size() - position && (best < 0 || spelling.size() > length) &&
                    std::memcmp(text + position, spelling.constData(), std::size_t(spelling.size())) == 0) {
                    best = position;
                    length = spelling.size();
                }
            }
        }
        if (best < 0)
            return false;
        int skipped = best - m_offset;
        int end = best + length;
        // For a blank followed by "\"Close\"", the bare name is found at 2. The opening quote at 1
        // is taken off the skip, leaving 1, and the offset moves past the closing quote to 8.
        if (quotes && best > 0 && end < m_text.size() && m_text.at(best - 1) == '"' &&
            m_text.at(end) == '"') {
            skipped = qMax(0, skipped - 1);
            ++end;
        }
        Store(node, byte, skipped);
        m_offset = end;
        return true;
    }

    // Tries three ways in turn: the recorded spelling of the symbol, a bracketed column name, and
    // a plain name with or without quotes. A symbol that has a recorded spelling gets no second
    // chance through the other two.
    bool FindName(CalcNode* node, int byte, const CalcSymbol* symbol, const QByteArray& name)
    {
        const auto written = symbol ? m_names.constFind(symbol) : m_names.constEnd();
        if (written != m_names.constEnd()) {
            // As written: white space, then the text right away.
            int position = m_offset;
            while (position < m_text.size()) {
                const CalcCharacters::Decoded d = CalcCharacters::Decode(
                    m_text.constData() + position, std::size_t(m_text.size() - position));
                if (d.length == 0 || !CalcCharacters::IsBlank(d.codePoint))
                    break;
                position += d.length;
            }
            // Unlike Find, this does not search ahead: after blanks, tabs and U+00A0 the recorded
            // spelling must follow at once. A line break in between also makes it fail.
            if (!m_text.mid(position).startsWith(written.value()))
                return false;
            Store(node, byte, position - m_offset);
            m_offset = position + written.value().size();
            return true;
        }
        if (name.startsWith('[') && name.endsWith(']')) {
            // The name is searched without its "]", then the offset moves to just after the next
            // "]". Text between the two is passed over and not counted, so the name "[Close]" also
            // matches "[Close  ]".
            const QByteArray open = name.left(name.size() - 1);
            if (!Find(node, byte, &open, 1, false))
                return false;
            const int close = m_text.indexOf(']', m_offset);
            if (close < 0)
                return false;
            m_offset = close + 1;
            return true;
        }
        // Subscript digits (U+2080-U+2089) may have been typed as "_" and digits.
        const QByteArray candidates[2] = {name, name.contains("\xE2\x82") ? SubscriptsAsTyped(name) : name};
        return Find(node, byte, candidates, candidates[1] != name ? 2 : 1, true);
    }

    // Both references point at the caller's objects, so a Measure must not outlive the call that
    // made it.
    const QByteArray& m_text;
    const QHash<const CalcSymbol*, QByteArray>& m_names;
    // The first byte not yet matched; it moves forward only, past each token found.
    int m_offset = 0;
};

} // namespace

// Returns false without touching the tree when there is no root or no text. After a later failure,
// the counts stored up to that point stay in the nodes, so they are complete only when the result
// is true. Text left over after the last token does not make the result false.
bool MeasureWhitespace(CalcNode* root, const QByteArray& text,
                       const QHash<const CalcSymbol*, QByteArray>& namesAsWritten)
{
    if (root == nullptr || text.isEmpty())
        return false;
    Measure measure(text, namesAsWritten);
    return measure.Run(root);
}
