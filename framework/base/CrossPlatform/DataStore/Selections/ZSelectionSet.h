#pragma once

#include "DataStore/Selections/ZSelection.h"
#include "DataStore/Selections/ZSelectionResult.h"
#include "DataStore/Selections/ZSelectionSetKey.h"
#include "Foundation/Xml/ISavable.h"

#include <QMutex>
#include <QUuid>

#include <memory>
#include <vector>

class ISelectionSetContainer;
class ZSelectionManager;
class ZSelectionThread;

namespace ZData {
class ISelectionInput;
}

// All selections made on one column within one selection scope, in insertion
// order, with the rules by which they are added, updated, removed and tested.
// Changes of user selections are reported to the container (the scope) after
// the set's lock is released. Queries are safe on any thread; changes run on
// the thread that owns the document.
class ZSelectionSet : public ISavable
{
public:
    explicit ZSelectionSet(const ZSelectionSetKey& key);
    // Removes the records one by one (each removal reaching the container),
    // then stops the selection thread and waits for it to end.
    ~ZSelectionSet() override;
    ZSelectionSet(const ZSelectionSet&) = delete;
    ZSelectionSet& operator=(const ZSelectionSet&) = delete;

    ZSelectionSetKey GetKey() const { return m_key; }
    ISelectionSetContainer* GetContainer() const { return m_container; }
    void SetContainer(ISelectionSetContainer* container) { m_container = container; }

    // Adds the selection, or replaces the record with its id when the range
    // (or, with force, anything), the active flag or the excluded-point flag
    // changed; announces an update (with notify) and an activation change.
    void UpdateSelection(const ZSelection& selection, bool force, bool notify,
                         const ZSelectionResult& result);
    // Appends a copy without looking for its id.
    void AddSelection(const ZSelection& selection, bool notify);
    // Removes the record and its run selections and announces the removal.
    void RemoveSelection(const QUuid& id);
    // Removes the internal records derived from the parent, silently.
    void RemoveRunSelections(const QUuid& parentId);
    // Removes every record silently; the last user record removed is kept as
    // the last cleared selection.
    void ClearSelections();

    bool ContainsSelection(const QUuid& id) const;
    ZSelection GetSelection(const QUuid& id) const;
    ZSelection GetLastClearedSelection() const;
    ZSelection FindUserSelectionForColumn(const ZDataToken& token) const;
    int UserSelectionCount() const;
    void CopyUserSelections(std::vector<ZSelection>& out) const;
    void CopySelections(std::vector<ZSelection>& out) const;
    bool HasActiveSelection() const;

    // Point tests; unusable values (NaN, empty, imaginary, not a number,
    // excluded) are never selected.
    bool IsPointSelected(uint32_t index, const ZDataValue& value) const;
    // Sets or clears the selected bit of values[k], which stands for sample
    // firstIndex + k, by the index ranges of the set; an unusable value loses
    // the bit, as in the point test. A set whose only selection is a value
    // range selects no row by index: every bit is cleared.
    void MarkSelectedValues(uint32_t firstIndex, std::vector<ZDataValue>& values) const;
    void MarkSelectedValues(uint32_t firstIndex, ZDataValue* values, size_t count) const;
    // MarkSelectedValues on values given as their numbers and flags words:
    // the same bit set or cleared in the same flags words.
    void MarkSelectedLanes(uint32_t firstIndex, const double* numbers, uint32_t* flags, size_t count) const;
    bool IsValueInValueRange(const ZDataValue& value) const;
    bool IsIndexInIndexRange(uint32_t index) const;
    bool HasSameValueSelection(const ZSelection& selection) const;

    void RaiseActivationChanged(const ZSelection& selection, const ZSelection& second);
    // Maps the indices of every record through the input's index mapping.
    void MapIndices(const ZData::ISelectionInput& input);

    // The set's selection thread, created on first use for the manager.
    ZSelectionThread& GetOrCreateThread(ZSelectionManager& manager);
    ZSelectionThread* GetThread() const { return m_thread.get(); }
    // Stops the selection thread; whether it ended within its wait (true
    // without a thread).
    bool StopThread();

    void Save(QDomElement& element) override;
    // Appends the saved records; one whose id a record of the set has already
    // is ignored with a log line.
    void Load(const QDomElement& element) override;

private:
    // Whether an active record other than a value range holds the sample
    // index; the caller holds the set's mutex.
    bool SelectsIndexLocked(uint32_t index) const;
    void CancelScan();
    int IndexOf(const QUuid& id) const;
    // Asks the active selections in order, under the lock, until one answers
    // (ask returns true or false); false when none does or the value is empty,
    // not a number or excluded.
    template <typename Ask> bool AskActiveSelections(const ZDataValue& value, Ask ask) const;

    ZSelectionSetKey m_key;
    std::vector<ZSelection> m_selections;
    ISelectionSetContainer* m_container = nullptr;
    mutable QMutex m_mutex;
    std::unique_ptr<ZSelectionThread> m_thread;
    ZSelection m_lastCleared;
};
