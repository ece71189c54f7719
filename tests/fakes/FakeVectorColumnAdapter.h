/*
 * Provides the two ends of an adapter chain, so that tests can drive the adapters between them.
 * The top answers reads from plain vectors that a test fills, and edits change those vectors
 * without raising an event. A test therefore calls Change itself to send a change down the chain.
 * The bottom notes each change that reaches it and then lets the base class handle it.
 */
#pragma once

#include "DataAdapters/ZDataAdapter.h"

#include <QVector>
#include <algorithm>

// The top of a test chain over plain vectors: the values, their independent
// values (the index itself unless set) and an accepted (stored) count. Reads
// answer from the vectors, searches look the independent value up exactly,
// numeric edits write into the values, and Change raises a data change down
// the chain as a data set would.
class FakeVectorColumnAdapter : public ZDataAdapter
{
public:
    using DataError = ZData::DataError;

    FakeVectorColumnAdapter() : ZDataAdapter(0) {}

    // Values 0, 1, 2, ... scaled; independent values are the indexes.
    void Fill(int count, double scale = 1.0)
    {
        // Only the values and the accepted count are replaced; texts and the counters keep what
        // they had. Fill(3, 0.5) gives 0, 0.5 and 1 with 3 accepted.
        values.clear();
        for (int i = 0; i < count; ++i)
            values.append(ZDataValue(i * scale));
        accepted = uint32_t(count);
    }
    // The range and kind are sent as given, without a check against the vectors, so a test can
    // announce a change it did not make.
    void Change(uint32_t first, uint32_t last, ZData::DataChangeType kind, bool ownerFlag = false,
                bool reset = false)
    {
        ZData::ZDataChangedEventArgs args(first, last, kind, false, ownerFlag);
        args.SetResetMark(reset);
        RaiseDataChanged(*this, args);
    }

    ZDataAdapter* Clone() const override { return nullptr; }
    int GetAdapterType() const override { return 1000; }
    void GetDescriptor(ZDataAdapterDescriptor&) const override {}
    // A chain deletes a removable one when it lets it go.
    bool IsRemovable() const override { return removable; }
    void AddUpstreamAdapter(ZDataAdapter*) override {}
    // The data set it stands for, when a test gives one.
    ZData::IDataInfo* GetDataInfo() override { return info; }

    uint32_t GetDataCount() const override { return uint32_t(values.size()); }
    uint32_t GetAcceptedDataCount() const override { return accepted; }
    void GetDataCounts(uint32_t& count, uint32_t& stored) const override
    {
        count = GetDataCount();
        stored = accepted;
    }
    DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override
    {
        if (index >= GetDataCount())
            return DataError::InvalidIndex;
        value = values[int(index)];
        return DataError::NoError;
    }
    DataError GetStringAtIndex(uint32_t index, ZStringValue& value) const override
    {
        // A text set by the test wins over the number at the same index. Past the end of texts,
        // the number is formatted instead, so texts may be shorter than values.
        if (index < uint32_t(texts.size())) {
            value = texts[int(index)];
            return DataError::NoError;
        }
        ZDataValue number;
        const DataError error = GetDataAtIndex(index, number);
        if (error == DataError::NoError)
            value = ZStringValue::FromValue(number);
        return error;
    }
    DataError GetDataAtIndices(uint32_t first, uint32_t& count, QVector<ZDataValue>& out) const override
    {
        // Counts block reads, refused ones included, so a test can tell them from reads of single
        // values.
        ++blockReads;
        if (first >= GetDataCount())
            return DataError::InvalidIndex;
        // On return, count holds what was delivered: asking for 10 from index 3 of 5 values gives
        // 2. The check above keeps the unsigned subtraction from wrapping.
        count = std::min(count, GetDataCount() - first);
        out = values.mid(int(first), int(count));
        return DataError::NoError;
    }
    DataError GetStringsAtIndex(uint32_t first, uint32_t& count, QVector<ZStringValue>& out) const override
    {
        // Unlike GetStringAtIndex, this does not fall back to the numbers: with no texts set, it
        // reports InvalidIndex.
        if (first >= uint32_t(texts.size()))
            return DataError::InvalidIndex;
        count = std::min(count, uint32_t(texts.size()) - first);
        out = texts.mid(int(first), int(count));
        return DataError::NoError;
    }
    DataError GetIndependentAtIndex(uint32_t index, ZDataValue& value) const override
    {
        if (index >= GetDataCount())
            return DataError::InvalidIndex;
        value = ZDataValue(double(index));
        return DataError::NoError;
    }
    // Clips count as GetDataAtIndices does, but builds the indexes instead of copying values:
    // first 3 of 5 samples gives 3 and 4.
    DataError GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& out) const override
    {
        if (first >= GetDataCount())
            return DataError::InvalidIndex;
        count = std::min(count, GetDataCount() - first);
        out.clear();
        for (uint32_t i = 0; i < count; ++i)
            out.append(ZDataValue(double(first + i)));
        return DataError::NoError;
    }
    // The sample whose independent value (its index) is x.
    DataError GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const override
    {
        const double key = x.ToDouble();
        // Keys from 0 up to, but not including, the count are found. With 5 values, 4 gives index
        // 4, while 5 and -1 give ValueNotFound, as does any key in an empty column.
        if (key < 0.0 || key >= double(GetDataCount()))
            return DataError::ValueNotFound;
        index = uint32_t(key);
        value = values[int(index)];
        return DataError::NoError;
    }
    DataError GetLastData(ZDataValue& value) const override
    {
        return values.isEmpty() ? DataError::InvalidIndex : GetDataAtIndex(GetDataCount() - 1, value);
    }
    DataError GetLastHeldData(ZDataValue& value) const override { return GetLastData(value); }

    // The independent value passed in is ignored, since here it is the index itself. The base
    // class overloads of this name and of AppendData would be hidden by these overrides; the using
    // lines below bring them back.
    DataError SetDataAtIndex(uint32_t index, const ZDataValue&, const ZDataValue& dependent) override
    {
        if (index >= GetDataCount())
            return DataError::InvalidIndex;
        values[int(index)] = dependent;
        ++edits;
        return DataError::NoError;
    }
    // The accepted count is left alone, so after Fill(3) and one append there are 4 values with 3
    // accepted until the test sets it.
    DataError AppendData(const ZDataValue&, const ZDataValue& dependent) override
    {
        values.append(dependent);
        ++edits;
        return DataError::NoError;
    }
    DataError SetDependentBlockAtIndex(uint32_t index, const QVector<ZDataValue>& dependent) override
    {
        // The block must fit as a whole: 3 values at index 3 of 5 would end at 6, so nothing is
        // written. A block that fits counts as one edit, whatever its length.
        if (index + uint32_t(dependent.size()) > GetDataCount())
            return DataError::InvalidIndex;
        for (int k = 0; k < dependent.size(); ++k)
            values[int(index) + k] = dependent[k];
        ++edits;
        return DataError::NoError;
    }
    using ZDataAdapter::AppendData;
    using ZDataAdapter::SetDataAtIndex;

    ZData::IDataInfo* info = nullptr;
    bool removable = false;
    QVector<ZDataValue> values;
    QVector<ZStringValue> texts;
    uint32_t accepted = 0;
    int edits = 0;
    mutable int blockReads = 0;
};

// The bottom of a test chain: reads through it and records the changes that
// reach it.
class RecordingChainEnd : public ZDataAdapter
{
public:
    RecordingChainEnd() : ZDataAdapter(2147483647u) {}
    ZDataAdapter* Clone() const override { return nullptr; }
    int GetAdapterType() const override { return 1004; }
    void GetDescriptor(ZDataAdapterDescriptor&) const override {}
    bool IsRemovable() const override { return false; }
    void RaiseDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args) override
    {
        // The fields are copied before the base class gets the event, so the record shows the
        // change as it arrived, even if args is altered later.
        changes.append(
            {args.GetFirstIndex(), args.GetLastIndex(), int(args.GetChangeType()), args.HasResetMark()});
        ZDataAdapter::RaiseDataChanged(sender, args);
    }

    struct Change
    {
        uint32_t first;
        uint32_t last;
        int kind;
        bool reset;
    };
    QVector<Change> changes;
};
