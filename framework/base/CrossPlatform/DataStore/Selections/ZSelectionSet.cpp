/*
 * Keeps the selection records of one column in a vector under a mutex and answers which samples
 * they select. A change edits the vector under the lock and calls the container after releasing
 * it, because a handler may query the set and the mutex is not recursive. Internal records hang on
 * a parent selection by its id: they are removed with it, and adding or updating them is not
 * announced. Removing and clearing cancel a running scan before they touch the records. Single
 * points are tested through AskActiveSelections, blocks of samples through SelectsIndexLocked.
 */
#include "DataStore/Selections/ZSelectionSet.h"

#include "DataStore/Selections/ISelectionInput.h"
#include "DataStore/Selections/ISelectionSetContainer.h"
#include "DataStore/Selections/ISelectionTokenServices.h"
#include "DataStore/Selections/ZSelectionThread.h"
#include "DataStore/Selections/ZSelectionTokenServices.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QMutexLocker>
#include <optional>

namespace {

const QString kSelection = QStringLiteral("Selection");

bool IsUsable(const ZDataValue& value)
{
    return ZSelection::IsUsableValue(value) && !value.HasAttributes(ZDataValue::ExcludedBit);
}

bool InIndexRange(const ZSelection& selection, uint32_t index)
{
    // Both ends belong to the range: 3 to 5 holds 3, 4 and 5, but not 6.
    return selection.GetLowIndex() <= index && index <= selection.GetHighIndex();
}

bool InValueRange(const ZSelection& selection, const ZDataValue& value)
{
    return selection.GetLowValue() <= value && value <= selection.GetHighValue();
}

} // namespace

ZSelectionSet::ZSelectionSet(const ZSelectionSetKey& key) : m_key(key) {}

ZSelectionSet::~ZSelectionSet()
{
    // Each pass removes the front record through RemoveSelection, which takes the lock itself, so
    // the lock is held only to read the id. With a selection A, a run selection of A and a
    // selection B, the first pass removes A and its run selection, the second B.
    for (;;) {
        QUuid id;
        {
            QMutexLocker lock(&m_mutex);
            if (m_selections.empty())
                break;
            id = m_selections.front().GetID();
        }
        const size_t before = m_selections.size();
        RemoveSelection(id);
        QMutexLocker lock(&m_mutex);
        // Records whose ids repeat are still removed one at a time.
        if (m_selections.size() == before)
            m_selections.erase(m_selections.begin());
    }
    // The worker may be inside a scan that reads this set's columns: it is
    // told to stop and waited for before it goes.
    m_thread.reset();
}

// The caller holds the mutex. Where ids repeat, the first record in insertion order is found.
int ZSelectionSet::IndexOf(const QUuid& id) const
{
    for (size_t i = 0; i < m_selections.size(); ++i) {
        if (m_selections[i].GetID() == id)
            return static_cast<int>(i);
    }
    return -1;
}

void ZSelectionSet::CancelScan()
{
    if (m_thread)
        m_thread->Cancel();
}

void ZSelectionSet::UpdateSelection(const ZSelection& selection, bool force, bool notify,
                                    const ZSelectionResult& result)
{
    bool changed = false;
    bool activationChanged = false;
    ZSelection second;
    {
        QMutexLocker lock(&m_mutex);
        const int position = IndexOf(selection.GetID());
        // An unknown id makes this an addition, which is announced even when notify is false.
        if (position < 0) {
            m_selections.push_back(selection);
            // Released by hand, since the container's handlers may ask this set questions that
            // take the lock.
            lock.unlock();
            if (m_container && !selection.IsInternal())
                m_container->OnSelectionAdded(*this, selection, ZSelection());
            return;
        }
        ZSelection& stored = m_selections[static_cast<size_t>(position)];
        // Only the bounds that belong to the record's type are compared. If an active index range
        // 10 to 20 arrives as 10 to 25, it counts as changed; if it arrives as 10 to 20 but
        // inactive, only the activation change is reported.
        changed = force || stored.GetType() != selection.GetType();
        if (!changed && stored.GetType() == ZSelection::ValueRange)
            changed = stored.GetLowValue() != selection.GetLowValue() ||
                      stored.GetHighValue() != selection.GetHighValue();
        if (!changed && stored.GetType() == ZSelection::IndexRange)
            changed = stored.GetLowIndex() != selection.GetLowIndex() ||
                      stored.GetHighIndex() != selection.GetHighIndex();
        activationChanged = stored.IsActive() != selection.IsActive();
        // A change of this flag alone stores the record but raises no event.
        const bool excludedChanged = stored.HasExcludedPoint() != selection.HasExcludedPoint();
        if (!changed && !activationChanged && !excludedChanged)
            return;
        // Both events carry the last cleared user selection as their second argument; it is a
        // default selection until ClearSelections has met a user record. It is copied here because
        // the lock is gone when they are raised.
        second = m_lastCleared;
        stored = selection;
    }
    if (!m_container || selection.IsInternal())
        return;
    // Turning notify off silences the update only; an activation change is still announced below.
    if (changed && notify)
        m_container->OnSelectionUpdated(*this, selection, second, result);
    if (activationChanged) {
        qDebug() << "Activation changed";
        m_container->OnActivationChanged(*this, selection, second);
    }
}

void ZSelectionSet::AddSelection(const ZSelection& selection, bool notify)
{
    {
        QMutexLocker lock(&m_mutex);
        // The id is not checked, so a repeated id gives two records, of which the look-ups by id
        // reach only the first.
        m_selections.push_back(selection);
    }
    if (notify && m_container && !selection.IsInternal())
        m_container->OnSelectionAdded(*this, selection, ZSelection());
}

void ZSelectionSet::RemoveSelection(const QUuid& id)
{
    // The scan is cancelled before the search, so even an unknown id stops it.
    CancelScan();
    ZSelection removed;
    {
        QMutexLocker lock(&m_mutex);
        const int position = IndexOf(id);
        if (position < 0)
            return;
        // Copied before the erase, as the container gets the record after it has left the set.
        removed = m_selections[static_cast<size_t>(position)];
        m_selections.erase(m_selections.begin() + position);
    }
    // The run selections go before the announcement, so a handler sees neither the parent nor its
    // runs.
    RemoveRunSelections(id);
    // Unlike additions and updates, the removal of an internal record is announced too when it is
    // removed by its own id.
    if (m_container)
        m_container->OnSelectionRemoved(*this, id, removed.GetToken(), removed);
}

void ZSelectionSet::RemoveRunSelections(const QUuid& parentId)
{
    CancelScan();
    QMutexLocker lock(&m_mutex);
    for (auto it = m_selections.begin(); it != m_selections.end();) {
        // Erasing yields the next position, so the iterator is advanced only past records that
        // stay.
        if (it->IsInternal() && it->GetParentID() == parentId)
            it = m_selections.erase(it);
        else
            ++it;
    }
}

void ZSelectionSet::ClearSelections()
{
    CancelScan();
    QMutexLocker lock(&m_mutex);
    // Walks backwards to find the user record added last: of user records A and B, in that order,
    // B is kept. If there are only internal records, the earlier cleared selection stays as it
    // was.
    for (auto it = m_selections.rbegin(); it != m_selections.rend(); ++it) {
        if (!it->IsInternal()) {
            m_lastCleared = *it;
            break;
        }
    }
    m_selections.clear();
}

bool ZSelectionSet::ContainsSelection(const QUuid& id) const
{
    QMutexLocker lock(&m_mutex);
    return IndexOf(id) >= 0;
}

ZSelection ZSelectionSet::GetSelection(const QUuid& id) const
{
    QMutexLocker lock(&m_mutex);
    const int position = IndexOf(id);
    // Returns a copy, which stays valid after the lock is released; an unknown id gives a default
    // selection.
    return position < 0 ? ZSelection() : m_selections[static_cast<size_t>(position)];
}

ZSelection ZSelectionSet::GetLastClearedSelection() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastCleared;
}

ZSelection ZSelectionSet::FindUserSelectionForColumn(const ZDataToken& token) const
{
    const ZData::ISelectionTokenServices& services = ZSelectionTokenServices::Current();
    // Both flags are passed together to the token comparison, and the first user record in
    // insertion order that passes it is returned, active or not.
    const unsigned flags = ZData::ISelectionTokenServices::SameSourceOrIndependentKind |
                           ZData::ISelectionTokenServices::SameDataSet;
    QMutexLocker lock(&m_mutex);
    for (const ZSelection& selection : m_selections) {
        if (!selection.IsInternal() && services.CompareTokens(selection.GetToken(), token, flags))
            return selection;
    }
    return ZSelection();
}

int ZSelectionSet::UserSelectionCount() const
{
    QMutexLocker lock(&m_mutex);
    int count = 0;
    for (const ZSelection& selection : m_selections)
        count += selection.IsInternal() ? 0 : 1;
    return count;
}

void ZSelectionSet::CopyUserSelections(std::vector<ZSelection>& out) const
{
    out.clear();
    QMutexLocker lock(&m_mutex);
    for (const ZSelection& selection : m_selections) {
        if (!selection.IsInternal())
            out.push_back(selection);
    }
}

void ZSelectionSet::CopySelections(std::vector<ZSelection>& out) const
{
    out.clear();
    QMutexLocker lock(&m_mutex);
    out = m_selections;
}

bool ZSelectionSet::HasActiveSelection() const
{
    QMutexLocker lock(&m_mutex);
    // Internal records count here as well as user selections.
    for (const ZSelection& selection : m_selections) {
        if (selection.IsActive())
            return true;
    }
    return false;
}

template <typename Ask> bool ZSelectionSet::AskActiveSelections(const ZDataValue& value, Ask ask) const
{
    if (!IsUsable(value))
        return false;
    QMutexLocker lock(&m_mutex);
    for (const ZSelection& selection : m_selections) {
        if (!selection.IsActive())
            continue;
        // An empty answer means that this record does not decide and the next is asked. The
        // question runs under the lock, so it must not call a method of this set that takes the
        // lock.
        if (const std::optional<bool> answer = ask(selection))
            return *answer;
    }
    return false;
}

bool ZSelectionSet::IsPointSelected(uint32_t index, const ZDataValue& value) const
{
    return AskActiveSelections(value, [&](const ZSelection& selection) -> std::optional<bool> {
        // An index range is tested by the sample's index, a value range selects nothing here, and
        // the remaining types are tested by value. With active ranges of index 5 to 9 and value 1
        // to 2, sample 7 is selected, but sample 12 with value 1.5 is not.
        switch (selection.GetType()) {
        case ZSelection::IndexRange:
            if (InIndexRange(selection, index))
                return true;
            break;
        case ZSelection::ValueRange:
            break;
        default:
            if (InValueRange(selection, value))
                return true;
            break;
        }
        return std::nullopt;
    });
}

void ZSelectionSet::MarkSelectedValues(uint32_t firstIndex, std::vector<ZDataValue>& values) const
{
    MarkSelectedValues(firstIndex, values.data(), values.size());
}

// Tests only the index; the callers check first that the value is usable.
bool ZSelectionSet::SelectsIndexLocked(uint32_t index) const
{
    for (const ZSelection& selection : m_selections) {
        if (selection.IsActive() && selection.GetType() != ZSelection::ValueRange &&
            InIndexRange(selection, index))
            return true;
    }
    return false;
}

void ZSelectionSet::MarkSelectedValues(uint32_t firstIndex, ZDataValue* values, size_t count) const
{
    // One lock covers the whole block, so all its marks come from the same state of the set.
    QMutexLocker lock(&m_mutex);
    // A lone value range selects no row by index: every mark is cleared, as
    // the point test of each row answers.
    if (m_selections.size() == 1 && m_selections.front().GetType() == ZSelection::ValueRange) {
        // The general loop would give the same marks; this path saves testing each value.
        for (size_t k = 0; k < count; ++k)
            values[k].RemoveAttributes(ZDataValue::SelectedBit);
        return;
    }
    for (size_t k = 0; k < count; ++k) {
        // The position in the block is added to the first index: with firstIndex 100, the value at
        // k = 3 is sample 103.
        ZDataValue& value = values[k];
        // An empty, imaginary, NaN or excluded value is never selected: a
        // mark it carries is cleared, as a single read clears it.
        const bool selected = IsUsable(value) && SelectsIndexLocked(firstIndex + static_cast<uint32_t>(k));
        if (selected)
            value.AddAttributes(ZDataValue::SelectedBit);
        else
            value.RemoveAttributes(ZDataValue::SelectedBit);
    }
}

void ZSelectionSet::MarkSelectedLanes(uint32_t firstIndex, const double* numbers, uint32_t* flags,
                                      size_t count) const
{
    QMutexLocker lock(&m_mutex);
    if (m_selections.size() == 1 && m_selections.front().GetType() == ZSelection::ValueRange) {
        for (size_t k = 0; k < count; ++k)
            flags[k] &= ~ZDataValue::SelectedBit;
        return;
    }
    for (size_t k = 0; k < count; ++k) {
        // The value is rebuilt from its flags and number so that the same usability test decides
        // as for whole values.
        const bool selected = IsUsable(ZDataValue::FromRaw(flags[k], numbers[k])) &&
                              SelectsIndexLocked(firstIndex + static_cast<uint32_t>(k));
        if (selected)
            flags[k] |= ZDataValue::SelectedBit;
        else
            flags[k] &= ~ZDataValue::SelectedBit;
    }
}

bool ZSelectionSet::IsValueInValueRange(const ZDataValue& value) const
{
    return AskActiveSelections(value, [&](const ZSelection& selection) -> std::optional<bool> {
        // Any other active kind answers for the whole set.
        if (selection.GetType() != ZSelection::ValueRange)
            return false;
        if (InValueRange(selection, value))
            return true;
        return std::nullopt;
    });
}

bool ZSelectionSet::IsIndexInIndexRange(uint32_t index) const
{
    QMutexLocker lock(&m_mutex);
    for (const ZSelection& selection : m_selections) {
        // Neither the active flag nor the sample's value is looked at, so an inactive index range
        // counts too.
        if (selection.GetType() == ZSelection::IndexRange && InIndexRange(selection, index))
            return true;
    }
    return false;
}

bool ZSelectionSet::HasSameValueSelection(const ZSelection& selection) const
{
    if (selection.GetType() != ZSelection::ValueRange)
        return false;
    QMutexLocker lock(&m_mutex);
    for (const ZSelection& stored : m_selections) {
        // Begin and end are compared as they stand, not as low and high, so a range from 2 to 5
        // does not match one from 5 to 2. The ids play no part.
        if (stored.GetType() == ZSelection::ValueRange &&
            stored.GetBeginValue() == selection.GetBeginValue() &&
            stored.GetEndValue() == selection.GetEndValue() && stored.IsActive() == selection.IsActive())
            return true;
    }
    return false;
}

// Passes the event on without changing or looking up a record, and without leaving out internal
// ones.
void ZSelectionSet::RaiseActivationChanged(const ZSelection& selection, const ZSelection& second)
{
    if (m_container)
        m_container->OnActivationChanged(*this, selection, second);
}

void ZSelectionSet::MapIndices(const ZData::ISelectionInput& input)
{
    // Held for the whole loop, so a query sees either all old or all mapped indices. The input
    // must not call back into this set's locking methods.
    QMutexLocker lock(&m_mutex);
    for (ZSelection& selection : m_selections)
        selection.MapIndices(input);
}

ZSelectionThread& ZSelectionSet::GetOrCreateThread(ZSelectionManager& manager)
{
    // The manager matters only on the call that creates the thread; later calls return the same
    // thread whatever manager they pass.
    if (!m_thread)
        m_thread = std::make_unique<ZSelectionThread>(manager);
    return *m_thread;
}

bool ZSelectionSet::StopThread()
{
    // The thread object is kept, so GetThread still returns it after a stop.
    return m_thread ? m_thread->Stop() : true;
}

void ZSelectionSet::Save(QDomElement& element)
{
    if (element.isNull())
        return;
    QMutexLocker lock(&m_mutex);
    // Internal records are written as well, in insertion order, which Load restores by appending.
    for (ZSelection& selection : m_selections) {
        QDomElement child = element.ownerDocument().createElement(kSelection);
        selection.Save(child);
        element.appendChild(child);
    }
}

void ZSelectionSet::Load(const QDomElement& element)
{
    for (QDomElement child = element.firstChildElement(kSelection); !child.isNull();
         child = child.nextSiblingElement(kSelection)) {
        ZSelection selection;
        selection.Load(child);
        // Taken for each record after it has been parsed. Loading adds to the records already
        // present and announces nothing to the container.
        QMutexLocker lock(&m_mutex);
        // A record is found by its id: a second record under one id could never be.
        if (IndexOf(selection.GetID()) >= 0) {
            qWarning().noquote() << QStringLiteral(
                                        "Ignoring a saved selection that repeats the selection id %1 "
                                        "within its set")
                                        .arg(selection.GetID().toString());
            continue;
        }
        m_selections.push_back(selection);
    }
}
