#pragma once

#include <QList>
#include <QUuid>

// What a score formula reads now: the columns its text refers to, behind
// the calculated source that shows its result. A game is saved with its
// formulas bound to the targets and the measurements chosen then; the
// controller learns from here which ones it has to re-bind after an open.
// GUI thread.
class KNScoreFormulaReads
{
public:
    // The columns the formula behind the calculated source refers to, in the
    // order of its text; empty without the source or its formula.
    static QList<QUuid> Columns(const QUuid& scoreSourceId);
    // The first of the candidates that the formula refers to; null when it
    // refers to none of them.
    static QUuid FirstRead(const QUuid& scoreSourceId, const QList<QUuid>& candidates);
};
