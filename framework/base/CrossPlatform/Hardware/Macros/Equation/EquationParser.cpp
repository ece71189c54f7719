/*
 * Splits equation text into typed tokens and links them into an expression tree. Parse tokenizes
 * the whole text, sets aside a leading result name, and starts BuildTree, which calls itself for
 * each opening parenthesis. A level gathers a run of nodes, InfixToTree orders the run by
 * precedence, and Deliver hands the outcome to the level above. The recursion shares one cursor
 * and one depth counter. The token list owns the nodes, so the tree's pointers die with the next
 * Parse.
 */
#include "Hardware/Macros/Equation/EquationParser.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>

namespace {

const QString kDelimiters = QStringLiteral("(),;=+-*/^%");

bool IsDelimiter(QChar c)
{
    return kDelimiters.contains(c);
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Tells whether a "-" after this node subtracts; a closing parenthesis counts, since it ends an
// operand.
bool IsOperand(const EquationParserNode* node)
{
    return node->type == EquationParserNode::Name || node->type == EquationParserNode::Number ||
           node->token == QLatin1String(")");
}

// With this, 2^3^2 is 2^(3^2) = 512 and not (2^3)^2 = 64.
bool GroupsRight(const EquationParserNode* node)
{
    return node->token == QLatin1String("^");
}

} // namespace

EquationParser::EquationParser() = default;

EquationParser::~EquationParser() = default;

QStringList EquationParser::GetTokens() const
{
    QStringList tokens;
    for (const auto& node : m_tokens)
        tokens.append(node->token);
    return tokens;
}

bool EquationParser::Parse(const QString& text)
{
    m_tokens.clear();
    m_resultName.clear();
    m_root = nullptr;
    Tokenize(text);

    m_cursor = 0;
    // For "v=[1]*2" the name becomes "v" and building starts at token 2, behind the "=".
    if (m_tokens.size() >= 2 && m_tokens[1]->token == QLatin1String("=")) {
        m_resultName = m_tokens[0]->token;
        m_cursor = 2;
    }
    m_depth = 0;
    EquationParserNode* root = nullptr;
    if (!BuildTree(root) || !root)
        return false;
    m_root = root;
    return true;
}

void EquationParser::Tokenize(const QString& text)
{
    QString accumulator;
    bool inNumber = false;
    bool afterExponent = false;
    for (const QChar c : text) {
        const bool exponentMarker = inNumber && (c == QLatin1Char('e') || c == QLatin1Char('E'));
        // A sign directly after the exponent letter belongs to the number, so "2e-3" is one token
        // while "2-3" is three.
        const bool exponentSign = afterExponent && (c == QLatin1Char('+') || c == QLatin1Char('-'));
        const bool delimiter = IsDelimiter(c) && !exponentSign;
        const bool space = c.isSpace();
        if (!space && !delimiter) {
            if (!inNumber) {
                // Only a digit at the start of a token opens a number; "x2" and "[1]" stay names.
                if (IsDigit(c) && accumulator.isEmpty())
                    inNumber = true;
                accumulator.append(c);
                afterExponent = exponentMarker;
                continue;
            }
            if (IsDigit(c) || c == QLatin1Char('.') || exponentMarker || exponentSign) {
                accumulator.append(c);
                afterExponent = exponentMarker;
                continue;
            }
            // Any other character ends the number and starts a token of its own.
            AddToken(accumulator);
            // "2x" therefore becomes two tokens, and with no operator between them InfixToTree
            // refuses the run.
            accumulator = c;
            inNumber = false;
            afterExponent = false;
            continue;
        }
        if (!accumulator.isEmpty()) {
            AddToken(accumulator);
            accumulator.clear();
        }
        if (delimiter)
            AddToken(QString(c));
        inNumber = false;
        afterExponent = false;
    }
    if (!accumulator.isEmpty())
        AddToken(accumulator);
}

void EquationParser::AddToken(const QString& text)
{
    auto node = std::make_unique<EquationParserNode>();
    node->token = text;
    if (text == QLatin1String("+") || text == QLatin1String("-")) {
        node->type = EquationParserNode::Operator;
        node->precedence = 1;
    } else if (text == QLatin1String("*") || text == QLatin1String("/") || text == QLatin1String("%")) {
        node->type = EquationParserNode::Operator;
        node->precedence = 2;
    } else if (text == QLatin1String("^")) {
        node->type = EquationParserNode::Operator;
        node->precedence = 3;
    } else if (text == QLatin1String("!")) {
        node->type = EquationParserNode::Operator;
        node->precedence = 4;
    } else if (text == QLatin1String("(")) {
        node->type = EquationParserNode::Punctuation;
        // A name turns into a function only once the parenthesis behind it is seen, so the token
        // already stored is retyped.
        if (!m_tokens.empty() && m_tokens.back()->type == EquationParserNode::Name)
            m_tokens.back()->type = EquationParserNode::Function;
    } else if (text == QLatin1String(")") || text == QLatin1String(",")) {
        node->type = EquationParserNode::Punctuation;
    } else if (text.startsWith(QLatin1Char('.')) || IsDigit(text.at(0))) {
        node->type = EquationParserNode::Number;
        // A "-" that cannot be a two-operand operator is the number's sign.
        const size_t count = m_tokens.size();
        // In "2*-3" the token before the "-" is an operator, so the number becomes "-3"; in "a-3"
        // the "-" stays an operator. A "-" before a name is not folded and still needs a left
        // operand.
        if (count >= 1 && m_tokens[count - 1]->token == QLatin1String("-") &&
            (count == 1 || !IsOperand(m_tokens[count - 2].get()))) {
            m_tokens.pop_back();
            node->token.prepend(QLatin1Char('-'));
        }
    } else {
        // A ";" also lands here, so "a;b" leaves three operands and no tree is built.
        node->type = EquationParserNode::Name;
    }
    m_tokens.push_back(std::move(node));
}

// A function collects the node as its next argument; any other target is replaced by it. The
// height is tested before the node is linked, so a refused argument leaves the function unchanged.
bool EquationParser::Deliver(EquationParserNode*& out, EquationParserNode* node)
{
    if (out && out->type == EquationParserNode::Function) {
        if (node->height + 1 > kMaxTreeHeight) {
            qDebug("Failed to build tree: nested too deeply");
            return false;
        }
        out->children.append(node);
        out->height = std::max(out->height, node->height + 1);
    } else {
        out = node;
    }
    return true;
}

bool EquationParser::BuildTree(EquationParserNode*& out)
{
    // The destructor lowers the depth again on every return path. The top level counts as one, so
    // 31 nested parentheses pass and the next is refused.
    struct DepthGuard
    {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(m_depth);
    if (m_depth > kMaxNesting) {
        qDebug("Failed to build tree: parentheses nested more than %d deep", kMaxNesting);
        return false;
    }

    QVector<EquationParserNode*> list;
    while (true) {
        if (m_cursor >= int(m_tokens.size())) {
            // The end of the text closes what is still open.
            EquationParserNode* node = InfixToTree(list);
            if (!node) {
                qDebug("Failed to build tree:2");
                return false;
            }
            return Deliver(out, node);
        }
        EquationParserNode* token = m_tokens[size_t(m_cursor)].get();
        ++m_cursor;
        if (token->token == QLatin1String("(")) {
            if (!list.isEmpty() && list.back()->type == EquationParserNode::Function) {
                // The list's own element is passed by reference: its type is Function, so the
                // arguments are added to that node and the pointer in the list stays.
                if (!BuildTree(list.back())) {
                    qDebug("Failed to build tree");
                    return false;
                }
            } else {
                EquationParserNode* inner = nullptr;
                if (!BuildTree(inner) || !inner) {
                    qDebug("Failed to build tree");
                    return false;
                }
                list.append(inner);
            }
            continue;
        }
        if (token->token == QLatin1String(")") || token->token == QLatin1String(",")) {
            // An empty run gives null, so "f()" and "f(a,)" both fail.
            EquationParserNode* node = InfixToTree(list);
            if (!node) {
                qDebug("Failed to build tree:1");
                return false;
            }
            if (!Deliver(out, node))
                return false;
            if (token->token == QLatin1String(")"))
                return true;
            list.clear();
            continue;
        }
        list.append(token);
    }
}

// Keeps one stack of operands and one of waiting operators. In a+b*c the "*" binds tighter than
// the waiting "+", so both wait and the "*" is applied first, taking b and c. An operator is
// linked in place, so a node can be used in one tree only.
EquationParserNode* EquationParser::InfixToTree(const QVector<EquationParserNode*>& list)
{
    QVector<EquationParserNode*> operands;
    QVector<EquationParserNode*> operators;
    bool ok = true;
    const auto apply = [&](EquationParserNode* op) {
        // A missing operand, as in "a+", only marks the failure here; the loops below still empty
        // the operator stack, and null is returned at the end.
        if (operands.size() < 2) {
            ok = false;
            return;
        }
        EquationParserNode* right = operands.takeLast();
        EquationParserNode* left = operands.takeLast();
        op->children.prepend(right);
        op->children.prepend(left);
        op->height = std::max({op->height, left->height + 1, right->height + 1});
        if (op->height > kMaxTreeHeight)
            ok = false;
        operands.append(op);
    };
    for (EquationParserNode* node : list) {
        // An operator that already has children is the finished tree of an inner parenthesis, as
        // the "+" in (a+b)*c, and counts as an operand.
        if (node->type != EquationParserNode::Operator || !node->children.isEmpty()) {
            operands.append(node);
            continue;
        }
        // Equal precedence pops first, so a-b-c is (a-b)-c; ^ groups right.
        while (!operators.isEmpty() &&
               (operators.back()->precedence > node->precedence ||
                (operators.back()->precedence == node->precedence && !GroupsRight(node))))
            apply(operators.takeLast());
        operators.append(node);
    }
    while (!operators.isEmpty())
        apply(operators.takeLast());
    // Exactly one tree must remain: "a b" leaves two operands and an empty run none.
    if (!ok || operands.size() != 1) {
        qDebug("Failed to build tree from infix");
        return nullptr;
    }
    return operands.front();
}
