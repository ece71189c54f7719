#pragma once

#include "DataStore/Selections/ZSelection.h"
#include "DataStore/Selections/ZSelectionResult.h"
#include "DataStore/Selections/ZSelectionSetKey.h"
#include "Foundation/Xml/ISavable.h"

#include <QMutex>
#include <QUuid>

#include <map>
#include <memory>
#include <vector>

class ZSelectionScope;
class ZSelectionSet;

namespace ZData {
class ISelectionColumnReader;
}

// The process-wide registry of selection scopes: creates and removes
// selections, finds the set of a selection by its id, queues two-column
// updates on the selection thread, moves index ranges when rows of a column
// are deleted (and back when the deletion is undone), and saves the whole tree
// as the "SelectionManager" element of the data repository. Runs on the
// thread that owns the document, except FindSetOfSelection and
// FindSelectionSet, which the selection thread calls too.
class ZSelectionManager : public ISavable
{
public:
    ZSelectionManager();
    // Destroys the deletion records, then every scope.
    ~ZSelectionManager() override;
    ZSelectionManager(const ZSelectionManager&) = delete;
    ZSelectionManager& operator=(const ZSelectionManager&) = delete;

    // The process-wide manager, created on first use.
    static ZSelectionManager& Instance();
    static void CreateInstance();
    static void DeleteInstance();

    void AddScope(const QUuid& scopeId);
    bool HasScope(const QUuid& scopeId) const;
    ZSelectionScope* FindScope(const QUuid& scopeId) const;

    // A new active selection of type 0 on the column, announced as added; the
    // null id when the scope does not exist.
    QUuid CreateSelection(const ZDataToken& token, const QUuid& scopeId);
    ZSelection FindSelection(const QUuid& id) const;
    void UpdateOrAddSelection(const ZSelection& selection, bool force, bool notify,
                              const ZSelectionResult& result);
    // Queues the pair with the two column readers on the selection thread of
    // the second selection's set. The readers must stay valid until the scan
    // ends or ForgetReader is called for them.
    void QueueSelectionUpdate(const ZSelection& first, const ZSelection& second,
                              ZData::ISelectionColumnReader* firstReader,
                              ZData::ISelectionColumnReader* secondReader);
    // Called before a column reader goes: scans that read it are abandoned and
    // waited for, and queued requests drop it.
    void ForgetReader(const ZData::ISelectionColumnReader* reader);
    void RemoveSelection(const QUuid& id);
    void RemoveSelectionSet(const ZDataToken& token, const QUuid& scopeId);
    void RemoveRunSelections(const QUuid& id);
    void ClearSelectionSet(const QUuid& id);
    bool IsValueInValueRange(const QUuid& id, const ZDataValue& value) const;

    // Any thread.
    ZSelectionSet* FindSetOfSelection(const QUuid& id) const;
    ZSelectionSet* FindSelectionSet(const QUuid& scopeId, const ZSelectionSetKey& key) const;
    ZSelectionSet* FindOrCreateSelectionSet(const ZDataToken& token, const QUuid& scopeId);
    // Any thread: the selections of the scope's set of the column (none when it
    // has no set), copied while the set cannot go.
    std::vector<ZSelection> CopySelections(const QUuid& scopeId, const ZSelectionSetKey& key) const;
    QUuid ScopeOfSelection(const QUuid& id) const;

    // Rows first..last of the column were deleted: index ranges after them
    // move down, ranges inside them go, ranges that reach into them shrink.
    // Returns the id of the record that undoes this, or the null id when
    // nothing was done.
    QUuid AdjustForDeletedRows(const ZDataToken& token, const QUuid& scopeId, uint32_t firstRow,
                               uint32_t lastRow);
    // Restores the ranges saved by the most recent adjustment when its id is
    // the given one; otherwise nothing happens.
    void RestoreDeletedRows(const QUuid& recordId);
    int GetDeletionRecordCount() const;

    void Reset();
    void RemoveAllScopes();

    void Save(QDomElement& element) override;
    // Loads the saved scopes; each replaces a scope of its id that the manager
    // has. Every loaded user selection is found by its id: a scope id repeated
    // within the element, and a selection id that another selection has
    // already, are ignored with a log line.
    void Load(const QDomElement& element) override;

private:
    struct Location
    {
        QUuid scopeId;
        ZSelectionSetKey key;
    };
    struct DeletionRecord
    {
        QUuid recordId;
        ZSelectionSetKey key;
        std::vector<ZSelection> saved;
        QUuid scopeId;
    };

    void IndexUserSelections(ZSelectionScope& scope);
    // Removes (with a log line) the user selections of a scope about to be
    // loaded whose ids another selection has already: one indexed, or one met
    // earlier in the scope.
    void DropRepeatedSelections(ZSelectionScope& scope);

    mutable QMutex m_mutex;
    std::map<QUuid, std::unique_ptr<ZSelectionScope>> m_scopes;
    std::map<QUuid, Location> m_index;
    std::vector<std::unique_ptr<DeletionRecord>> m_deletions;
};
