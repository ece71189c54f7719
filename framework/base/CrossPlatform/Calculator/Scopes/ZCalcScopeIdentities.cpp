/*
 * Keeps records of three euid slots, one per data class, and folds each change of a result source
 * into the first record that shares a non-null slot with it. A later lookup finds a record by the
 * old euid and reads another slot of it.
 */
#include "Calculator/Scopes/ZCalcScopeIdentities.h"

void ZCalcScopeIdentities::Record(int oldKind, const QUuid& oldEuid, int newKind, const QUuid& newEuid)
{
    Identity triple;
    if (DataClass(newKind) > 0)
        triple[std::size_t(DataClass(newKind) - 1)] = newEuid;
    // Written second, so the old euid keeps the slot when both kinds share a class.
    if (DataClass(oldKind) > 0)
        triple[std::size_t(DataClass(oldKind) - 1)] = oldEuid;
    for (Identity& record : m_records) {
        bool match = false;
        for (std::size_t i = 0; i < 3; ++i)
            match = match || (!triple[i].isNull() && record[i] == triple[i]);
        if (match) {
            for (std::size_t i = 0; i < 3; ++i) {
                if (!triple[i].isNull())
                    record[i] = triple[i];
            }
            return;
        }
    }
    m_records.push_back(triple);
}

QUuid ZCalcScopeIdentities::Lookup(int oldKind, int newKind, const QUuid& oldEuid) const
{
    const int from = DataClass(oldKind), to = DataClass(newKind);
    if (from == 0 || to == 0 || oldEuid.isNull())
        return QUuid();
    for (const Identity& record : m_records) {
        if (record[std::size_t(from - 1)] == oldEuid)
            return record[std::size_t(to - 1)];
    }
    return QUuid();
}
