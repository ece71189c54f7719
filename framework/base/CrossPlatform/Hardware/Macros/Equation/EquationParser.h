#pragma once

#include "Hardware/Macros/Equation/EquationParserNode.h"

#include <QString>
#include <QVector>

#include <memory>
#include <vector>

// Turns the text of a datasheet equation ("v=[1]*2+sqrt([2])") into a tree of
// EquationParserNode: numbers, names, operators with the usual precedence
// (+ - * / % group left, ^ groups right) and function calls with their
// arguments. Names and operators are not checked here; the equation macro
// rejects what it does not know. Made on the stack for one equation; the
// nodes live as long as the parser. Parentheses nest at most kMaxNesting deep
// and a tree grows at most kMaxTreeHeight levels, so a hostile text cannot
// exhaust the stack of whoever walks the tree.
class EquationParser
{
public:
    static constexpr int kMaxNesting = 32;
    static constexpr int kMaxTreeHeight = 128;

    EquationParser();
    ~EquationParser();
    EquationParser(const EquationParser&) = delete;
    EquationParser& operator=(const EquationParser&) = delete;

    // Tokenizes the text and builds the tree; true when a root was built.
    bool Parse(const QString& text);
    // The tree's root after a successful parse, else null.
    const EquationParserNode* GetRoot() const { return m_root; }
    // The name before "=", or empty.
    QString GetResultName() const { return m_resultName; }
    // The tokens of the last parse, in order (for diagnostics).
    QStringList GetTokens() const;

    // Builds one tree from an infix run of nodes; null, with a log line, when
    // the run is not a well-formed expression.
    EquationParserNode* InfixToTree(const QVector<EquationParserNode*>& list);

private:
    void Tokenize(const QString& text);
    void AddToken(const QString& text);
    // One parenthesised level from the cursor on; out receives the tree, or
    // gets the level's arguments as children when it is a function.
    bool BuildTree(EquationParserNode*& out);
    // Hands a finished argument or level to out (see BuildTree).
    bool Deliver(EquationParserNode*& out, EquationParserNode* node);

    QString m_resultName;
    std::vector<std::unique_ptr<EquationParserNode>> m_tokens;
    int m_cursor = 0;
    int m_depth = 0;
    EquationParserNode* m_root = nullptr;
};
