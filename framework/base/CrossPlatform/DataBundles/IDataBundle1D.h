#pragma once

#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZStringValue.h"

#include <QVector>

#include "Foundation/Events/ZEvent.h"

#include <memory>

class ZDataAdapter;

namespace ZData {

class IDataSource;
class ZFindNearestPointEventArgs;

// The one-input bundle as its owners use it: a display of one value, or a
// start or stop condition watching a column. The repository creates it
// (IRepository::CreateDataBundle1D) and deletes it later when its owner gives
// it back. GUI thread.
class IDataBundle1D : public IDataBundle
{
public:
    ~IDataBundle1D() override = default;

    // Marks the bundle started and starts its inputs.
    virtual void Start() = 0;
    // Whether the bundle keeps updating its owner while the repository
    // records (a condition turns it off: its own adapter sees every block).
    virtual void SetRecordingFlag(bool on) = 0;
    // Binds the input to the column of the token (a null data-set id: the
    // source's current data).
    virtual void SetInputToken(int input, const ZDataToken& token) = 0;
    // Links the adapter into the input's chain at its rank; the bundle keeps
    // it and deletes it with the chain.
    virtual void AddInputAdapter(int input, std::unique_ptr<ZDataAdapter> adapter) = 0;
    // The source the input reads; null when unbound or out of range.
    virtual IDataSource* GetInputDataSource(int input) const = 0;

    // How the bundle picks a data set for a token that names none: bits 1
    // (the column's latest run), 2 (the other input's run) and 4 (the
    // input's current data set); 0 picks none.
    virtual void SetGenericTokenMode(int mode) = 0;
    // The data-set tracking mode of the bundle and every input (0 stay,
    // 1 follow new data sets, 2 stay, 3 follow the latest data set); a reset
    // gives one input mode 0.
    virtual void SetInputMode(int mode) = 0;
    virtual void ResetInputMode(int input) = 0;
    // Sets the bundle's hold flag and passes it to every input; later calls
    // do nothing.
    virtual void Hold() = 0;
    // Gives the input a statistics object when it has none and switches its
    // statistics on or off.
    virtual void SetInputStatisticsEnabled(int input, bool enabled) = 0;
    // Asks the input for its statistics; the answer comes as
    // InputStatisticsChanged.
    virtual void RequestInputStatistics(int input) = 0;

    // The input's value count; 0 when it is unbound.
    virtual uint32_t GetValueCount() const = 0;
    // Values from start: InvalidIndex for a start at or past the count; a
    // count that runs past the end becomes the remaining count.
    virtual DataError ReadValueRange(uint32_t start, uint32_t& count, QVector<ZDataValue>& values) const = 0;
    // The last value, as text in the input's number format or as a value.
    virtual DataError ReadLastValue(ZStringValue& value) const = 0;
    virtual DataError ReadLastValueAt(ZDataValue& value) const = 0;
    // Puts one offset adapter (1007) on a bound input and sets its offset.
    virtual void SetInputOffset(int input, double offset) = 0;
    // Aligns and reports what the input holds beyond the rows aligned (or,
    // without trimming to the common range, reported) so far, as the end
    // of a burst; nothing while the input holds no value.
    virtual void CompletePendingData() = 0;
    // A column of single values has no point to find: the search does
    // nothing. Stopping makes the finder (whose answers come as
    // KindNearestPointFound) and stops its worker.
    virtual void FindNearestPoint(double x, double y, double weightX, double weightY,
                                  bool suppressSearch) = 0;
    virtual void StopNearestPointSearch() = 0;

    // The kind's own nearest-point event, after the thirty of IDataBundle.
    ZEvent<IDataBundle&, ZFindNearestPointEventArgs&> KindNearestPointFound;
};

} // namespace ZData
