/*
 * Keeps the sets in a hash table by key and turns their callbacks into the scope's events. A set
 * leaves the table in fixed steps: its owning pointer is moved out under the mutex, the mutex is
 * released, the read gate is waited for, and only then is the set destroyed, which calls back into
 * OnSelectionRemoved. Look-ups hand out bare pointers, so a worker must hold the gate from the
 * look-up to its last use. Load goes through AddSelectionSet as well.
 */
#include "DataStore/Selections/ZSelectionScope.h"
#include "DataStore/Selections/ZSelectionReadGate.h"

#include "DataStore/Selections/ZSelectionSet.h"

#include <QDomDocument>
#include <QDomElement>
#include <QMutexLocker>

#include <vector>

namespace {

const QString kSelectionSet = QStringLiteral("SelectionSet");

} // namespace

ZSelectionScope::ZSelectionScope(const QUuid& scopeId) : m_scopeId(scopeId) {}

ZSelectionScope::~ZSelectionScope()
{
    // The dying sets call back into this scope, so they must go while its events and overrides
    // still exist.
    DeleteAllSelectionSets();
}

void ZSelectionScope::AddSelectionSet(ZSelectionSet* set)
{
    if (!set)
        return;
    std::unique_ptr<ZSelectionSet> owned(set);
    set->SetContainer(this);
    std::unique_ptr<ZSelectionSet> replaced;
    {
        QMutexLocker lock(&m_mutex);
        std::unique_ptr<ZSelectionSet>& slot = m_sets[set->GetKey()];
        // Adding the set that the slot already holds: the temporary owner must let go, or it would
        // delete the set the table still owns.
        if (slot.get() == set) {
            owned.release();
            return;
        }
        // For a new key the slot was just created empty, so nothing is replaced and the wait below
        // is skipped.
        replaced = std::move(slot);
        slot = std::move(owned);
    }
    // Destroyed outside the table's lock (its removals raise events), once no
    // worker reads it.
    if (replaced)
        ZSelectionReadGate::WaitForReaders();
}

ZSelectionSet* ZSelectionScope::FindSelectionSet(const ZSelectionSetKey& key) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_sets.find(key);
    return it == m_sets.end() ? nullptr : it->second.get();
}

bool ZSelectionScope::ContainsSelectionSet(const ZSelectionSetKey& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_sets.find(key) != m_sets.end();
}

void ZSelectionScope::GetSelectionSets(QList<ZSelectionSet*>& sets) const
{
    sets.clear();
    QMutexLocker lock(&m_mutex);
    for (const auto& entry : m_sets)
        sets.append(entry.second.get());
}

void ZSelectionScope::DeleteSelectionSet(const ZSelectionSetKey& key)
{
    std::unique_ptr<ZSelectionSet> set;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_sets.find(key);
        if (it == m_sets.end())
            return;
        set = std::move(it->second);
        m_sets.erase(it);
    }
    // The local pointer destroys the set on return, after this wait and with the mutex free.
    ZSelectionReadGate::WaitForReaders();
}

void ZSelectionScope::DeleteAllSelectionSets()
{
    std::vector<std::unique_ptr<ZSelectionSet>> sets;
    {
        QMutexLocker lock(&m_mutex);
        for (auto& entry : m_sets)
            sets.push_back(std::move(entry.second));
        // The table is emptied before any set dies, so a handler of the removal events finds no
        // set here.
        m_sets.clear();
    }
    if (!sets.empty())
        ZSelectionReadGate::WaitForReaders();
    sets.clear();
}

void ZSelectionScope::OnSelectionAdded(ZSelectionSet&, const ZSelection& selection, const ZSelection& second)
{
    if (SelectionAdded.GetHandlerCount() == 0)
        return;
    ZData::ZSelectionEventArgs args(selection, second);
    SelectionAdded.Raise(*this, args);
}

void ZSelectionScope::OnSelectionUpdated(ZSelectionSet&, const ZSelection& selection,
                                         const ZSelection& second, const ZSelectionResult& result)
{
    if (SelectionUpdated.GetHandlerCount() == 0)
        return;
    ZData::ZSelectionUpdatedEventArgs args(selection, second, result);
    SelectionUpdated.Raise(*this, args);
}

void ZSelectionScope::OnActivationChanged(ZSelectionSet&, const ZSelection& selection,
                                          const ZSelection& second)
{
    if (SelectionActivationChanged.GetHandlerCount() == 0)
        return;
    ZData::ZSelectionEventArgs args(selection, second);
    SelectionActivationChanged.Raise(*this, args);
}

void ZSelectionScope::OnSelectionRemoved(ZSelectionSet&, const QUuid&, const ZDataToken&,
                                         const ZSelection& selection)
{
    if (SelectionRemoved.GetHandlerCount() == 0)
        return;
    // A removal has no second selection, so the removed one fills both places.
    ZData::ZSelectionEventArgs args(selection, selection);
    SelectionRemoved.Raise(*this, args);
}

void ZSelectionScope::Save(QDomElement& element)
{
    if (element.isNull())
        return;
    QList<ZSelectionSet*> sets;
    // Works on a copy of the pointers, so the table's mutex is not held while the sets write
    // themselves.
    GetSelectionSets(sets);
    for (ZSelectionSet* set : sets) {
        QDomElement child = element.ownerDocument().createElement(kSelectionSet);
        ZSelectionSetKey key = set->GetKey();
        key.Save(child);
        set->Save(child);
        element.appendChild(child);
    }
}

void ZSelectionScope::Load(const QDomElement& element)
{
    for (QDomElement child = element.firstChildElement(kSelectionSet); !child.isNull();
         child = child.nextSiblingElement(kSelectionSet)) {
        ZSelectionSetKey key;
        key.Load(child);
        auto set = std::make_unique<ZSelectionSet>(key);
        set->Load(child);
        // The set is filled before it is added, and a later child with an equal key replaces the
        // earlier one.
        AddSelectionSet(set.release());
    }
}
