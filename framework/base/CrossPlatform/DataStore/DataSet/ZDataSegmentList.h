#pragma once

#include "DataStore/DataSet/ZDataSegment.h"
#include "DataStore/DataSet/ZSampleBlockCodec.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZStringValue.h"

#include <QByteArray>
#include <QList>
#include <QVarLengthArray>
#include <QVector>
#include <cstdint>
#include <memory>
#include <vector>

class IDataStorage;
class ZDataSegment;

// The ordered segments of a data set, whose absolute indexes follow each
// other: each segment starts where the samples of the ones before it end, so
// an empty segment takes no index. The last segment receives new samples and
// stays when empty ones go. Reads that cross segments live here; limits (such
// as the samples a replay leaves visible) come from the caller.
// No lock of its own: the data set holds its read lock around the const
// members and its write lock around the others, and raises no event from here.
class ZDataSegmentList
{
public:
    static constexpr uint32_t NoIndex = 0xFFFFFFFFu;
    using Segments = std::vector<std::unique_ptr<ZDataSegment>>;

    ZDataSegmentList();
    ZDataSegmentList(const ZDataSegmentList&) = delete;
    ZDataSegmentList& operator=(const ZDataSegmentList&) = delete;
    ~ZDataSegmentList();

    // ---- the list ---------------------------------------------------------
    bool IsEmpty() const { return m_segments.empty(); }
    int GetSize() const { return int(m_segments.size()); }
    Segments::const_iterator begin() const { return m_segments.cbegin(); }
    Segments::const_iterator end() const { return m_segments.cend(); }
    // Null when the list is empty.
    ZDataSegment* GetFirst() const { return m_segments.empty() ? nullptr : m_segments.front().get(); }
    ZDataSegment* GetReceiving() const { return m_segments.empty() ? nullptr : m_segments.back().get(); }
    // The first segment's store of one column; null when there is none.
    IDataStorage* GetFirstStore(bool independent) const;

    // Places the segment after every sample so far; it receives the next ones.
    void Append(std::unique_ptr<ZDataSegment> segment);
    // Replaces every segment by those given, placed in their order.
    void Assign(Segments segments);
    Segments TakeAll();
    // Puts the segment in place of the receiving one (after the others when
    // the list is empty) and hands back the one it replaces, still at its
    // former base index.
    std::unique_ptr<ZDataSegment> SwapReceiving(std::unique_ptr<ZDataSegment> segment);
    // Keeps only the receiving segment, emptied and placed at 0.
    void ClearAll();
    // Takes the segment out of the list; false when it is not in it.
    bool Remove(const ZDataSegment* segment);
    // Drops the empty segments before the receiving one.
    void RemoveEmpty();
    // Drops empty segments at the end, the first one always staying.
    void DropTrailingEmpty();
    // Places every segment again after a change of their counts.
    void Renumber();

    // ---- finding ------------------------------------------------------------
    // Every sample (0xFFFFFFFF at the most).
    uint32_t CountSamples() const;
    // The segment that holds an absolute index; null for none.
    ZDataSegment* Find(uint32_t index) const;
    // The segments that hold indexes of the absolute range [first, last], in
    // list order (an empty segment holds none).
    QList<ZDataSegment*> InRange(uint32_t first, uint32_t last) const;
    // The segment of an index, else the receiving one (where an insert at
    // or after the end goes).
    ZDataSegment* ForInsert(uint32_t index) const;
    // The first segment placed at base; null for none.
    ZDataSegment* FindByBase(uint32_t base) const;
    // The last segment placed at or before index; null for none.
    ZDataSegment* FindPlacedAtOrBefore(uint32_t index) const;

    // ---- what the segments hold -------------------------------------------
    // Every segment's store of the column evenly spaced with exactly the
    // first one's spacing (only identical spacings make one grid), and that spacing.
    bool HasUniformSpacing(bool independent) const;
    double GetSpacing(bool independent) const;
    bool IsDependentStrictlyIncreasing() const;
    bool HasExcluded() const;
    // Whether a segment holds an excluded (or an included) sample in [first, last].
    bool HasMarkedDataIn(uint32_t first, uint32_t last, bool excluded) const;
    // The accepted samples, counted up to the first segment that has none.
    uint32_t CountAccepted() const;
    // The samples at the end that are not accepted yet: the provisional
    // samples of the last segments, counted back to the first segment that
    // holds an accepted one.
    uint32_t CountProvisionalTail() const;

    // ---- reads --------------------------------------------------------------
    // Reads below limit, the samples the caller lets readers see. A value read
    // is cleared first; an index at or past limit is InvalidIndex.
    ZData::DataError ReadValue(uint32_t index, uint32_t limit, ZDataValue& value, bool independent) const;
    // ReadValue with every sample as the limit, without counting them first.
    ZData::DataError ReadValueAnywhere(uint32_t index, ZDataValue& value, bool independent) const
    {
        uint32_t offset = 0;
        if (const ZDataCache* column = FindNumericStore(index, independent, offset))
            return column->ReadValue(offset, value);
        return ReadValueInAnyStore(index, value, independent);
    }
    // The numeric store of the column that holds the index, and the index's
    // place in it, while every segment on the way keeps its samples in
    // numeric stores (the common case); null otherwise (the general walk,
    // ReadValueInAnyStore, answers those). Touches the segments' memory only.
    const ZDataCache* FindNumericStore(uint32_t index, bool independent, uint32_t& offset) const
    {
        for (const auto& segment : m_segments) {
            const uint32_t base = segment->GetBaseIndex();
            const ZDataCache* numeric = segment->GetNumericStore(false);
            if (!numeric || base == NoIndex || index < base)
                break;
            if (index - base < numeric->GetRecordCount()) {
                offset = index - base;
                return segment->GetNumericStore(independent);
            }
        }
        return nullptr;
    }
    // ReadValueAnywhere through the stores' own reads.
    ZData::DataError ReadValueInAnyStore(uint32_t index, ZDataValue& value, bool independent) const;
    // Up to count values from first on (count becomes the number read),
    // straight into values; InvalidIndex (values empty) when first is not below limit.
    ZData::DataError ReadBlock(uint32_t first, uint32_t limit, uint32_t& count, QVector<ZDataValue>& values,
                               bool independent) const;
    // ReadBlock into caller memory with room for count values; count becomes
    // the number read, 0 on an error.
    ZData::DataError ReadBlockInto(uint32_t first, uint32_t limit, uint32_t& count, ZDataValue* destination,
                                   bool independent) const;
    ZData::DataError ReadStrings(uint32_t first, uint32_t limit, uint32_t& count,
                                 QVector<ZStringValue>& values) const;
    // ReadBlockInto of the dependent values, split into values and flags
    // words, every one written: plain true when every flags word read is
    // exactly Real.
    ZData::DataError ReadDependentSplitInto(uint32_t first, uint32_t limit, uint32_t& count, double* values,
                                            uint32_t* flags, bool& plain) const;
    // The dependent value of the newest sample; ValueNotFound without samples.
    ZData::DataError ReadNewestDependent(ZDataValue& value) const;
    // The first segment, in list order, whose independent store holds x at an
    // absolute index below limit, and that index; null when there is none.
    const ZDataSegment* FindStoredIndependent(const ZDataValue& x, uint32_t limit, uint32_t& index) const;
    // The dependent value at the independent value x, below limit: computed
    // from the spacing of an evenly spaced column, else searched in every
    // segment. ValueNotFound (index NoIndex) when it is not there.
    ZData::DataError ReadAtValue(const ZDataValue& x, uint32_t limit, uint32_t& index,
                                 ZDataValue& value) const;
    // The index of the time x: computed from the spacing of an evenly spaced
    // column, else the last sample at or before x by binary search over every
    // sample; NoIndex for none. visible is the number of samples readers see.
    uint32_t FindIndexOfTime(const ZDataValue& x, uint32_t visible) const;
    // The stored records of [first, first + count) of numeric columns of one
    // segment, unencoded (see ZSampleBlockCodec): the range is clipped to the
    // end, and of the provisional samples at the end it reaches at most
    // provisional ones. InvalidIndex when it starts past those or the
    // dependent column is not numeric, InvalidOperation when it crosses
    // segments or asks for times of a time column that is not stored.
    ZData::DataError ReadRawRecords(uint32_t first, uint32_t count, uint32_t provisional,
                                    bool withIndependent, QByteArray& independentRecords,
                                    QByteArray& dependentRecords) const;
    // A sample-block piece where it lies: samples [first, first + count) of one segment.
    struct RawPiece
    {
        uint32_t first;
        uint32_t count;
        const ZDataSegment* segment;
    };
    using RawPieces = QVarLengthArray<RawPiece, 4>;
    // Appends the pieces of the samples [first, first + count), provisional
    // ones included, one per segment the range crosses, each checked as
    // ReadRawRecords checks a range. InvalidIndex for a range past the end;
    // nothing for an empty one.
    ZData::DataError FindRawPieces(uint32_t first, uint32_t count, bool withIndependent,
                                   RawPieces& pieces) const;
    // The records of a piece FindRawPieces found, straight from its stores
    // (the independent ones first when asked): ZSampleBlockCodec::PieceRecordBytes
    // bytes at records.
    void WriteRawPiece(const RawPiece& piece, bool withIndependent, char* records) const;
    // The first sample whose time lies past x (by more than the stream
    // tolerance) in a strictly increasing time column; NoIndex for none.
    uint32_t FindFirstTimePast(double x) const;
    // Clones of every segment whose stores can be cloned, not placed yet.
    Segments CloneAll() const;

private:
    Segments m_segments;
};
