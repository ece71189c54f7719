/*
 * Keeps selections in a tree of scopes and sets, with an index from selection id to scope id and
 * set key; calls that get just an id look it up there and hand the work to the set. One mutex
 * guards the scope table and the index, and is released before scopes are destroyed or column
 * readers forgotten, because selection threads take it for their own lookups. Scopes leave the
 * table first, then the read gate waits for readers, then they are destroyed. Row deletions are
 * undone from a stack of records, newest first.
 */
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionReadGate.h"

#include "DataStore/Selections/ISelectionSetContainer.h"
#include "DataStore/Selections/ZSelectionScope.h"
#include "DataStore/Selections/ZSelectionSet.h"
#include "DataStore/Selections/ZSelectionThread.h"
#include "Foundation/Process/ZExperimentUIDManager.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QMutexLocker>
#include <QSet>

#include <iterator>

namespace {

const QString kScope = QStringLiteral("SelectionScope");
const QString kScopeId = QStringLiteral("SelectionScopeID");

std::unique_ptr<ZSelectionManager>& SelectionManagerSingleton()
{
    // A function-local static is built on first call, so use during the start of the program does
    // not depend on the order in which globals are initialised.
    static std::unique_ptr<ZSelectionManager> instance;
    return instance;
}

} // namespace

ZSelectionManager::ZSelectionManager() = default;

ZSelectionManager::~ZSelectionManager()
{
    while (!m_deletions.empty())
        m_deletions.pop_back();
    RemoveAllScopes();
}

ZSelectionManager& ZSelectionManager::Instance()
{
    if (!SelectionManagerSingleton())
        SelectionManagerSingleton() = std::make_unique<ZSelectionManager>();
    return *SelectionManagerSingleton();
}

void ZSelectionManager::CreateInstance()
{
    Instance();
}

void ZSelectionManager::DeleteInstance()
{
    // References obtained from Instance dangle after this; a later call of Instance makes a new,
    // empty manager.
    SelectionManagerSingleton().reset();
}

void ZSelectionManager::AddScope(const QUuid& scopeId)
{
    QMutexLocker lock(&m_mutex);
    // The lookup inserts a null slot for a new id. A scope that exists already is kept with its
    // sets.
    auto& slot = m_scopes[scopeId];
    if (!slot)
        slot = std::make_unique<ZSelectionScope>(scopeId);
}

bool ZSelectionManager::HasScope(const QUuid& scopeId) const
{
    QMutexLocker lock(&m_mutex);
    return m_scopes.find(scopeId) != m_scopes.end();
}

ZSelectionScope* ZSelectionManager::FindScope(const QUuid& scopeId) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_scopes.find(scopeId);
    return it == m_scopes.end() ? nullptr : it->second.get();
}

QUuid ZSelectionManager::CreateSelection(const ZDataToken& token, const QUuid& scopeId)
{
    ZSelectionScope* scope = FindScope(scopeId);
    if (!scope)
        return QUuid();
    const ZSelectionSetKey key(token);
    // Cannot be null here, as the scope was found above.
    ZSelectionSet* set = FindOrCreateSelectionSet(token, scopeId);
    const ZSelection selection(ZExperimentUIDManager::Instance().CreateUID(), token);
    set->AddSelection(selection, false);
    if (ISelectionSetContainer* container = set->GetContainer())
        container->OnSelectionAdded(*set, selection, ZSelection());
    QMutexLocker lock(&m_mutex);
    // Later calls find the selection by its id through this entry. The set is stored as a key, not
    // a pointer, so the entry stays usable when the set is deleted and created again.
    m_index.emplace(selection.GetID(), Location{scopeId, key});
    return selection.GetID();
}

ZSelection ZSelectionManager::FindSelection(const QUuid& id) const
{
    const ZSelectionSet* set = FindSetOfSelection(id);
    return set ? set->GetSelection(id) : ZSelection();
}

void ZSelectionManager::UpdateOrAddSelection(const ZSelection& selection, bool force, bool notify,
                                             const ZSelectionResult& result)
{
    // Works for ids in the index only; an id that was not created or loaded here is ignored.
    ZSelectionSet* set = FindSetOfSelection(selection.GetID());
    if (!set)
        return;
    // RemoveSelection leaves the index entry in place, so a removed selection whose set still
    // exists can come back through this branch.
    if (!set->ContainsSelection(selection.GetID())) {
        set->AddSelection(selection, true);
        // An index range that was just added is updated with force, whatever the caller asked.
        if (selection.GetType() == ZSelection::IndexRange)
            force = true;
    }
    set->UpdateSelection(selection, force, notify, result);
}

void ZSelectionManager::QueueSelectionUpdate(const ZSelection& first, const ZSelection& second,
                                             ZData::ISelectionColumnReader* firstReader,
                                             ZData::ISelectionColumnReader* secondReader)
{
    // Only the second selection's id is looked up; it decides whose thread does the scan.
    ZSelectionSet* set = FindSetOfSelection(second.GetID());
    if (!set)
        return;
    set->GetOrCreateThread(*this).Queue(first, second, firstReader, secondReader);
}

void ZSelectionManager::ForgetReader(const ZData::ISelectionColumnReader* reader)
{
    if (!reader)
        return;
    // The scopes are collected under the lock and visited without it. Forgetting a reader waits
    // for a running scan, and a selection thread may itself be waiting for this mutex in
    // FindSetOfSelection, so holding it would deadlock.
    QList<ZSelectionScope*> scopes;
    {
        QMutexLocker lock(&m_mutex);
        for (const auto& entry : m_scopes)
            scopes.append(entry.second.get());
    }
    for (ZSelectionScope* scope : scopes) {
        QList<ZSelectionSet*> sets;
        scope->GetSelectionSets(sets);
        for (ZSelectionSet* set : sets) {
            // A set that has had no update queued may have no thread, and then there is nothing to
            // wait for.
            if (ZSelectionThread* thread = set->GetThread())
                thread->ForgetReader(reader);
        }
    }
}

void ZSelectionManager::RemoveSelection(const QUuid& id)
{
    // The location is copied so that the lock can go before the set is changed; deleting the set
    // may have to stop a thread that is waiting for this mutex.
    Location location;
    ZSelectionScope* scope = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_index.find(id);
        if (found == m_index.end())
            return;
        location = found->second;
        const auto it = m_scopes.find(location.scopeId);
        if (it == m_scopes.end())
            return;
        scope = it->second.get();
    }
    ZSelectionSet* set = scope->FindSelectionSet(location.key);
    if (!set)
        return;
    set->RemoveSelection(id);
    // The set goes with its last user selection, even if other selections remain in it. Pointers
    // to the set are invalid after this call.
    if (set->UserSelectionCount() == 0)
        scope->DeleteSelectionSet(location.key);
}

void ZSelectionManager::RemoveSelectionSet(const ZDataToken& token, const QUuid& scopeId)
{
    if (ZSelectionScope* scope = FindScope(scopeId))
        scope->DeleteSelectionSet(ZSelectionSetKey(token));
}

void ZSelectionManager::RemoveRunSelections(const QUuid& id)
{
    if (ZSelectionSet* set = FindSetOfSelection(id))
        set->RemoveRunSelections(id);
}

void ZSelectionManager::ClearSelectionSet(const QUuid& id)
{
    if (ZSelectionSet* set = FindSetOfSelection(id))
        set->ClearSelections();
}

bool ZSelectionManager::IsValueInValueRange(const QUuid& id, const ZDataValue& value) const
{
    const ZSelectionSet* set = FindSetOfSelection(id);
    return set && set->IsValueInValueRange(value);
}

ZSelectionSet* ZSelectionManager::FindSetOfSelection(const QUuid& id) const
{
    // The lock covers the lookup and does not keep the returned set alive afterwards.
    // CopySelections holds the read gate for that reason.
    QMutexLocker lock(&m_mutex);
    const auto found = m_index.find(id);
    if (found == m_index.end())
        return nullptr;
    const auto it = m_scopes.find(found->second.scopeId);
    if (it == m_scopes.end())
        return nullptr;
    return it->second->FindSelectionSet(found->second.key);
}

ZSelectionSet* ZSelectionManager::FindSelectionSet(const QUuid& scopeId, const ZSelectionSetKey& key) const
{
    const ZSelectionScope* scope = FindScope(scopeId);
    return scope ? scope->FindSelectionSet(key) : nullptr;
}

std::vector<ZSelection> ZSelectionManager::CopySelections(const QUuid& scopeId,
                                                          const ZSelectionSetKey& key) const
{
    std::vector<ZSelection> selections;
    // Taken before the lookup. A scope being removed leaves the table before WaitForReaders is
    // called, so this copy either finds no set or finishes before the set is destroyed.
    ZSelectionReadGate::Hold hold;
    if (const ZSelectionSet* set = FindSelectionSet(scopeId, key))
        set->CopySelections(selections);
    return selections;
}

ZSelectionSet* ZSelectionManager::FindOrCreateSelectionSet(const ZDataToken& token, const QUuid& scopeId)
{
    ZSelectionScope* scope = FindScope(scopeId);
    if (!scope)
        return nullptr;
    const ZSelectionSetKey key(token);
    if (ZSelectionSet* set = scope->FindSelectionSet(key))
        return set;
    auto set = std::make_unique<ZSelectionSet>(key);
    ZSelectionSet* raw = set.get();
    // The scope takes over the set; the raw pointer is kept because the unique_ptr is empty after
    // the release.
    scope->AddSelectionSet(set.release());
    return raw;
}

QUuid ZSelectionManager::ScopeOfSelection(const QUuid& id) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_index.find(id);
    return found == m_index.end() ? QUuid() : found->second.scopeId;
}

QUuid ZSelectionManager::AdjustForDeletedRows(const ZDataToken& token, const QUuid& scopeId,
                                              uint32_t firstRow, uint32_t lastRow)
{
    // Besides unset rows, this refuses a reversed span, for which the unsigned row count below
    // would wrap around.
    if (firstRow == ZSelection::NoIndex || lastRow == ZSelection::NoIndex || lastRow < firstRow)
        return QUuid();
    const ZSelectionSetKey key(token);
    ZSelectionSet* set = FindSelectionSet(scopeId, key);
    if (!set)
        return QUuid();
    // Rows 10..14 give n = 5. An index range 20..30 then becomes 15..25, 5..12 becomes 5..9, 5..30
    // becomes 5..25, 12..30 becomes 10..25, and 11..13 is removed.
    const uint32_t n = lastRow - firstRow + 1;
    std::vector<ZSelection> selections;
    // The loop works on a copy, because it removes and updates selections in the set as it goes.
    set->CopySelections(selections);
    auto record = std::make_unique<DeletionRecord>();
    for (ZSelection& selection : selections) {
        // Ranges that end before the first deleted row keep their indices and need no undo.
        if (selection.GetType() != ZSelection::IndexRange || selection.GetHighIndex() < firstRow)
            continue;
        // Saved before SetIndexRange changes the copy, so the record holds the old range.
        record->saved.push_back(selection);
        const uint32_t low = selection.GetLowIndex();
        const uint32_t high = selection.GetHighIndex();
        if (firstRow <= low && high <= lastRow) {
            set->RemoveSelection(selection.GetID());
            continue;
        }
        // The subtractions cannot wrap: low and high both lie above lastRow here, so each result
        // is at least firstRow. In the next branch low < firstRow, so firstRow is at least 1.
        if (lastRow < low)
            selection.SetIndexRange(low - n, high - n); // wholly after the deleted rows
        else if (low < firstRow && high <= lastRow)
            selection.SetIndexRange(low, firstRow - 1); // ends inside them
        else if (low < firstRow)
            selection.SetIndexRange(low, high - n); // spans them
        else
            selection.SetIndexRange(firstRow, high - n); // begins inside them
        set->UpdateSelection(selection, false, true, ZSelectionResult());
    }
    record->recordId = ZExperimentUIDManager::Instance().CreateUID();
    record->key = key;
    record->scopeId = scopeId;
    const QUuid id = record->recordId;
    m_deletions.push_back(std::move(record));
    return id;
}

void ZSelectionManager::RestoreDeletedRows(const QUuid& recordId)
{
    // Adjustments must be undone in reverse order. After records A and B, a call with A does
    // nothing until B has been restored, since the older indices are only right once the later
    // deletion is undone.
    if (m_deletions.empty() || m_deletions.back()->recordId != recordId)
        return;
    const std::unique_ptr<DeletionRecord> record = std::move(m_deletions.back());
    // The record is used up even when its set no longer exists and nothing can be restored.
    m_deletions.pop_back();
    ZSelectionSet* set = FindSelectionSet(record->scopeId, record->key);
    if (!set)
        return;
    // The saved copies hold the full old ranges, so no index arithmetic is needed to undo the
    // shift.
    for (const ZSelection& saved : record->saved)
        set->UpdateSelection(saved, false, true, ZSelectionResult());
}

int ZSelectionManager::GetDeletionRecordCount() const
{
    return static_cast<int>(m_deletions.size());
}

void ZSelectionManager::Reset()
{
    RemoveAllScopes();
}

void ZSelectionManager::RemoveAllScopes()
{
    std::map<QUuid, std::unique_ptr<ZSelectionScope>> scopes;
    {
        QMutexLocker lock(&m_mutex);
        // The swap empties the table under the lock, so from here on lookups by other threads find
        // no scope.
        scopes.swap(m_scopes);
    }
    // Destroyed without the manager's lock (a selection thread that is being
    // stopped may be waiting for it), once no worker reads their sets.
    if (!scopes.empty())
        ZSelectionReadGate::WaitForReaders();
    scopes.clear();
    QMutexLocker lock(&m_mutex);
    // Cleared after the scopes are gone. Until then a lookup by id finds its index entry but no
    // scope, and returns null.
    m_index.clear();
}

// Called once the scope is in the table, so that an indexed id leads to a scope that can be found.
// The lock is taken per set, after the selections are copied.
void ZSelectionManager::IndexUserSelections(ZSelectionScope& scope)
{
    QList<ZSelectionSet*> sets;
    scope.GetSelectionSets(sets);
    for (ZSelectionSet* set : sets) {
        std::vector<ZSelection> selections;
        set->CopyUserSelections(selections);
        QMutexLocker lock(&m_mutex);
        for (const ZSelection& selection : selections)
            m_index[selection.GetID()] = Location{scope.GetScopeID(), set->GetKey()};
    }
}

void ZSelectionManager::Save(QDomElement& element)
{
    if (element.isNull())
        return;
    // Held for the whole loop, so the scope table cannot change while it is written.
    QMutexLocker lock(&m_mutex);
    for (const auto& entry : m_scopes) {
        QDomElement child = element.ownerDocument().createElement(kScope);
        child.setAttribute(kScopeId, entry.first.toString());
        entry.second->Save(child);
        element.appendChild(child);
    }
}

// Relies on Load having removed the index entries of a scope with the same id; otherwise loading a
// scope over itself would drop its selections as repeats.
void ZSelectionManager::DropRepeatedSelections(ZSelectionScope& scope)
{
    QSet<QUuid> seen;
    QList<ZSelectionSet*> sets;
    scope.GetSelectionSets(sets);
    for (ZSelectionSet* set : sets) {
        std::vector<ZSelection> selections;
        set->CopyUserSelections(selections);
        // Ids are gathered under the lock and removed after it is released, so the set is not
        // called with the mutex held.
        std::vector<QUuid> repeated;
        {
            QMutexLocker lock(&m_mutex);
            for (const ZSelection& selection : selections) {
                const QUuid& id = selection.GetID();
                // If two sets of the scope hold the same id, the set visited first keeps it and
                // the later one loses it.
                if (seen.contains(id) || m_index.find(id) != m_index.end())
                    repeated.push_back(id);
                else
                    seen.insert(id);
            }
        }
        // The scope is not in the table yet: nobody hears these removals.
        for (const QUuid& id : repeated) {
            qWarning().noquote() << QStringLiteral(
                                        "Ignoring a saved selection that repeats the selection id %1 "
                                        "of another selection")
                                        .arg(id.toString());
            set->RemoveSelection(id);
        }
    }
}

void ZSelectionManager::Load(const QDomElement& element)
{
    // Tracks the ids met in this element alone. A repeat within the element is skipped, so the
    // first one wins, while a scope the manager had before is replaced.
    QSet<QUuid> loadedScopes;
    for (QDomElement child = element.firstChildElement(kScope); !child.isNull();
         child = child.nextSiblingElement(kScope)) {
        const QUuid scopeId(child.attribute(kScopeId));
        if (loadedScopes.contains(scopeId)) {
            qWarning().noquote() << QStringLiteral(
                                        "Ignoring a saved selection scope that repeats the scope id %1")
                                        .arg(scopeId.toString());
            continue;
        }
        loadedScopes.insert(scopeId);
        auto scope = std::make_unique<ZSelectionScope>(scopeId);
        scope->Load(child);
        {
            // The selections of a scope that the loaded one replaces leave the index with it.
            QMutexLocker lock(&m_mutex);
            // Erasing moves on through the returned iterator, as the erased one is no longer
            // valid.
            for (auto it = m_index.begin(); it != m_index.end();)
                it = it->second.scopeId == scopeId ? m_index.erase(it) : std::next(it);
        }
        DropRepeatedSelections(*scope);
        // Stays valid after the move below, which passes on ownership but leaves the scope object
        // where it is.
        ZSelectionScope& loaded = *scope;
        // Declared outside the locked block so that the old scope outlives the lock and is
        // destroyed without it.
        std::unique_ptr<ZSelectionScope> replaced;
        {
            QMutexLocker lock(&m_mutex);
            replaced = std::move(m_scopes[scopeId]);
            m_scopes[scopeId] = std::move(scope);
        }
        // The old scope has left the table, so new readers cannot reach it; this waits for those
        // that already did.
        if (replaced)
            ZSelectionReadGate::WaitForReaders();
        replaced.reset();
        // Comes last, when the loaded scope is in the table and the one it replaced is gone.
        IndexUserSelections(loaded);
    }
}
