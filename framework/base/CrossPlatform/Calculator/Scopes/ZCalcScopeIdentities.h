#pragma once

// The identities one line's result had as each class of result source: an
// immediate calculation, a calculated column and a model range. When an
// expression turns from one class into another and back, the scope finds the
// source it had before here, so a column edited into a single value and back
// gets its first column (and what reads it) back. Result kinds map onto the
// three classes by DataClass; kind 0 (or less) has none.
//
// GUI thread, no locks; owned by its scope container.

#include <QUuid>

#include <array>
#include <vector>

class ZCalcScopeIdentities
{
public:
    // The class of a result kind: 1 immediate, 2 column, 3 model range, 0 none.
    static int DataClass(int kind) { return kind <= 0 ? 0 : (kind - 1) % 3 + 1; }

    // Notes that the source oldEuid (of oldKind) became newEuid (of newKind):
    // a record that already holds either side takes the other one too.
    void Record(int oldKind, const QUuid& oldEuid, int newKind, const QUuid& newEuid);
    // The source of newKind's class that oldEuid (of oldKind) had, or null.
    QUuid Lookup(int oldKind, int newKind, const QUuid& oldEuid) const;

    int GetCount() const { return int(m_records.size()); }
    void Clear() { m_records.clear(); }

private:
    using Identity = std::array<QUuid, 3>;
    std::vector<Identity> m_records;
};
