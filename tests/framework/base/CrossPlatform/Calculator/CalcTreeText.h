#pragma once

// Expression trees written as s-expressions for test expectations:
// (+ a b) (- a b) (* a b) (/ a b) (i* a b) for an implicit product, (^ a b),
// (s^ a b) for a superscript power, comparisons by their operator, (neg a),
// (pos a), (paren a), (abs a), calls (column functions bound to their
// transforms too) as (name arguments...) with _ for an empty
// argument, (= name value), (bad= name "text"), "text" for an expression
// string, (range low high count) with R for a continuous range, (if c t) and
// (if c t e). Literals show their text, references their symbol's name, with
// {unit} and {unit group:number} for a unit and a data set.

#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"

#include <string>

namespace calctest {

inline std::string Name(const CalcSymbol* symbol)
{
    return symbol ? symbol->name.toStdString() : std::string("<null>");
}

inline std::string TreeText(const CalcNode* node)
{
    using namespace CalcNodeType;
    if (node == nullptr)
        return "<null>";
    const auto two = [](const char* op, const CalcNode* n) {
        return std::string("(") + op + " " + TreeText(n->left.node) + " " + TreeText(n->right.node) + ")";
    };
    const auto one = [](const char* op, const CalcNode* n) {
        return std::string("(") + op + " " + TreeText(n->left.node) + ")";
    };
    switch (node->type) {
    case Number:
    case DegreesNumber:
    case Infinity:
        return node->right.text ? node->right.text : "<no text>";
    case Reference: {
        if (node->left.symbol == nullptr)
            return std::string("?") + (node->right.text ? node->right.text : "");
        std::string text = Name(node->left.symbol);
        if (const CalcNode* unit = node->right.node) {
            text += "{" + std::to_string(unit->left.integer);
            if (unit->right.node)
                text += " " + std::to_string(unit->right.node->left.integer) + ":" +
                        std::to_string(unit->right.node->right.integer);
            text += "}";
        }
        return text;
    }
    case UnresolvedColumn:
        return "[?]";
    case Add:
        return two("+", node);
    case Subtract:
        return two("-", node);
    case Multiply:
        return two("*", node);
    case Divide:
        return two("/", node);
    case ImplicitMultiply:
        return two("i*", node);
    case Power:
        return two("^", node);
    case SuperscriptPower:
        return two("s^", node);
    case Greater:
        return two(">", node);
    case Less:
        return two("<", node);
    case NotEqual:
        return two("<>", node);
    case Equal:
        return two("==", node);
    case GreaterEqual:
        return two(">=", node);
    case LessEqual:
        return two("<=", node);
    case UnaryMinus:
        return one("neg", node);
    case UnaryPlus:
        return one("pos", node);
    case Parentheses:
        return one("paren", node);
    case AbsoluteValue:
        return one("abs", node);
    case BuiltinCall:
    case UserCall:
    case Transform: {
        const CalcSymbol* function =
            node->type == Transform
                ? (node->left.transform ? node->left.transform->GetFunctionSymbol() : nullptr)
                : node->left.symbol;
        std::string text = "(" + Name(function);
        const CalcNode* arguments = node->right.node;
        while (arguments && arguments->type == ArgumentList) {
            text += " " + TreeText(arguments->left.node);
            arguments = arguments->right.node;
        }
        if (arguments)
            text += " " + TreeText(arguments);
        return text + ")";
    }
    case EmptyParameter:
        return "_";
    case Assignment:
        return "(= " + Name(node->left.symbol) + " " + TreeText(node->right.node) + ")";
    case BadAssignment:
        return "(bad= " + Name(node->left.symbol) + " " + TreeText(node->right.node) + ")";
    case ExpressionString:
        return std::string("\"") + (node->left.text ? node->left.text : "") + "\"";
    case ModelRange:
        return "(range " + TreeText(node->left.node->left.node) + " " +
               TreeText(node->left.node->right.node) + " " +
               (node->right.node ? TreeText(node->right.node) : std::string("R")) + ")";
    case BranchIfThen:
        return two("if", node);
    case BranchIfThenElse:
        return "(if " + TreeText(node->left.node) + " " + TreeText(node->right.node->left.node) + " " +
               TreeText(node->right.node->right.node) + ")";
    default:
        return "<type " + std::to_string(node->type) + ">";
    }
}

} // namespace calctest
