#pragma once

// A scope as the "Container" element of a document: its lines written as
// "Expression" children by index, and read back with their names resolved in
// line order (a line waits for the names later lines define). The lines
// between two loaded indices stay placeholders until asked for. Made for
// one operation on the scope; GUI thread.

#include "Calculator/Scopes/ZCalcScopeContainer.h"

class ZCalcScopePersistence
{
public:
    explicit ZCalcScopePersistence(ZCalcScopeContainer& container) : m_container(container) {}

    void Save(QDomElement& element);
    void Load(const QDomElement& element);

private:
    // After the lines are read: each line checks itself, waits for the names
    // later lines define, and binds; every line is reported changed once.
    void ResolveAfterLoad();

    ZCalcScopeContainer& m_container;
};
