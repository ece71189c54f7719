#pragma once

#include "DataAdapters/ZDataAdapter.h"
#include "DataStore/DataSet/ZSmoothingWindow.h"
#include "Foundation/Numerics/ZSmoothingFilter.h"

#include <QMutex>

#include <vector>

// Shows each value of the column smoothed over an odd window of neighbouring
// values (type 1010) with a Savitzky-Golay filter of order 4; at the ends of
// the column the window keeps its width and slides inwards, and a column
// shorter than the window is smoothed over the largest odd window it holds
// (fewer than 3 values pass unchanged). An empty or imaginary value in a
// window makes that smoothed value empty; a smoothed value keeps the
// attribute bits (selection and exclusion marks) of the value at its own
// index. A change of one value is announced as a change of every smoothed
// value it influences. Reads from any thread: the filter and the cache of the
// last window read are guarded by one mutex, held during each smoothed read
// and each change of the length.
class ZSmoothAdapter : public ZDataAdapter
{
public:
    static constexpr int AdapterType = 1010;
    static constexpr uint32_t DefaultLength = 5;

    explicit ZSmoothAdapter(uint32_t rank);
    // With a length of count (made odd) when count > 1.
    ZSmoothAdapter(uint32_t rank, uint32_t count);
    // Waits for a read under way to end.
    ~ZSmoothAdapter() override;

    uint32_t GetLength() const;
    uint32_t GetHalfWidth() const;
    // A count above 1 becomes the length, its lowest bit set; 0 and 1 change
    // nothing. Empties the window cache.
    void SetLength(uint32_t count);

    // ZDataAdapter
    // Null: a smoothing adapter is never copied onto error columns.
    ZDataAdapter* Clone() const override { return nullptr; }
    int GetAdapterType() const override { return AdapterType; }
    void GetDescriptor(ZDataAdapterDescriptor& descriptor) const override;
    int GetParameterCount() const override { return 1; }
    bool PreservesSourceRange() const override { return false; }
    // A parameter that is not a number keeps the length.
    void SetParameter1(QVariant value) override;
    // Writes the rank and "Count".
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;
    // Widens the change by the half width on both sides within the column;
    // a change other than an append also empties the window cache.
    void RaiseDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args) override;

    ZData::DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override;
    // Reads the block into values and smooths it there; a read that fails
    // or comes back short leaves values empty.
    ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const override;
    ZData::DataError GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const override;
    // UndefinedResult for an empty column.
    ZData::DataError GetLastData(ZDataValue& value) const override;

private:
    void SetLengthLocked(uint32_t count);
    // Smooths the inner windows of a tile whose inputs (tileCount + size - 1
    // values) are in m_numbers and m_flags, joining them into out.
    void SmoothTile(int tileCount, const double* weights, int size, ZDataValue* out) const;
    // The block read of values first to last of a column of total values,
    // whose inner windows start at innerFirst (innerCount of them): those
    // read from the link above a tile of lanes at a time, the end windows
    // from small block reads. False, with nothing read, when the link above
    // reads no lanes.
    bool ReadSmoothedTiles(uint32_t first, uint32_t last, int total, int innerFirst, int innerCount,
                           const double* weights, QVector<ZDataValue>& values, ZData::DataError& error) const;

    mutable QMutex m_mutex;
    uint32_t m_length = DefaultLength;
    uint32_t m_halfWidth = DefaultLength / 2;
    mutable ZSmoothingFilter m_filter;
    mutable ZSmoothingWindow m_window;
    mutable QVector<ZDataValue> m_scratch;
    // A tile of a block read split into numbers and flags words, the count
    // of values that are not real numbers before each of them (a window
    // holds one when its ends differ), and the tile's smoothed lanes.
    mutable std::vector<double> m_numbers;
    mutable std::vector<uint32_t> m_flags;
    mutable std::vector<int> m_notRealBefore;
    mutable std::vector<double> m_sums;
    mutable std::vector<uint32_t> m_outFlags;
    // The first values of a tile's windows, kept for the tile below it; the
    // smoothed values of the end windows of a block read.
    mutable std::vector<double> m_carryNumbers;
    mutable std::vector<uint32_t> m_carryFlags;
    mutable std::vector<ZDataValue> m_edges;
};
