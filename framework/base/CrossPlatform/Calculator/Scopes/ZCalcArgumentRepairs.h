#pragma once

#include <QStringList>

class ZCalcScopedExpression;

// Rewrites a line's tree where an older document wrote calls the calculator
// now reads differently: smoothing windows become odd numbers from 5 to
// 999999 (the number's text follows its value), and an integral or a
// derivative missing its independent argument gets a new numbered symbol
// named after the last argument's column ("h" becomes "h2"). The line's
// texts are dropped after a change. GUI thread.
class ZCalcArgumentRepairs
{
public:
    explicit ZCalcArgumentRepairs(ZCalcScopedExpression& line) : m_line(line) {}

    // True when a window changed.
    bool NormalizeSmoothWindows();
    // The names of the symbols the new arguments were made after and of the
    // new ones, in order; true when an argument was added.
    bool AddMissingIndependentArguments(QStringList& oldNames, QStringList& newNames);

private:
    ZCalcScopedExpression& m_line;
};
