#pragma once

// Puts a parsed expression on one line of a scope while keeping the
// identities of the data sources behind the lines: a column that is edited
// keeps its source, a line that now names another symbol renames or
// undefines the old one, a definition moved from another line takes that
// line's source with it, and an expression that turns from one class of
// result into another (single value, column, model range) and back gets its
// earlier source back from the scope's identities. Afterwards the symbol the
// line defines and everything that reads it are brought up to date, and the
// data sets the line reads are subscribed (those it no longer reads let go).
//
// Made for one operation on the scope; GUI thread.

#include "Calculator/Scopes/ZCalcScopeContainer.h"

class ZCalcScopePlacement
{
public:
    enum class Variant
    {
        // The target line is empty.
        Fill,
        // The target line is new and the name's earlier source becomes its own.
        FillKeepIdentity,
        // The target line's expression is replaced.
        Replace,
        // The target line defines the same name again.
        Redefine,
        // The definition moves from line `from` to the target; `from` empties.
        Move
    };

    explicit ZCalcScopePlacement(ZCalcScopeContainer& container) : m_container(container) {}

    // The scope owns the expression afterwards.
    void Place(Variant variant, int target, int from, ZCalcExpression* expression, const QUuid& euid,
               ZCalcParserLib::ICalculationTransactionInfo* info);

    // The kind of result the expression will have (a result kind of
    // ZCalcExpression), asking the source euid names when the tree cannot tell.
    static int MorphKind(ZCalcExpression* expression, const QUuid& euid);

private:
    ZCalcScopeContainer& m_container;
};
