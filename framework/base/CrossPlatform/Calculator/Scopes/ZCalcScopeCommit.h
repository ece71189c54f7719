#pragma once

// A calculation transaction's working scope and its target: the working
// scope takes copies of the target's lines (by their texts, each copy tagged
// with its source line's index), and later applies its lines to the target,
// but only when every line it would write still parses there. Made for one
// operation on the working scope; GUI thread.

#include "Calculator/Scopes/ZCalcScopeContainer.h"

class ZCalcScopeCommit
{
public:
    explicit ZCalcScopeCommit(ZCalcScopeContainer& container) : m_container(container) {}

    // Takes copies of the source's lines; false when a line cannot be copied
    // whole.
    bool CopyFrom(ZCalcScopeContainer* source);
    // Applies the lines to the target: euids gives, by working line, the EUID
    // a line new to the target takes; results receives, by tag, the EUID of
    // the target line a working line became. False, before the target
    // changes, when a line would no longer parse there.
    bool CommitTo(ZCalcScopeContainer* target, const QList<QUuid>& euids, QMap<int, QUuid>& results);

private:
    // Parses the text into the scope, inserted before the line or assigned
    // at it; the line index, or -1 when nothing was placed.
    int PlaceText(const QString& text, int index, bool insert, const QUuid& euid,
                  ZCalcParserLib::ICalculationTransactionInfo* info);
    // Whether the text parses here with an acceptable status (nothing kept).
    bool ParsesAcceptably(const QString& text);
    // Whether every line the commit would write into the target parses.
    bool CommitWouldParse(ZCalcScopeContainer* target);

    ZCalcScopeContainer& m_container;
};
