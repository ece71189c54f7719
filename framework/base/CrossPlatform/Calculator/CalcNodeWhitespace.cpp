/*
 * Measures the white space of an expression by walking its tree and its source text side by side,
 * storing in each node's wsCount how many bytes were skipped before its tokens. Measure keeps a
 * stack of tasks and one offset into the text: Expand turns a node into tasks for its tokens and
 * children, and Do runs them in source order. Most tokens are searched for from the offset
 * onwards, so the tree must belong to this very text. The first token not found ends the walk.
 */
#include "Calculator/CalcNodeWhitespace.h"

#include "Calculator/CalcCharacters.h"
#include "Calculator/CalcNode.h"
#include "Calculator/CalcSymbol.h"
#include "Calculator/ZCalcTransformCall.h"

#include <vector>

namespace {

using namespace CalcNodeType;

// One step of the walk: measure a node, or find one of its tokens.
struct Task
{
    enum Kind
    {
        Node,        // expand a node into its tokens and children
        Token,       // one of `spellings`
        Name,        // a symbol's or function's name
        Literal,     // a literal's text
        Separator,   // "," or ";" of an argument list
        Exponent     // a superscript exponent
    };
    Kind kind;
    // The node whose wsCount receives the skip, or null for a token that is only passed over. For
    // Exponent it is the exponent's number node, not the power.
    CalcNode* node;
    int byte; // wsCount index receiving the count; -1 when not stored
    // Name uses just the first entry; Node and Exponent leave the list empty.
    std::vector<QByteArray> spellings;
    const CalcSymbol* symbol = nullptr;
    // Set for a Sequence that is the body of a function definition, whose braces must be measured
    // too.
    bool definitionBody = false;
};

// The ASCII operator and the other characters accepted for it. A token without a list of its own
// ends up with the one for "<=", so pass only what OperatorOf returns for an operator. The lists
// are static, so the returned reference stays valid.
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

// Unary and binary signs share one spelling list. Expand calls this only for types listed here, so
// the null of the default case does not reach Spellings.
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
    // Lets one "_" in, before the first subscript digit only: x followed by U+2081 and U+2082
    // becomes "x_12".
    bool underscore = false;
    for (int i = 0; i < name.size();) {
        const CalcCharacters::Decoded d = CalcCharacters::Decode(name.constData() + i, std::size_t(name.size() - i));
        if (d.length > 0 && d.codePoint >= 0x2080 && d.codePoint <= 0x2089) {
            if (!underscore)
                typed += '_';
            underscore = true;
            typed += char('0' + (d.codePoint - 0x2080));
            i += d.length;
            continue;
        }
        // Where nothing decodes, a single byte is copied, so the loop still moves on.
        const int width = d.length > 0 ? d.length : 1;
        typed += name.mid(i, width);
        i += width;
    }
    return typed;
}

// Rewrites an exponent's ASCII text in superscript characters, because the node keeps plain digits
// while the source holds the raised ones. Only digits and one leading sign are accepted: "-12"
// converts, while "2.5" or an empty text clears ok, and the returned form must then be ignored.
// The digits need a table since their encodings differ in length.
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

// Good for one Run, as the offset is not rewound. It keeps references to the text and the names,
// so both must outlive it.
class Measure
{
public:
    Measure(const QByteArray& text, const QHash<const CalcSymbol*, QByteArray>& names)
        : m_text(text), m_names(names)
    {
    }

    // An explicit stack replaces recursion, so a deeply nested expression does not use up the call
    // stack. Counts stored before a failure stay in the nodes.
    bool Run(CalcNode* root)
    {
        m_tasks.push_back({Task::Node, root, -1, {}});
        while (!m_tasks.empty()) {
            // Moved out before it runs, because Do may push tasks and make the vector reallocate.
            Task task = std::move(m_tasks.back());
            m_tasks.pop_back();
            if (!Do(task))
                return false;
        }
        return true;
    }

private:
    void Store(CalcNode* node, int byte, int skipped)
    {
        // One byte holds the count, so 300 skipped bytes are stored as 255.
        if (node && byte >= 0)
            node->wsCount[byte] = quint8(qBound(0, skipped, 255));
    }

    // Finds the earliest of the spellings from the offset; stores the skip and
    // moves past the token. With quotes, a name between double quotes counts its
    // opening quote as part of it.
    bool Find(CalcNode* node, int byte, const std::vector<QByteArray>& spellings, bool quotes)
    {
        int best = -1;
        int length = 0;
        for (const QByteArray& spelling : spellings) {
            const int found = m_text.indexOf(spelling, m_offset);
            // The earliest match wins, whatever its place in the list; at the same position the
            // longer spelling wins, so a token is not cut short at its prefix.
            if (found >= 0 && (best < 0 || found < best || (found == best && spelling.size() > length))) {
                best = found;
                length = spelling.size();
            }
        }
        if (best < 0)
            return false;
        // Everything between the last token and this one counts, in bytes and not in characters.
        int skipped = best - m_offset;
        int end = best + length;
        // For a space followed by "ab" in quotes, searched from 0, the name is found at 2 and ends
        // at 4. The skip drops from 2 to 1 and the offset moves to 5, past the closing quote. The
        // lower bound of 0 covers an opening quote that lies before the offset.
        if (quotes && best > 0 && end < m_text.size() && m_text.at(best - 1) == '"' && m_text.at(end) == '"') {
            skipped = qMax(0, skipped - 1);
            ++end;
        }
        Store(node, byte, skipped);
        m_offset = end;
        return true;
    }

    // Tries the most exact knowledge first: the name as written for this symbol, then a bracketed
    // name, then a search for the stored name. A symbol with a written form that is not in place
    // fails at once; the later ways are not tried.
    bool FindName(CalcNode* node, int byte, const CalcSymbol* symbol, const QByteArray& name)
    {
        const auto written = symbol ? m_names.constFind(symbol) : m_names.constEnd();
        if (written != m_names.constEnd()) {
            // As written: white space, then the text right away.
            int position = m_offset;
            while (position < m_text.size()) {
                const CalcCharacters::Decoded d = CalcCharacters::Decode(m_text.constData() + position,
                                                                         std::size_t(m_text.size() - position));
                // Only blanks may be stepped over here, unlike in Find, so another character makes
                // the comparison below fail.
                if (d.length == 0 || !CalcCharacters::IsBlank(d.codePoint))
                    break;
                position += d.length;
            }
            if (!m_text.mid(position).startsWith(written.value()))
                return false;
            Store(node, byte, position - m_offset);
            m_offset = position + written.value().size();
            return true;
        }
        // The closing bracket is looked for separately, which allows text before it: the name
        // "[col]" also matches "[col ]", and the offset ends after the bracket.
        if (name.startsWith('[') && name.endsWith(']')) {
            if (!Find(node, byte, {name.left(name.size() - 1)}, false))
                return false;
            const int close = m_text.indexOf(']', m_offset);
            if (close < 0)
                return false;
            m_offset = close + 1;
            return true;
        }
        // The stored name may hold subscript digits where the source has "_1", so both forms are
        // searched for.
        std::vector<QByteArray> candidates{name};
        const QByteArray typed = SubscriptsAsTyped(name);
        if (typed != name)
            candidates.push_back(typed);
        return Find(node, byte, candidates, true);
    }

    void Push(Task task) { m_tasks.push_back(std::move(task)); }
    // A null child is accepted here but fails the whole walk when Do reaches it. Test an optional
    // child before pushing it.
    void PushNode(CalcNode* node, bool definitionBody = false)
    {
        Task task{Task::Node, node, -1, {}};
        task.definitionBody = definitionBody;
        Push(std::move(task));
    }
    void PushToken(CalcNode* node, int byte, std::vector<QByteArray> spellings)
    {
        Push({Task::Token, node, byte, std::move(spellings)});
    }
    // The symbol is only the key to its written form; a null one makes FindName go by the name
    // alone.
    void PushName(CalcNode* node, int byte, const CalcSymbol* symbol, const QByteArray& name)
    {
        Task task{Task::Name, node, byte, {name}};
        task.symbol = symbol;
        Push(std::move(task));
    }

    // Pushes the steps of a node in reverse, so that they run in source order.
    bool Expand(CalcNode* node, bool definitionBody)
    {
        // The index given with each token is its fixed place in wsCount for that node type, so
        // whoever reads the counts relies on these numbers. A child's own leading space is stored
        // in the child.
        switch (node->type) {
        case Number:
        case DegreesNumber:
            if (node->right.text == nullptr)
                return false;
            Push({Task::Literal, node, 0, {QByteArray(node->right.text)}});
            return true;
        case Infinity:
            Push({Task::Literal, node, 0, {QByteArray(node->right.text ? node->right.text : "\xE2\x88\x9E")}});
            return true;
        case Reference:
            // A reference without a symbol still has its text to search for; with neither there is
            // nothing to find and the walk fails.
            if (node->left.symbol)
                PushName(node, 0, node->left.symbol, node->left.symbol->name);
            else if (node->right.text)
                PushName(node, 0, nullptr, QByteArray(node->right.text));
            else
                return false;
            return true;
        case Add:
        case Subtract:
        case Multiply:
        case Divide:
        case NotEqual:
        case Equal:
        case GreaterEqual:
        case LessEqual:
            // For "a + b" the tasks run as a, +, b: a is found at 0, then + with 1 byte skipped,
            // then b with 1 byte skipped.
            PushNode(node->right.node);
            PushToken(node, 0, Spellings(OperatorOf(node->type)));
            PushNode(node->left.node);
            return true;
        case Power:
        case Greater:
        case Less:
            PushNode(node->right.node);
            PushToken(node, 0, {node->type == Power ? "^" : (node->type == Greater ? ">" : "<")});
            PushNode(node->left.node);
            return true;
        // No token stands between the factors, so nothing is stored here; the space between them
        // goes to the first measured token of the right one.
        case ImplicitMultiply:
            PushNode(node->right.node);
            PushNode(node->left.node);
            return true;
        case UnaryPlus:
        case UnaryMinus:
            PushNode(node->left.node);
            PushToken(node, 0, Spellings(OperatorOf(node->type)));
            return true;
        case SuperscriptPower:
            // The count goes into place 0 of the exponent's own node, as for an ordinary number.
            Push({Task::Exponent, node->right.node, 0, {}});
            PushNode(node->left.node);
            return true;
        case BuiltinCall:
        case UserCall:
        case Transform: {
            // Places 0, 1 and 2 are the name, "(" and ")". A call without arguments has no right
            // child, and the space inside its parentheses counts for ")".
            PushToken(node, 2, {")"});
            if (node->right.node)
                PushNode(node->right.node);
            PushToken(node, 1, {"("});
            QByteArray name;
            if (node->type == Transform)
                name = node->left.transform ? node->left.transform->GetFunctionName() : QByteArray();
            else
                name = node->left.symbol ? node->left.symbol->name : QByteArray();
            if (name.isEmpty())
                return false;
            // The null symbol keeps the names as written out of it: a called function is searched
            // for by its stored name.
            PushName(node, 0, nullptr, name);
            return true;
        }
        // For "{f(x)} = x;" the tasks find "{", the name, ")", "}", "=", the body and ";". The
        // search for ")" jumps over the parameter list, which is not measured. The stored counts
        // are 0 for f, 0 for "}", 1 for "=" and 0 for ";". A Sequence as body brings its own
        // braces, so it gets no final ";" here.
        case FunctionDefinition: {
            CalcNode* body = node->right.node;
            if (body && body->type == Sequence) {
                PushNode(body, true);
            } else {
                PushToken(node, 3, {";"});
                PushNode(body);
            }
            PushToken(node, 2, {"="});
            PushToken(node, 1, {"}"});
            PushToken(nullptr, -1, {")"});
            if (node->left.symbol == nullptr)
                return false;
            PushName(node, 0, node->left.symbol, node->left.symbol->name);
            PushToken(nullptr, -1, {"{"});
            return true;
        }
        case ArgumentList:
            PushNode(node->right.node);
            // Either separator may be written; Do also records which one was found.
            Push({Task::Separator, node, 0, {",", ";"}});
            PushNode(node->left.node);
            return true;
        case Sequence:
            if (definitionBody)
                PushToken(node, 2, {"}"});
            // The right side is missing when nothing follows the semicolon.
            if (node->right.node)
                PushNode(node->right.node);
            PushToken(node, 1, {";"});
            PushNode(node->left.node);
            if (definitionBody)
                PushToken(node, 0, {"{"});
            return true;
        case Assignment:
        case BadAssignment:
            PushNode(node->right.node);
            PushToken(node, 1, {"="});
            if (node->left.symbol == nullptr)
                return false;
            PushName(node, 0, node->left.symbol, node->left.symbol->name);
            return true;
        case Parentheses:
            PushToken(node, 1, {")"});
            PushNode(node->left.node);
            PushToken(node, 0, {"("});
            return true;
        case ExpressionString:
            Push({Task::Literal, node, 0, {QByteArray(node->left.text ? node->left.text : "")}});
            return true;
        case ModelRange:
            PushToken(node, 2, {"}"});
            // The second part is optional, but the ";" before it is still required.
            if (node->right.node)
                PushNode(node->right.node);
            PushToken(node, 1, {";"});
            PushNode(node->left.node);
            PushToken(node, 0, {"{"});
            return true;
        case ValueRange:
            PushNode(node->right.node);
            PushToken(node, 0, {".."});
            PushNode(node->left.node);
            return true;
        case BranchIfThen:
            PushToken(node, 2, {";"});
            PushNode(node->right.node);
            PushToken(node, 1, {"then"});
            PushNode(node->left.node);
            PushToken(node, 0, {"if"});
            return true;
        // Only "if" belongs to this node; "then" and "else" are measured by the right child, a
        // BranchThenElse in a complete statement.
        case BranchIfThenElse:
            PushNode(node->right.node);
            PushNode(node->left.node);
            PushToken(node, 0, {"if"});
            return true;
        // In "then b; else c;" places 0 to 3 belong to "then", the first ";", "else" and the last
        // ";".
        case BranchThenElse:
            PushToken(node, 3, {";"});
            PushNode(node->right.node);
            PushToken(node, 2, {"else"});
            PushToken(node, 1, {";"});
            PushNode(node->left.node);
            PushToken(node, 0, {"then"});
            return true;
        // Has no token and leaves the offset alone, so blanks around it count for the next token.
        case EmptyParameter:
            return true;
        // A type without a case here fails the whole measurement, so a new node type needs its own
        // case.
        default:
            return false;
        }
    }

    bool Do(const Task& task)
    {
        switch (task.kind) {
        case Task::Node:
            return task.node && Expand(task.node, task.definitionBody);
        case Task::Token:
            return Find(task.node, task.byte, task.spellings, false);
        case Task::Literal:
            // With quotes allowed, a quoted text takes its two quote marks along instead of
            // leaving them in the neighbouring counts.
            return Find(task.node, task.byte, task.spellings, true);
        case Task::Name:
            return FindName(task.node, task.byte, task.symbol, task.spellings.front());
        case Task::Separator:
            if (!Find(task.node, task.byte, task.spellings, false))
                return false;
            // Both separators are one byte long, so the byte just before the offset is the one
            // found; place 3 keeps the character itself, not a count.
            task.node->wsCount[3] = quint8(m_text.at(m_offset - 1));
            return true;
        case Task::Exponent: {
            // Only a plain number can be written raised; another exponent node ends the walk.
            if (task.node == nullptr || task.node->type != Number || task.node->right.text == nullptr)
                return false;
            bool ok = false;
            const QByteArray form = SuperscriptForm(QByteArray(task.node->right.text), ok);
            return ok && Find(task.node, 0, {form}, false);
        }
        }
        return false;
    }

    const QByteArray& m_text;
    const QHash<const CalcSymbol*, QByteArray>& m_names;
    std::vector<Task> m_tasks;
    // Byte position just after the last token found. It never moves back, which is why the tasks
    // must run in source order.
    int m_offset = 0;
};

} // namespace

// Returns true only when the whole tree was matched; after false the counts may be partly filled
// and should not be used. Text left over after the last token is neither measured nor reported.
bool MeasureWhitespace(CalcNode* root, const QByteArray& text, const QHash<const CalcSymbol*, QByteArray>& namesAsWritten)
{
    if (root == nullptr || text.isEmpty())
        return false;
    Measure measure(text, namesAsWritten);
    return measure.Run(root);
}
