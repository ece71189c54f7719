#pragma once

#include <QString>
#include <QVector>

// One node of a parsed datasheet equation: a number, a name, a two-operand
// operator or a function call. The parser that made it owns it; the tree only
// links nodes. An operator's children are its left and right operands, a
// function's its arguments in order.
struct EquationParserNode
{
    enum Type
    {
        Punctuation = 0,
        Number = 1,
        Operator = 2,
        Function = 3,
        Name = 4
    };

    QString token;
    int type = Punctuation;
    // 1 for + and -, 2 for *, / and %, 3 for ^, 4 for !, 0 otherwise.
    int precedence = 0;
    QVector<EquationParserNode*> children;
    // Levels of the subtree below and including this node.
    int height = 1;
};
