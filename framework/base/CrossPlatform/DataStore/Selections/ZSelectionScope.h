#pragma once

#include "DataStore/Selections/ISelectionSetContainer.h"
#include "DataStore/Selections/ZSelectionEventArgs.h"
#include "DataStore/Selections/ZSelectionSetKey.h"
#include "DataStore/Selections/ZSelectionUpdatedEventArgs.h"
#include "Foundation/Events/ZEvent.h"
#include "Foundation/Xml/ISavable.h"

#include <QList>
#include <QMutex>
#include <QUuid>

#include <memory>
#include <unordered_map>

class ZSelectionSet;

// The selection sets of one owner (a data bundle uses its own id as scope
// id), one per column, and the four events through which the owner learns of
// every selection added, updated, (de)activated or removed in them. Events are
// raised on the thread that changed the set. The set table is safe to search
// from any thread; sets are added and deleted on the thread that owns the
// document.
class ZSelectionScope : public ISelectionSetContainer, public ISavable
{
public:
    explicit ZSelectionScope(const QUuid& scopeId);
    // Destroys the sets (announcing the removal of their selections), then the events.
    ~ZSelectionScope() override;
    ZSelectionScope(const ZSelectionScope&) = delete;
    ZSelectionScope& operator=(const ZSelectionScope&) = delete;

    ZEvent<ZSelectionScope&, ZData::ZSelectionEventArgs&> SelectionAdded;
    ZEvent<ZSelectionScope&, ZData::ZSelectionUpdatedEventArgs&> SelectionUpdated;
    ZEvent<ZSelectionScope&, ZData::ZSelectionEventArgs&> SelectionActivationChanged;
    ZEvent<ZSelectionScope&, ZData::ZSelectionEventArgs&> SelectionRemoved;

    const QUuid& GetScopeID() const { return m_scopeId; }

    // Takes ownership; becomes the set's container; replaces (and destroys)
    // a set with an equal key. Null is ignored.
    void AddSelectionSet(ZSelectionSet* set);
    ZSelectionSet* FindSelectionSet(const ZSelectionSetKey& key) const;
    bool ContainsSelectionSet(const ZSelectionSetKey& key) const;
    void GetSelectionSets(QList<ZSelectionSet*>& sets) const;
    void DeleteSelectionSet(const ZSelectionSetKey& key);
    void DeleteAllSelectionSets();

    void OnSelectionAdded(ZSelectionSet& set, const ZSelection& selection, const ZSelection& second) override;
    void OnSelectionUpdated(ZSelectionSet& set, const ZSelection& selection, const ZSelection& second,
                            const ZSelectionResult& result) override;
    void OnActivationChanged(ZSelectionSet& set, const ZSelection& selection,
                             const ZSelection& second) override;
    void OnSelectionRemoved(ZSelectionSet& set, const QUuid& id, const ZDataToken& token,
                            const ZSelection& selection) override;

    // One "SelectionSet" child per set, carrying the key and the selections.
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

private:
    using SetTable =
        std::unordered_map<ZSelectionSetKey, std::unique_ptr<ZSelectionSet>, ZSelectionSetKeyHash>;

    QUuid m_scopeId;
    mutable QMutex m_mutex;
    SetTable m_sets;
};
