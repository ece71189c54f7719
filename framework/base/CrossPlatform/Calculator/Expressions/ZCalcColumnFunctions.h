#pragma once

// The column functions of a line's expression: how many its tree calls, the
// one the expression computes itself (the single transform), and the hidden
// expressions (ZCalcInternalExpression) made for the others, each computing
// its call as a hidden calculated column that the line's evaluation reads.
// It also chooses the nodes the line's bindings are made of: the column
// references the line reads itself and the calls whose hidden columns it
// reads.
//
// The hidden expressions live until the next ReleaseHidden (the owner's next
// check) or until this object goes. Releasing one gives its call back to the
// owner (the call record forgets the hidden column) and deletes its hidden
// source for good.
//
// GUI thread. The owner stops its evaluation jobs, and through StopJobs those
// of the hidden expressions, before it changes anything here.

#include "Calculator/Tree/CalcPointerList.h"

#include <QSet>
#include <QString>
#include <QUuid>
#include <memory>
#include <vector>

struct CalcNode;
struct CalcSymbol;
class ZCalcExpression;
class ZCalcFunctionBaseTransform;
class ZCalcInternalExpression;

class ZCalcColumnFunctions
{
public:
    // The owner is the line whose nodes the hidden expressions compute.
    explicit ZCalcColumnFunctions(ZCalcExpression& owner);
    // Releases the hidden expressions.
    ~ZCalcColumnFunctions();
    ZCalcColumnFunctions(const ZCalcColumnFunctions&) = delete;
    ZCalcColumnFunctions& operator=(const ZCalcColumnFunctions&) = delete;

    // The number of Transform nodes of the tree, as the last count found.
    int GetCount() const { return m_count; }
    // The Transform node the owner computes itself; null when there is none.
    CalcNode* GetSingle() const { return m_single; }
    // Counts the Transform nodes of the tree; with takeSingle, the only one
    // becomes the single transform.
    void Count(CalcNode* root, bool takeSingle);
    // No count and no single transform (the hidden expressions stay).
    void Forget();
    // Forgets the single transform only (its tree went away).
    void ForgetSingle() { m_single = nullptr; }

    // Appends to `bound` the nodes the owner's bindings are made of, from the
    // tree and the column references of its check, and makes a hidden
    // expression for every call that needs one, named after ownerName:
    // without calls, the column references; with one outer call, what it
    // reads (that call becomes the single transform), only calls nested in
    // it getting a hidden expression; with several, each call that reads a
    // column gets one. What a call reads stays bound too, as the owner
    // computes the call itself while nothing reads its hidden column.
    void ChooseBoundNodes(CalcNode* root, const CalcPointerList<CalcNode>& measurements,
                          const QString& ownerName, CalcPointerList<CalcNode>& bound);

    int GetHiddenCount() const { return int(m_hidden.size()); }
    // The hidden expression at the index; null out of range.
    ZCalcInternalExpression* GetHidden(int index) const;
    // Deletes the hidden expressions with their hidden sources; every call
    // record that named one's column forgets it.
    void ReleaseHidden();

    // The hidden expressions' jobs stop (and are waited for) and go on again.
    void StopJobs();
    void ResumeJobs();

    // The owner's symbol changes, passed on to every hidden expression.
    void MarkSymbol(const CalcSymbol* symbol, bool deleted, bool unbind);
    void MarkSymbols(const QSet<const CalcSymbol*>& symbols, bool deleted, bool unbind);
    // Whether a hidden expression referred to old.
    bool ReplaceSymbol(CalcSymbol* old, CalcSymbol* replacement);
    // Every hidden expression takes the angle mode and, when anyone follows
    // it, raises an options change (changed and userAction as the owner's).
    void SetAngleMode(bool degrees, bool changed, bool userAction);

    // The transform object of the single transform; null without one.
    ZCalcFunctionBaseTransform* GetTransform() const;
    // The single transform's restart row for the run and row; false without one.
    bool QueryTransform(const QUuid& run, int row, int& restartRow) const;

private:
    void ProcessNodes(const CalcPointerList<CalcNode>& nodes, bool firstPass, const QString& ownerName,
                      CalcPointerList<CalcNode>& bound);
    bool CreateHidden(CalcNode* transform, const QString& ownerName);

    ZCalcExpression& m_owner;
    int m_count = 0;
    CalcNode* m_single = nullptr;
    std::vector<std::unique_ptr<ZCalcInternalExpression>> m_hidden;
};
