#pragma once

// A parsed expression: its tree, the options it was parsed with and its check
// result. The parser builds one from every parse, failed parses included (their
// tree keeps the text and marks the error), checks it, and hands it to the
// scope that keeps the line. The check turns the calls of column functions
// into transforms and keeps what binding needs (the column references).

#include "Calculator/CalcCheckResult.h"
#include "Calculator/CalcPointerList.h"

struct CalcNode;
struct CalcSymbol;
class ICalcNameScopes;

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

    // Runs the semantic checks over the tree and keeps their result; an
    // acceptable tree has its column-function calls turned into transforms.
    // `sources` answers the checks' questions about data sources (may be
    // null); `cycleTarget` stands for the assigned symbol in the test for
    // circular references when the tree assigns a private copy of it. The status.
    qint32 Check(ICalcNameScopes* sources, bool allowMeasurements, CalcSymbol* cycleTarget = nullptr);
    // The references to data columns and the names read while undefined that
    // the last check found.
    const CalcPointerList<CalcNode>& GetMeasurements() const { return m_measurements; }
    const CalcPointerList<CalcSymbol>& GetUndefined() const { return m_undefined; }

private:
    CalcNode* m_root = nullptr;
    CalcExpressionOptions m_options;
    CalcCheckResult m_check;
    CalcPointerList<CalcNode> m_measurements;
    CalcPointerList<CalcSymbol> m_undefined;
};
