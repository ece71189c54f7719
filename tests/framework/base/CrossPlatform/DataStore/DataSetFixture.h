/*
 * Builds time columns in which sample i has the time i / 10 and the value 100 + i, so a number
 * read back tells which sample it came from. MakeTimeColumn spreads such samples over segments,
 * ChangeLog subscribes to the data set's events and keeps them as Change entries, and
 * DependentValues and IndependentValues read the two columns back for comparison. A ChangeLog
 * keeps a reference to its data set, which must be alive whenever an event is handled.
 */
#pragma once

#include "DataStoreTestValues.h"
#include "StagingFolderFixture.h"

#include "DataStore/DataSet/ZDataSegment.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Storage/ZStringCache.h"
#include "Foundation/Events/ZEventHandlerHost.h"

#include <chrono>
#include <future>
#include <memory>
#include <vector>

// Data sets of numeric samples in file stores, and a log of their change events.
namespace datasettest {

using DataError = ZData::DataError;
using Kind = ZData::DataChangeType;
using storagetest::kNone;

// A failed reserve or append marks the test as failed but does not end it, and the store is still
// returned.
inline std::unique_ptr<ZDataCache> Numbers(const std::vector<double>& values, bool keepTrailingEmpty = true)
{
    auto store = std::make_unique<ZDataCache>(keepTrailingEmpty);
    EXPECT_TRUE(store->Reserve(uint32_t(values.size())));
    for (double v : values)
        EXPECT_EQ(store->AppendValue(ZDataValue(v)), DataError::NoError);
    return store;
}

// Samples i in [from, to): time i / 10, value 100 + i.
inline std::vector<double> Times(int from, int to)
{
    std::vector<double> out;
    // Dividing afresh, rather than adding 0.1 each time, gives the same double for the same index
    // in every call, so times can be compared exactly.
    for (int i = from; i < to; ++i)
        out.push_back(i / 10.0);
    return out;
}

inline std::vector<double> Values(int from, int to)
{
    std::vector<double> out;
    for (int i = from; i < to; ++i)
        out.push_back(100.0 + i);
    return out;
}

// A time column whose segments hold the given numbers of samples in a row.
inline std::unique_ptr<ZDataSet> MakeTimeColumn(std::initializer_list<int> sizes, bool readOnly = false,
                                                IDataSetContainer* owner = nullptr)
{
    // Sample numbers run on across the segments: sizes {3, 2} give times 0.0 to 0.2 in the first
    // segment, then 0.3 and 0.4 with values 103 and 104 in the second.
    int next = 0;
    std::unique_ptr<ZDataSet> dataSet;
    for (int size : sizes) {
        auto times = Numbers(Times(next, next + size));
        auto values = Numbers(Values(next, next + size));
        next += size;
        // The first size creates the data set, so an empty list returns null. Mind the argument
        // order: the constructor takes the times first, StartNewSegment the values first.
        if (!dataSet)
            dataSet =
                std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, readOnly, ZDataSet::TimeVariable,
                                           std::move(times), std::move(values), owner);
        else
            dataSet->StartNewSegment(std::move(values), std::move(times));
    }
    return dataSet;
}

struct Change
{
    uint32_t first;
    uint32_t last;
    Kind kind;
    bool sampled = false;
    bool replay = false;
    bool ownerFlag = false;
    bool reset = false;
    // Equality leaves out the flags, so an expected change can be written as {first, last, kind}.
    // Tests that care about a flag must check it by itself.
    bool operator==(const Change& o) const { return first == o.first && last == o.last && kind == o.kind; }
};

inline std::ostream& operator<<(std::ostream& out, const Change& c)
{
    return out << "{" << c.first << ", " << c.last << ", kind " << int(c.kind) << "}";
}

// Records the changes raised on both events of a data set, and whether the
// data set's lock was free while each was raised.
class ChangeLog : public ZEventHandlerHost
{
public:
    explicit ChangeLog(ZDataSet& dataSet) : m_dataSet(dataSet)
    {
        dataSet.DataSetChanged.AddHandler(MakeDelegate(this, &ChangeLog::OnChanged));
        dataSet.DataChanged.AddHandler(MakeDelegate(this, &ChangeLog::OnReadChanged));
        dataSet.DataCleared.AddHandler(MakeDelegate(this, &ChangeLog::OnCleared));
    }

    void OnChanged(ZDataSet&, ZData::ZDataChangedEventArgs& args)
    {
        changes.push_back({args.GetFirstIndex(), args.GetLastIndex(), args.GetChangeType(), args.IsSampled(),
                           args.IsReplay(), args.GetOwnerFlag(), args.HasResetMark()});
        // Another thread's read must get through: no lock is held while raising.
        auto reader = std::async(std::launch::async, [this] { return m_dataSet.GetFullDataCount(); });
        if (reader.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
            ++raisedUnderLock;
        reader.wait();
    }
    void OnReadChanged(ZData::IDataRead&, ZData::ZDataChangedEventArgs&) { ++readEvents; }
    void OnCleared(ZDataSet&, ZData::ZDataChangedEventArgs& args)
    {
        // The reset mark is not copied here, so reset stays false in the entries of cleared.
        cleared.push_back({args.GetFirstIndex(), args.GetLastIndex(), args.GetChangeType(), args.IsSampled(),
                           args.IsReplay(), args.GetOwnerFlag()});
    }
    // Keeps raisedUnderLock, which counts over the whole life of the log.
    void Reset()
    {
        changes.clear();
        cleared.clear();
        readEvents = 0;
    }

    std::vector<Change> changes;
    std::vector<Change> cleared;
    int readEvents = 0;
    int raisedUnderLock = 0;

private:
    ZDataSet& m_dataSet;
};

// A failed read is reported and its value still appended, so position i in the result remains
// sample i.
inline std::vector<double> DependentValues(const ZDataSet& dataSet)
{
    std::vector<double> out;
    for (uint32_t i = 0; i < dataSet.GetFullDataCount(); ++i) {
        ZDataValue v;
        EXPECT_EQ(dataSet.GetFullDataAtIndex(i, v), DataError::NoError);
        out.push_back(v.ToDouble());
    }
    return out;
}

// Entry i is the time that belongs to entry i of DependentValues.
inline std::vector<double> IndependentValues(const ZDataSet& dataSet)
{
    std::vector<double> out;
    for (uint32_t i = 0; i < dataSet.GetFullDataCount(); ++i) {
        ZDataValue v;
        EXPECT_EQ(dataSet.GetFullIndependentAtIndex(i, v), DataError::NoError);
        out.push_back(v.ToDouble());
    }
    return out;
}

} // namespace datasettest
