/*
 * Copies the segment layout into a small table once, under a read lock held from construction on,
 * and answers single-sample reads from that table. Read tries the piece that served the last read
 * before it scans the others.
 */
#include "DataStore/DataSet/ZDataSetReadView.h"

#include "DataStore/DataSet/ZDataSegment.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Storage/IDataStorage.h"

using ZData::DataError;

ZDataSetReadView::ZDataSetReadView(const ZDataSet& dataSet, bool full) : m_guard(dataSet.m_lock)
{
    // CountSamples needs the lock held; m_guard took it in the initializer list.
    m_count = dataSet.CountSamples(full);
    for (const auto& segment : dataSet.m_segments) {
        const uint32_t count = segment->GetCount();
        if (count == 0 || segment->GetBaseIndex() == NoIndex)
            continue;
        m_pieces.append(Piece{segment->GetBaseIndex(), count, segment->GetDependentStorage(),
                              segment->GetIndependentStorage()});
    }
}

DataError ZDataSetReadView::Read(uint32_t index, ZDataValue& value, bool independent) const
{
    // During a replay m_count can be lower than what the pieces cover, so this test hides the
    // later samples.
    if (index >= m_count) {
        value.Clear();
        return DataError::InvalidIndex;
    }
    const int pieces = m_pieces.size();
    const Piece* piece = pieces > 0 ? &m_pieces[m_current] : nullptr;
    // Subtracting the base avoids overflow in base + count. With base 100 and count 50, index 149
    // gives 49 and fits; 150 gives 50 and does not.
    if (!piece || index < piece->base || index - piece->base >= piece->count) {
        piece = nullptr;
        for (int i = 0; i < pieces; ++i) {
            const Piece& candidate = m_pieces[i];
            if (index >= candidate.base && index - candidate.base < candidate.count) {
                m_current = i;
                piece = &candidate;
                break;
            }
        }
        if (!piece) {
            value.Clear();
            return DataError::InvalidIndex;
        }
    }
    IDataStorage* store = independent ? piece->independent : piece->dependent;
    if (!store) {
        value.Clear();
        return DataError::UnitializedStorage;
    }
    return store->GetValue(index - piece->base, value);
}
