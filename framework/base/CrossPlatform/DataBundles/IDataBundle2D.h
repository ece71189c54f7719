#pragma once

#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZStringValue.h"

#include <QVector>

#include <algorithm>
#include <memory>

class ZDataAdapter;

namespace ZData {

class IDataSource;

// The two-input bundle as its owners use it: input 0 is the X column, input 1
// the Y column, read point by point. Live graphs draw it in chunks
// (ReadPointRange), the hover asks it for the nearest point, a data table
// appends points to it. The repository creates it
// (IRepository::CreateDataBundle2D) and deletes it later when its owner gives
// it back. GUI thread, except ReadPointRange and GetPointCount, which the
// nearest-point worker also calls.
class IDataBundle2D : public IDataBundle
{
public:
    ~IDataBundle2D() override = default;

    // ---- binding ----
    virtual void SetInputToken(int input, const ZDataToken& token) = 0;
    virtual void AddInputAdapter(int input, std::unique_ptr<ZDataAdapter> adapter) = 0;
    virtual IDataSource* GetInputDataSource(int input) const = 0;
    // Binds the unbound one of the two inputs to the column that pairs with
    // the bound one (the run's time column, or the index column); its index,
    // or -1 when both or neither are bound or nothing fits.
    virtual int BindMissingInput() = 0;

    // ---- reading ----
    // The aligned point count.
    virtual int GetPointCount() const = 0;
    // The smaller of the two inputs' stored counts.
    virtual uint32_t GetStoredPointCount() const = 0;
    virtual DataError ReadPoint(uint32_t index, ZStringValue& x, ZStringValue& y) const = 0;
    virtual DataError ReadPointAt(uint32_t index, ZDataValue& x, ZDataValue& y) const = 0;
    // Up to count points from start into x and y (both cut to the shorter
    // read); InvalidIndex when start is not below the shorter count; the
    // error of the first read that failed.
    virtual DataError ReadPointRange(uint32_t start, uint32_t& count, QVector<ZDataValue>& x,
                                     QVector<ZDataValue>& y) const = 0;
    // ReadPointRange into caller memory with room for count points, each
    // value split into its double (x, y) and its flags word (xFlags,
    // yFlags): the same points, count and error. The default reads through
    // ReadPointRange.
    virtual DataError ReadSplitPointRange(uint32_t start, uint32_t& count, double* x, uint32_t* xFlags,
                                          double* y, uint32_t* yFlags) const
    {
        QVector<ZDataValue> xs;
        QVector<ZDataValue> ys;
        const uint32_t room = count;
        const DataError error = ReadPointRange(start, count, xs, ys);
        count = std::min({count, room, uint32_t(xs.size()), uint32_t(ys.size())});
        for (uint32_t i = 0; i < count; ++i) {
            x[i] = xs[int(i)].GetRawValue();
            xFlags[i] = xs[int(i)].GetFlags();
            y[i] = ys[int(i)].GetRawValue();
            yFlags[i] = ys[int(i)].GetFlags();
        }
        return error;
    }
    virtual DataError ReadLastPoint(ZDataValue& x, ZDataValue& y) const = 0;
    // The newest values while data are collected; ValueNotFound otherwise.
    virtual DataError GetLatestPoint(ZDataValue& x, ZDataValue& y) const = 0;

    // ---- interpolation and the nearest point ----
    // The answer comes as InterpolatedValuesReady.
    virtual void RequestInterpolatedValues(uint32_t type, const ZDataValue& x, int input) = 0;
    virtual void CancelInterpolatedValues() = 0;
    // The answer comes as NearestPointFound.
    virtual void FindNearestPoint(double x, double y, double xScale, double yScale, bool suppress) = 0;
    virtual void StopNearestPointSearch() = 0;

    // ---- a data table ----
    virtual DataError AppendPoint(const ZDataValue& x, const ZDataValue& y) = 0;
    virtual DataError AppendPoints(const QVector<ZDataValue>& x, const QVector<ZDataValue>& y) = 0;
    virtual DataError UndoLastAppend() = 0;

    // Aligns everything the inputs hold now, as at the end of a burst.
    virtual void CompletePendingData() = 0;
    virtual int GetLastAlignedRow() const = 0;
};

} // namespace ZData
