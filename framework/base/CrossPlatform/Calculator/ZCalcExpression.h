#pragma once

// A parsed expression: its tree, the options it was parsed with and its check
// result. The parser builds one from every parse, failed parses included (their
// tree keeps the text and marks the error), and hands it to the scope that
// keeps the line. Evaluation, bindings and rechecks join with the expression
// objects of the evaluator.

#include "Calculator/CalcCheckResult.h"

struct CalcNode;
struct CalcSymbol;

// The parse options an expression keeps: degrees mode, decimal comma and the
// third option saved with it.
struct CalcExpressionOptions
{
    bool usesDeg = false;
    bool usesDC = false;
    bool usesTM = false;
};

class ZCalcExpression
{
public:
    // No tree, status 4.
    ZCalcExpression();
    // Takes the tree; the status is the given one with a tree, else 4.
    ZCalcExpression(const CalcExpressionOptions& options, CalcNode* root, qint32 status);
    // Takes the tree and copies the check result (status 4 without tree).
    ZCalcExpression(const CalcExpressionOptions& options, CalcNode* root, const CalcCheckResult& check);
    ~ZCalcExpression();
    ZCalcExpression(const ZCalcExpression&) = delete;
    ZCalcExpression& operator=(const ZCalcExpression&) = delete;

    bool HasTree() const { return m_root != nullptr; }
    CalcNode* GetRoot() const { return m_root; }
    // Replaces the tree (the old one is released).
    void SetRoot(CalcNode* root);
    // Hands the tree out; the expression no longer has one.
    CalcNode* TakeRoot();
    const CalcExpressionOptions& GetOptions() const { return m_options; }
    const CalcCheckResult& GetCheckResult() const { return m_check; }
    CalcCheckResult& GetCheckResult() { return m_check; }
    // The target of an Assignment or BadAssignment root, else null.
    CalcSymbol* AssignedSymbol() const;

private:
    CalcNode* m_root = nullptr;
    CalcExpressionOptions m_options;
    CalcCheckResult m_check;
};
