#pragma once

#include "DataStore/Selections/ISelectionColumnReader.h"
#include "DataStore/Selections/ISelectionInput.h"

class ZDataInput;

// One bundle input as the selection thread sees it: a column it scans for a
// two-column selection (the values the input reads, aligned rows included)
// and the input whose index mapping turns found rows into the column's own
// samples. Not owned by the input; the bundle that makes it tells the
// selection manager to forget it before the input goes. Reads run on the
// selection thread and hold the chain lock of the input's bundle, which
// every change of the chain holds for writing.
class ZInputSelectionColumn : public ZData::ISelectionColumnReader, public ZData::ISelectionInput
{
public:
    explicit ZInputSelectionColumn(ZDataInput& input) : m_input(input) {}
    ZInputSelectionColumn(const ZInputSelectionColumn&) = delete;
    ZInputSelectionColumn& operator=(const ZInputSelectionColumn&) = delete;

    ZDataInput& GetInput() const { return m_input; }

    // ISelectionColumnReader
    uint32_t GetDataCount() const override;
    int GetDataAtIndices(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) const override;
    int GetDataAtIndex(uint32_t index, ZDataValue& value) const override;
    ZDataToken GetColumnToken() const override;
    int32_t GetSourceType() const override;

    // ISelectionInput: an input without aligned caches maps nothing.
    bool HasIndexMapping() const override;
    uint32_t MapIndex(uint32_t index, bool forward) const override;

private:
    ZDataInput& m_input;
};
