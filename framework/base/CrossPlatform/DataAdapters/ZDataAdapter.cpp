/*
 * Keeps adapters in a doubly linked chain, passes reads, edits and notices along it, and runs a
 * block read through several links at once. SetUpstreamAdapter and DetachUpstream keep the two
 * link pointers, the edit target and the three event subscriptions in step; insertion, removal and
 * destruction all go through them. ReadBlockThroughChain gathers the links that change values in
 * place, lets them cut the range, then takes one of three ways: lanes read tile by tile, a whole
 * block split into lanes, or a whole block changed as values. Edits go one step at a time to
 * m_upstreamEdit.
 */
#include "DataAdapters/ZDataAdapter.h"

#include "DataAdapters/ZValueLanes.h"

#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDebug>
#include <QDomElement>
#include <algorithm>

using ZData::DataError;

namespace {

// Save and Load share this name; an element holding the rank under another name loads with rank 0.
const QString kRankAttribute = QStringLiteral("DataAdapterRank");

} // namespace

ZDataAdapter::ZDataAdapter(uint32_t rank) : m_rank(rank) {}

// The events are still alive while the body runs, so the downstream adapter can take its handlers
// off them. DetachUpstream runs as this class defines it, since the derived part is already gone.
ZDataAdapter::~ZDataAdapter()
{
    // An adapter destroyed while linked takes itself out first: the adapter
    // below then reads the one above, and neither keeps this one's address.
    ZDataAdapter* upstream = m_upstream;
    ZDataAdapter* downstream = m_downstream;
    m_downstream = nullptr;
    DetachUpstream();
    if (upstream && upstream->m_downstream == this)
        upstream->m_downstream = nullptr;
    // The test leaves alone a downstream adapter that reads from elsewhere by now. With no
    // upstream the call only unhooks it, and its edits then answer NoDataConnection.
    if (downstream && downstream->m_upstream == this)
        downstream->SetUpstreamAdapter(upstream);
}

// ---- links ------------------------------------------------------------------

void ZDataAdapter::AddUpstreamAdapter(ZDataAdapter* adapter)
{
    if (!adapter)
        return;
    // Strictly lower: an equal rank is refused too, which also rules out linking an adapter to
    // itself.
    if (!(adapter->m_rank < m_rank)) {
        qDebug().noquote() << QStringLiteral(
                                  "ERROR: ZDataAdapter::AddUpstreamAdapter: my pri = %1d, added pri = %2d")
                                  .arg(m_rank)
                                  .arg(adapter->m_rank);
        return;
    }
    if (!m_upstream) {
        SetUpstreamAdapter(adapter);
        return;
    }
    ZDataAdapter* upstream = m_upstream;
    // With rank 10 above 30, adding 5 to 30 is passed on to 10, which takes it as its upstream;
    // adding 20 stops here and goes in between. Another 10 stops here as well, so of equal ranks
    // the newer one sits further downstream.
    if (adapter->m_rank < upstream->m_rank) {
        upstream->AddUpstreamAdapter(adapter);
        return;
    }
    // The first call unhooks the old upstream from this adapter, which is why it was kept in a
    // local; the second hooks it above the new one, giving 10, 20, 30. Any upstream the added
    // adapter already had is dropped by the second call.
    SetUpstreamAdapter(adapter);
    adapter->SetUpstreamAdapter(upstream);
}

// Walks down to the first adapter of higher rank, which then inserts the new one above itself.
// With 10, 30 and 40 linked, adding another 30 from 10 passes the equal rank and is placed by 40,
// giving 10, 30, 30, 40. At the end of the chain no ranks are compared, so the caller starts from
// an adapter ranked no higher than the new one.
void ZDataAdapter::AddDownstreamAdapter(ZDataAdapter* adapter)
{
    if (!adapter)
        return;
    if (!m_downstream) {
        adapter->SetUpstreamAdapter(this);
        return;
    }
    if (adapter->m_rank < m_downstream->m_rank)
        m_downstream->AddUpstreamAdapter(adapter);
    else
        m_downstream->AddDownstreamAdapter(adapter);
}

void ZDataAdapter::RemoveFromChain()
{
    ZDataAdapter* upstream = m_upstream;
    if (ZDataAdapter* downstream = m_downstream) {
        // The adapter below now reads the one above; this one is left without links.
        DetachUpstream();
        downstream->SetUpstreamAdapter(upstream);
    }
    m_downstream = nullptr;
    // Does the unlinking when there was no downstream adapter; after the branch above it finds no
    // upstream left.
    DetachUpstream();
}

void ZDataAdapter::SetUpstreamAdapter(ZDataAdapter* adapter)
{
    // DetachUpstream finds the old subscriptions through m_upstream, so it has to run before the
    // pointer is overwritten; otherwise the former upstream would go on calling this adapter.
    if (m_upstream)
        DetachUpstream();
    m_upstream = adapter;
    // Edits go to the same adapter as reads, whose own forwarding methods pass them further up.
    // Null clears both pointers.
    m_upstreamEdit = adapter;
    if (!adapter)
        return;
    // Each link listens only to the one directly above, so a notice comes down one relay at a
    // time. The handlers added here must match those removed in DetachUpstream one for one.
    adapter->DataChanged.AddHandler(MakeDelegate(this, &ZDataAdapter::RaiseDataChanged));
    adapter->DataCollectionStarted.AddHandler(MakeDelegate(this, &ZDataAdapter::RaiseDataCollectionStarted));
    adapter->DataCollectionEnded.AddHandler(MakeDelegate(this, &ZDataAdapter::RaiseDataCollectionEnded));
    // An adapter that was below the given one before is not told, so it has to be unhooked first,
    // as the insertion and removal methods do.
    adapter->m_downstream = this;
}

void ZDataAdapter::DetachUpstream()
{
    if (ZDataAdapter* upstream = m_upstream) {
        upstream->DataChanged.RemoveHandler(MakeDelegate(this, &ZDataAdapter::RaiseDataChanged));
        upstream->DataCollectionStarted.RemoveHandler(
            MakeDelegate(this, &ZDataAdapter::RaiseDataCollectionStarted));
        upstream->DataCollectionEnded.RemoveHandler(
            MakeDelegate(this, &ZDataAdapter::RaiseDataCollectionEnded));
        // The adapter above no longer has this one below it: it must not
        // reach an adapter that may be gone by then.
        if (upstream->m_downstream == this)
            upstream->m_downstream = nullptr;
    }
    m_upstream = nullptr;
    // Cleared even when there was no upstream, so a target given through SetUpstreamEdit is
    // forgotten too and has to be set again before further edits.
    m_upstreamEdit = nullptr;
}

// Ranks are compared only while an adapter is being linked, so a new rank inside a chain would
// leave its order wrong. The caller gets no sign that the call was ignored.
void ZDataAdapter::SetRank(uint32_t rank)
{
    if (!m_upstream && !m_downstream)
        m_rank = rank;
}

ZDataAdapter* ZDataAdapter::FindAdapterOfType(int type, bool upstream)
{
    for (ZDataAdapter* adapter = this; adapter;
         adapter = upstream ? adapter->m_upstream : adapter->m_downstream) {
        if (adapter->GetAdapterType() == type)
            return adapter;
    }
    return nullptr;
}

ZDataAdapter* ZDataAdapter::FindChainEnd(bool upstream)
{
    ZDataAdapter* adapter = this;
    // Without a neighbour that way the adapter itself is the end, so the result is never null.
    while (ZDataAdapter* next = upstream ? adapter->m_upstream : adapter->m_downstream)
        adapter = next;
    return adapter;
}

// ---- relays -----------------------------------------------------------------

void ZDataAdapter::SetUpstreamEdit(ZData::IDataEdit* edit)
{
    // m_upstream stays as it is, so reads and notices are not affected. The pointer is not owned:
    // the target has to outlive its use here or be replaced by null.
    m_upstreamEdit = edit;
}

void ZDataAdapter::RaiseDataChanged(ZData::IDataRead&, ZData::ZDataChangedEventArgs& args)
{
    // The sender passed on is this adapter, not the one that raised the notice, so a subscriber
    // sees the link it subscribed to. The args go on as received.
    if (DataChanged.GetHandlerCount() > 0)
        DataChanged.Raise(*this, args);
}

void ZDataAdapter::RaiseDataCollectionStarted(ZData::IDataRead&)
{
    if (DataCollectionStarted.GetHandlerCount() > 0)
        DataCollectionStarted.Raise(*this);
}

void ZDataAdapter::RaiseDataCollectionEnded(ZData::IDataRead&)
{
    if (DataCollectionEnded.GetHandlerCount() > 0)
        DataCollectionEnded.Raise(*this);
}

// ---- reads ------------------------------------------------------------------

void ZDataAdapter::TransformValue(ZDataValue& value) const
{
    // The call climbs to the adapter without an upstream before anything is changed. A link with
    // its own change has to make it after this call to keep the order from the top down.
    if (m_upstream)
        m_upstream->TransformValue(value);
}

DataError ZDataAdapter::TransformBlock(uint32_t, ZDataValue*, int) const
{
    // Reports success with the values untouched, so a link that answers true to
    // TransformsBlockInPlace has to override this, or its change is missing where blocks pass as
    // values.
    return DataError::NoError;
}

DataError ZDataAdapter::LimitBlock(uint32_t, uint32_t&) const
{
    return DataError::NoError;
}

DataError ZDataAdapter::TransformLanes(uint32_t first, double* numbers, uint32_t* flags, int count) const
{
    // A fixed stack buffer serves any count without an allocation: 600 values go as 256, 256 and
    // 88, with first moved on by 0, 256 and 512 so that TransformBlock sees the true indexes.
    constexpr int kPiece = 256;
    ZDataValue values[kPiece];
    for (int done = 0; done < count; done += kPiece) {
        const int n = std::min(kPiece, count - done);
        ZValueLanes::Join(numbers + done, flags + done, values, n);
        const DataError error = TransformBlock(first + uint32_t(done), values, n);
        // Earlier pieces are already changed here, so after an error the lanes hold a mix of old
        // and new values.
        if (error != DataError::NoError)
            return error;
        ZValueLanes::Split(values, numbers + done, flags + done, n);
    }
    return DataError::NoError;
}

DataError ZDataAdapter::TransformLanesInto(uint32_t first, double* numbers, uint32_t* flags, int count,
                                           ZDataValue* values) const
{
    const DataError error = TransformLanes(first, numbers, flags, count);
    if (error == DataError::NoError)
        ZValueLanes::Join(numbers, flags, values, count);
    return error;
}

bool ZDataAdapter::ShiftsRealLanes(double&) const
{
    // The offset is left unwritten, so a caller may use it only after an answer of true.
    return false;
}

DataError ZDataAdapter::TransformShiftedLanesInto(uint32_t first, double* numbers, uint32_t* flags, int count,
                                                  double offset, ZDataValue* values) const
{
    // An offset of 0 must keep every bit, and even adding 0.0 would turn -0.0 into 0.0.
    if (offset != 0.0)
        ZValueLanes::ShiftRealNumbers(numbers, flags, count, offset);
    return TransformLanesInto(first, numbers, flags, count, values);
}

DataError ZDataAdapter::TransformLanesThenShiftInto(uint32_t first, double* numbers, uint32_t* flags,
                                                    int count, double offset, ZDataValue* values) const
{
    const DataError error = TransformLanes(first, numbers, flags, count);
    if (error != DataError::NoError)
        return error;
    // The offset goes on without a test for 0, so JoinShiftingReal has to keep the rule that 0
    // changes nothing.
    ZValueLanes::JoinShiftingReal(numbers, flags, values, count, offset);
    return DataError::NoError;
}

bool ZDataAdapter::ReadLanes(uint32_t, uint32_t&, double*, uint32_t*, DataError&) const
{
    return false;
}

namespace {

// One tile of count lanes changed by every link, nearest the data first, the
// last one (links[0]) joining them into out. A last link that only shifts
// real numbers leaves its shift to the pass of the link above it; else a
// link above the last that only shifts leaves it to the last link's pass.
DataError TransformTileInto(const ZDataAdapter* const* links, int linkCount, uint32_t first, double* numbers,
                            uint32_t* flags, int count, ZDataValue* out)
{
    double shift = 0.0;
    // With three links and a shift of 5 in links[0], links[2] changes the lanes, then links[1]
    // makes its change, adds 5 and joins; links[0] is not called for its change at all. A lone
    // shifting link has no neighbour to take its shift and makes it itself in the last call below.
    if (linkCount >= 2 && links[0]->ShiftsRealLanes(shift)) {
        for (int k = linkCount - 1; k >= 2; --k) {
            const DataError transformed = links[k]->TransformLanes(first, numbers, flags, count);
            if (transformed != DataError::NoError)
                return transformed;
        }
        return links[1]->TransformLanesThenShiftInto(first, numbers, flags, count, shift, out);
    }
    // Only the link directly above the last can hand its shift over, because the shift has to fall
    // after links[2] and before links[0]. Shifting links further up run their own pass.
    const bool handsShift = linkCount >= 2 && links[1]->ShiftsRealLanes(shift);
    // Stops at 2 when links[1] has handed its shift over, since running it as well would shift
    // twice; otherwise stops at 1 and leaves links[0] for the join.
    for (int k = linkCount - 1; k >= (handsShift ? 2 : 1); --k) {
        const DataError transformed = links[k]->TransformLanes(first, numbers, flags, count);
        if (transformed != DataError::NoError)
            return transformed;
    }
    // A shift of 0 means that links[1] changes nothing, so it simply drops out.
    if (handsShift && shift != 0.0)
        return links[0]->TransformShiftedLanesInto(first, numbers, flags, count, shift, out);
    return links[0]->TransformLanesInto(first, numbers, flags, count, out);
}

// The block read of ReadBlockThroughChain where the reader fills lanes and
// every link changes lanes: a tile is read, changed by every link (nearest
// the data first) and joined into the caller's values while it is in the
// first-level cache. False, with nothing read, when the reader cannot read
// lanes now. Answers as the reader's block read followed by the links'
// changes would.
bool ReadTilesThroughLinks(const ZDataAdapter* reader, const ZDataAdapter* const* links, int linkCount,
                           uint32_t first, uint32_t& count, QVector<ZDataValue>& values, DataError& result)
{
    constexpr uint32_t kTile = uint32_t(ZValueLanes::Capacity);
    ZValueLanes tile;
    // count stays untouched until the values are complete, so after an answer of false the caller
    // can use it for the ordinary block read.
    const uint32_t wanted = count;
    // The first tile tells whether the reader reads lanes at all.
    uint32_t n = std::min(wanted, kTile);
    DataError error = DataError::NoError;
    if (!reader->ReadLanes(first, n, tile.GetNumbers(), tile.GetFlags(), error))
        return false;
    result = error;
    if (error != DataError::NoError || wanted == 0) {
        // As the block read answers: nothing, and the count as it was.
        values.clear();
        return true;
    }
    // Room for the values there are now; more is made should more come.
    const uint32_t available = reader->GetDataCount();
    // 5000 values wanted from index 100 of 3000 make room for 2900. The comparison comes first
    // because the unsigned difference would wrap to a huge number when first lies past the end.
    const uint32_t expected = available > first ? std::min(wanted, available - first) : n;
    values.resize(int(std::max(expected, n)));
    uint32_t done = 0;
    for (;;) {
        // Growing may move the buffer, which is why data() is asked again for every tile.
        if (uint32_t(values.size()) < done + n)
            values.resize(int(done + n));
        const DataError transformed = TransformTileInto(links, linkCount, first + done, tile.GetNumbers(),
                                                        tile.GetFlags(), int(n), values.data() + done);
        // After an error count still holds the request and values is only partly filled, so
        // neither describes a result.
        if (transformed != DataError::NoError) {
            result = transformed;
            return true;
        }
        done += n;
        // A short tile ends the values there are.
        if (n < kTile || done >= wanted)
            break;
        n = std::min(wanted - done, kTile);
        // A later read that gives nothing ends the block as a short tile does: the values joined
        // so far stand, result keeps the NoError of the first tile, and count tells how many there
        // are.
        if (!reader->ReadLanes(first + done, n, tile.GetNumbers(), tile.GetFlags(), error) ||
            error != DataError::NoError || n == 0)
            break;
    }
    // Cuts off room that no value came for, so that the size of values and count agree.
    values.resize(int(done));
    count = done;
    return true;
}

} // namespace

DataError ZDataAdapter::ReadBlockThroughChain(const ZDataAdapter* top, uint32_t first, uint32_t& count,
                                              QVector<ZDataValue>& values)
{
    // The transforming links, nearest the reader first; a chain is a handful
    // of links, so they sit on the stack.
    constexpr int kMaxLinks = 16;
    const ZDataAdapter* links[kMaxLinks];
    int linkCount = 0;
    const ZDataAdapter* reader = top;
    // A 17th transforming link becomes the reader: its own block read then covers itself and
    // everything above it, so a longer chain still gives all changes.
    while (reader && reader->TransformsBlockInPlace() && linkCount < kMaxLinks) {
        links[linkCount++] = reader;
        reader = reader->m_upstream;
    }
    // Cut as the links' own reads cut it, the one nearest the data last.
    for (int k = 0; k < linkCount; ++k) {
        // Each link gets the count as cut by the ones before it: 1000 cut to 600 by links[0]
        // reaches links[1] as 600. first is never moved.
        const DataError limited = links[k]->LimitBlock(first, count);
        if (limited != DataError::NoError)
            return limited;
    }
    // Also the answer for a null top. The limits come first, so an error from a link is reported
    // in preference to this one.
    if (!reader)
        return DataError::NoDataConnection;
    bool lanes = true;
    // A single link without lanes sends the whole run through TransformBlock, including the links
    // that could change lanes.
    for (int k = 0; k < linkCount; ++k)
        lanes = lanes && links[k]->TransformsLanes();
    DataError tiled = DataError::NoError;
    // An answer of false leaves count and values as they were, so the block read below starts
    // afresh. At least one link is needed because the tile pass ends with links[0].
    if (lanes && linkCount > 0 &&
        ReadTilesThroughLinks(reader, links, linkCount, first, count, values, tiled))
        return tiled;
    const DataError error = reader->GetDataAtIndices(first, count, values);
    if (error != DataError::NoError || linkCount == 0)
        return error;
    ZDataValue* data = values.data();
    // Taken from the vector rather than from count, so the changes cover exactly the values it
    // holds.
    const int total = values.size();
    if (lanes) {
        // Each tile split once; every link's change runs over plain arrays.
        ZValueLanes tile;
        for (int done = 0; done < total; done += ZValueLanes::Capacity) {
            // The tile holds its own copy, so the join can write back over the values it was
            // loaded from. Load is offered all that remain, and GetCount tells how many it took.
            tile.Load(data + done, total - done);
            const DataError transformed =
                TransformTileInto(links, linkCount, first + uint32_t(done), tile.GetNumbers(),
                                  tile.GetFlags(), tile.GetCount(), data + done);
            if (transformed != DataError::NoError)
                return transformed;
        }
        return DataError::NoError;
    }
    // Tiles of 12 KB stay in the first-level cache between the links.
    constexpr int kTile = 1024;
    for (int done = 0; done < total; done += kTile) {
        const int n = std::min(kTile, total - done);
        // The link nearest the data goes first: if links[1] adds 1 and links[0] doubles, 3 becomes
        // 8, while the other order would give 7.
        for (int k = linkCount - 1; k >= 0; --k) {
            const DataError transformed = links[k]->TransformBlock(first + uint32_t(done), data + done, n);
            if (transformed != DataError::NoError)
                return transformed;
        }
    }
    return DataError::NoError;
}

// ---- edits ------------------------------------------------------------------

DataError ZDataAdapter::SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                       const ZStringValue& dependent)
{
    // The test is on the edit target and not on m_upstream, because a source adapter has a target
    // without having an upstream. The other edits follow the same pattern.
    return m_upstreamEdit ? m_upstreamEdit->SetDataAtIndex(index, independent, dependent)
                          : DataError::NoDataConnection;
}

DataError ZDataAdapter::SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                       const ZDataValue& dependent)
{
    // The index and both values go up unchanged; a link that shows other values than its upstream
    // has to override the edit to convert them back.
    return m_upstreamEdit ? m_upstreamEdit->SetDataAtIndex(index, independent, dependent)
                          : DataError::NoDataConnection;
}

DataError ZDataAdapter::SetDataAtValue(const ZDataValue& independent, const ZDataValue& dependent)
{
    return m_upstreamEdit ? m_upstreamEdit->SetDataAtValue(independent, dependent)
                          : DataError::NoDataConnection;
}

DataError ZDataAdapter::AppendData(const ZDataValue& independent, const ZStringValue& dependent)
{
    return m_upstreamEdit ? m_upstreamEdit->AppendData(independent, dependent) : DataError::NoDataConnection;
}

DataError ZDataAdapter::AppendData(const ZDataValue& independent, const ZDataValue& dependent)
{
    return m_upstreamEdit ? m_upstreamEdit->AppendData(independent, dependent) : DataError::NoDataConnection;
}

DataError ZDataAdapter::AppendDataBlock(const QVector<ZDataValue>& independent,
                                        const QVector<ZDataValue>& dependent)
{
    // The two vectors are not compared in length here; that is left to the target.
    return m_upstreamEdit ? m_upstreamEdit->AppendDataBlock(independent, dependent)
                          : DataError::NoDataConnection;
}

DataError ZDataAdapter::InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                          const ZStringValue& dependent)
{
    return m_upstreamEdit ? m_upstreamEdit->InsertDataAtIndex(index, independent, dependent)
                          : DataError::NoDataConnection;
}

DataError ZDataAdapter::InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                          const ZDataValue& dependent)
{
    return m_upstreamEdit ? m_upstreamEdit->InsertDataAtIndex(index, independent, dependent)
                          : DataError::NoDataConnection;
}

DataError ZDataAdapter::InsertDataBlockAtIndex(uint32_t index, const QVector<ZDataValue>& independent,
                                               const QVector<ZDataValue>& dependent)
{
    // The independent values go in as such and the dependent ones as such:
    // handing one vector in place of the other would write x-values as y-values.
    return m_upstreamEdit ? m_upstreamEdit->InsertDataBlockAtIndex(index, independent, dependent)
                          : DataError::NoDataConnection;
}

DataError ZDataAdapter::ReplaceStringAtIndex(uint32_t index, const ZDataValue& independent,
                                             const ZStringValue& dependent)
{
    return m_upstreamEdit ? m_upstreamEdit->ReplaceStringAtIndex(index, independent, dependent)
                          : DataError::NoDataConnection;
}

DataError ZDataAdapter::ReplaceDataAtIndex(uint32_t index, const ZDataValue& independent,
                                           const ZDataValue& dependent)
{
    return m_upstreamEdit ? m_upstreamEdit->ReplaceDataAtIndex(index, independent, dependent)
                          : DataError::NoDataConnection;
}

DataError ZDataAdapter::SetDataBlockAtIndex(uint32_t index, const QVector<ZDataValue>& independent,
                                            const QVector<ZDataValue>& dependent)
{
    return m_upstreamEdit ? m_upstreamEdit->SetDataBlockAtIndex(index, independent, dependent)
                          : DataError::NoDataConnection;
}

DataError ZDataAdapter::SetDependentBlockAtIndex(uint32_t index, const QVector<ZDataValue>& dependent)
{
    return m_upstreamEdit ? m_upstreamEdit->SetDependentBlockAtIndex(index, dependent)
                          : DataError::NoDataConnection;
}

DataError ZDataAdapter::ClearDataAtIndex(uint32_t index)
{
    return m_upstreamEdit ? m_upstreamEdit->ClearDataAtIndex(index) : DataError::NoDataConnection;
}

DataError ZDataAdapter::ClearDataRangeAtIndex(uint32_t first, uint32_t last)
{
    // Both bounds go on as given, with no check of their order or range.
    return m_upstreamEdit ? m_upstreamEdit->ClearDataRangeAtIndex(first, last) : DataError::NoDataConnection;
}

DataError ZDataAdapter::ClearAllData()
{
    return m_upstreamEdit ? m_upstreamEdit->ClearAllData() : DataError::NoDataConnection;
}

DataError ZDataAdapter::DeleteDataAtIndex(uint32_t index)
{
    return m_upstreamEdit ? m_upstreamEdit->DeleteDataAtIndex(index) : DataError::NoDataConnection;
}

DataError ZDataAdapter::DeleteDataRangeAtIndex(QUuid& id, uint32_t first, uint32_t last, bool record)
{
    // id goes by reference, so what the target writes to it reaches the caller. With
    // NoDataConnection it keeps its former content.
    return m_upstreamEdit ? m_upstreamEdit->DeleteDataRangeAtIndex(id, first, last, record)
                          : DataError::NoDataConnection;
}

DataError ZDataAdapter::RecoverDeletedDataBlock(const QUuid& id)
{
    return m_upstreamEdit ? m_upstreamEdit->RecoverDeletedDataBlock(id) : DataError::NoDataConnection;
}

DataError ZDataAdapter::ExcludeDataRangeAtIndex(QUuid& id, uint32_t first, uint32_t last)
{
    return m_upstreamEdit ? m_upstreamEdit->ExcludeDataRangeAtIndex(id, first, last)
                          : DataError::NoDataConnection;
}

DataError ZDataAdapter::IncludeDataRangeAtIndex(QUuid& id, uint32_t first, uint32_t last)
{
    return m_upstreamEdit ? m_upstreamEdit->IncludeDataRangeAtIndex(id, first, last)
                          : DataError::NoDataConnection;
}

DataError ZDataAdapter::RecoverExcludedDataBlock(const QUuid& id)
{
    return m_upstreamEdit ? m_upstreamEdit->RecoverExcludedDataBlock(id) : DataError::NoDataConnection;
}

DataError ZDataAdapter::RevertTransaction(const QUuid& id)
{
    return m_upstreamEdit ? m_upstreamEdit->RevertTransaction(id) : DataError::NoDataConnection;
}

// ---- persistence --------------------------------------------------------------

void ZDataAdapter::Save(QDomElement& element)
{
    // Only the rank is written here, not the links, so a loaded adapter has to be placed in a
    // chain anew.
    element.setAttribute(kRankAttribute, QString::number(m_rank));
}

void ZDataAdapter::Load(const QDomElement& element)
{
    bool ok = false;
    const uint32_t rank = element.attribute(kRankAttribute).toUInt(&ok, 10);
    // A missing attribute, or text that is not a decimal number within 32 bits such as "-1", gives
    // rank 0. Unlike SetRank this does not look at the links, so loading belongs before linking.
    m_rank = ok ? rank : 0;
}
