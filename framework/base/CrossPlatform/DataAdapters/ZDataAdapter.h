#pragma once

#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataStore/DataSet/IDataEdit.h"
#include "DataStore/DataSet/ZForwardedDataRead.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Foundation/Xml/ISavable.h"

#include <cstdint>

// One link of the chain of adapters a bundle input reads a column through.
// Reads and edits travel upstream (towards the data) link by link, change
// notices travel downstream (towards the input); links are ordered by rank,
// lower ranks further upstream, a source adapter (rank 0) at the top. Every
// operation without an upstream answers as if there were no data behind the
// chain (NoDataConnection). No lock: links change on the bundle's thread,
// notices pass on synchronously on the thread that raised them.
class ZDataAdapter : public ZData::ZForwardedDataRead,
                     public ZData::IDataEdit,
                     public ISavable,
                     public ZEventHandlerHost
{
public:
    // The index that names no sample (an event's open end, a value not found).
    static constexpr uint32_t NoIndex = 0xFFFFFFFFu;

    explicit ZDataAdapter(uint32_t rank);
    ZDataAdapter(const ZDataAdapter&) = delete;
    ZDataAdapter& operator=(const ZDataAdapter&) = delete;
    // Takes itself out of its chain (joining its neighbours) when still linked.
    ~ZDataAdapter() override;

    // The reads of IDataRead go upstream (ZForwardedDataRead). The data
    // info is the edit interface's too.
    ZData::IDataInfo* GetDataInfo() override { return ZForwardedDataRead::GetDataInfo(); }
    // Applies the value transforms of the chain from the top down; without
    // an upstream the value stays as it is.
    virtual void TransformValue(ZDataValue& value) const;
    // A link whose block read is its upstream's block read followed by a
    // change of each value in place (TransformBlock) says so: a block read
    // through a run of such links reads the block once and passes it through
    // every link's change a tile at a time, while the tile is in cache.
    virtual bool TransformsBlockInPlace() const { return false; }
    // This link's own change of count values read at indexes first on, as
    // its block read makes it after its upstream's read; an error when the
    // link cannot make it now (its values are then not to be used).
    virtual ZData::DataError TransformBlock(uint32_t first, ZDataValue* values, int count) const;
    // The part of a block read of count values from first that this link
    // shows, as its own block read cuts it before reading upstream: count
    // is cut to it, or an error when it shows nothing from first. Every
    // value is shown unless a link says otherwise.
    virtual ZData::DataError LimitBlock(uint32_t first, uint32_t& count) const;
    // A transforming link that makes its change as well on a tile split into
    // numbers and flags words (ZValueLanes) says so: a block read whose links
    // all do splits each tile once, passes the lanes through every link and
    // joins them after the last.
    virtual bool TransformsLanes() const { return false; }
    // TransformBlock's change of count values at indexes first on, given as
    // their numbers and flags words: the same values, bit for bit. This one
    // joins them and calls TransformBlock.
    virtual ZData::DataError TransformLanes(uint32_t first, double* numbers, uint32_t* flags,
                                            int count) const;
    // TransformLanes followed by the join of the lanes into count values
    // (ZValueLanes::Join), as a tiled block read ends with the link nearest
    // its caller: the same values, bit for bit; the lanes are left changed
    // or not. A link that does both in one pass overrides it; this one
    // changes the lanes, then joins them (nothing joined on an error).
    virtual ZData::DataError TransformLanesInto(uint32_t first, double* numbers, uint32_t* flags, int count,
                                                ZDataValue* values) const;
    // A lane link whose whole change is to add offset to the numbers of real
    // values (ZValueLanes::ShiftRealNumbers; no change at all when offset is
    // 0) says so and gives the offset: a tiled block read then leaves that
    // pass out and makes the shift in the pass of the link next to it, the
    // one above when this one joins, else the one below.
    virtual bool ShiftsRealLanes(double& offset) const;
    // TransformLanesInto of count values whose real numbers are first shifted
    // by offset (ZValueLanes::ShiftRealNumbers; none when offset is 0): the
    // same values, bit for bit. This one shifts the lanes, then calls
    // TransformLanesInto.
    virtual ZData::DataError TransformShiftedLanesInto(uint32_t first, double* numbers, uint32_t* flags,
                                                       int count, double offset, ZDataValue* values) const;
    // TransformLanesInto with the numbers of real values shifted by offset
    // after this link's change, as a shifting link (ShiftsRealLanes) just
    // below this one changes them (none when offset is 0): the same values,
    // bit for bit. This one changes the lanes, then joins them shifting.
    virtual ZData::DataError TransformLanesThenShiftInto(uint32_t first, double* numbers, uint32_t* flags,
                                                         int count, double offset, ZDataValue* values) const;
    // A source link that reads its values straight into lanes: up to count
    // values from first, count becoming the number read, exactly the values
    // and flags words its block read gives (error as that read answers).
    // False, with nothing read, where it has no such read now; this one has
    // none. A block read through lane links then reads a tile at a time
    // while the tile is in cache instead of the whole block first.
    virtual bool ReadLanes(uint32_t first, uint32_t& count, double* numbers, uint32_t* flags,
                           ZData::DataError& error) const;

    // What kind of adapter this is.
    virtual ZDataAdapter* Clone() const = 0;
    virtual int GetAdapterType() const = 0;
    virtual void GetDescriptor(ZDataAdapterDescriptor& descriptor) const = 0;
    // Whether the chain's owner deletes the adapter once taken out.
    virtual bool IsRemovable() const { return true; }
    virtual int GetParameterCount() const { return 0; }
    // Whether the values keep the range of the source column.
    virtual bool PreservesSourceRange() const { return true; }
    virtual void SetParameter1(QVariant) {}
    virtual void SetParameter2(QVariant) {}
    virtual void SetParameter3(QVariant) {}

    // Places an adapter above this one by rank; one whose rank is not below
    // this one's is refused with a log line.
    virtual void AddUpstreamAdapter(ZDataAdapter* adapter);
    virtual void AddDownstreamAdapter(ZDataAdapter* adapter);
    // Takes this adapter out and joins its neighbours.
    virtual void RemoveFromChain();
    // The relays of the upstream's notices: raise this adapter's own.
    virtual void RaiseDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args);
    virtual void RaiseDataCollectionStarted(ZData::IDataRead& sender);
    virtual void RaiseDataCollectionEnded(ZData::IDataRead& sender);
    // The one operation that links: this adapter reads from the given one.
    virtual void SetUpstreamAdapter(ZDataAdapter* adapter);
    // Unlinks from the upstream; the upstream forgets this one as its downstream.
    virtual void DetachUpstream();

    // IDataEdit, forwarded upstream.
    ZData::DataError SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                    const ZStringValue& dependent) override;
    ZData::DataError SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                    const ZDataValue& dependent) override;
    ZData::DataError SetDataAtValue(const ZDataValue& independent, const ZDataValue& dependent) override;
    ZData::DataError AppendData(const ZDataValue& independent, const ZStringValue& dependent) override;
    ZData::DataError AppendData(const ZDataValue& independent, const ZDataValue& dependent) override;
    ZData::DataError AppendDataBlock(const QVector<ZDataValue>& independent,
                                     const QVector<ZDataValue>& dependent) override;
    ZData::DataError InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                       const ZStringValue& dependent) override;
    ZData::DataError InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                       const ZDataValue& dependent) override;
    ZData::DataError InsertDataBlockAtIndex(uint32_t index, const QVector<ZDataValue>& independent,
                                            const QVector<ZDataValue>& dependent) override;
    ZData::DataError ReplaceStringAtIndex(uint32_t index, const ZDataValue& independent,
                                          const ZStringValue& dependent) override;
    ZData::DataError ReplaceDataAtIndex(uint32_t index, const ZDataValue& independent,
                                        const ZDataValue& dependent) override;
    ZData::DataError SetDataBlockAtIndex(uint32_t index, const QVector<ZDataValue>& independent,
                                         const QVector<ZDataValue>& dependent) override;
    ZData::DataError SetDependentBlockAtIndex(uint32_t index, const QVector<ZDataValue>& dependent) override;
    ZData::DataError ClearDataAtIndex(uint32_t index) override;
    ZData::DataError ClearDataRangeAtIndex(uint32_t first, uint32_t last) override;
    ZData::DataError ClearAllData() override;
    ZData::DataError DeleteDataAtIndex(uint32_t index) override;
    ZData::DataError DeleteDataRangeAtIndex(QUuid& id, uint32_t first, uint32_t last, bool record) override;
    ZData::DataError RecoverDeletedDataBlock(const QUuid& id) override;
    ZData::DataError ExcludeDataRangeAtIndex(QUuid& id, uint32_t first, uint32_t last) override;
    ZData::DataError IncludeDataRangeAtIndex(QUuid& id, uint32_t first, uint32_t last) override;
    ZData::DataError RecoverExcludedDataBlock(const QUuid& id) override;
    ZData::DataError RevertTransaction(const QUuid& id) override;

    // Writes and reads the rank as "DataAdapterRank".
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    uint32_t GetRank() const { return m_rank; }
    // Changes the rank of an adapter that is not linked; nothing otherwise.
    void SetRank(uint32_t rank);
    ZDataAdapter* GetUpstreamAdapter() const { return m_upstream; }
    ZDataAdapter* GetDownstreamAdapter() const { return m_downstream; }
    // This adapter or the nearest one of the type, walking upstream or
    // downstream; null when there is none.
    ZDataAdapter* FindAdapterOfType(int type, bool upstream);
    // The last adapter that way: the source adapter upstream.
    ZDataAdapter* FindChainEnd(bool upstream);

    // The block read of GetDataAtIndices through top and the links above it:
    // every transforming link cuts the range (LimitBlock), the first link
    // upstream that does not transform in place reads the block, then every
    // transforming link from the top down changes it, a tile at a time.
    // Answers as the links' own block reads would.
    static ZData::DataError ReadBlockThroughChain(const ZDataAdapter* top, uint32_t first, uint32_t& count,
                                                  QVector<ZDataValue>& values);

protected:
    // Reads go to the upstream adapter; a chain head names its own source.
    ZData::IDataRead* GetReadTarget() const override { return m_upstream; }
    // The downstream link alone; the downstream adapter keeps its own.
    void SetDownstreamLink(ZDataAdapter* adapter) { m_downstream = adapter; }
    // Where the edits go: a source adapter, which has no upstream, hands them
    // to the column it reads; linking an upstream replaces it.
    void SetUpstreamEdit(ZData::IDataEdit* edit);

private:
    ZDataAdapter* m_upstream = nullptr;
    ZData::IDataEdit* m_upstreamEdit = nullptr;
    ZDataAdapter* m_downstream = nullptr;
    uint32_t m_rank;
};
