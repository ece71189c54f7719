/*
 * Converts raw samples between a data set's segments and two transport forms, Base64 text and
 * binary blocks of pieces. On the way out, the records are taken from the segments under the read
 * lock. On the way in, the index range is checked first, then the input is decoded, and only then
 * do the values go to WriteRawValues.
 */
#include "DataStore/DataSet/ZDataSetSampleTransfer.h"

#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/DataSet/ZSampleBlockCodec.h"

#include <limits>
#include <vector>

using ZData::DataError;

namespace {


} // namespace

DataError ZDataSetSampleTransfer::GetRawDataText(const ZDataSet& dataSet, uint32_t first, uint32_t count,
                                                 uint32_t provisional, bool withIndependent, QByteArray& text)
{
    text.clear();
    QByteArray independentRecords;
    QByteArray dependentRecords;
    DataError error = DataError::NoError;
    {
        // The guard covers only the copying of the records. Encoding works on the two local arrays
        // after the lock is released, so it does not hold up writers.
        ZDataSetLock::ReadGuard locker(dataSet.m_lock);
        error = dataSet.m_segments.ReadRawRecords(first, count, provisional, withIndependent,
                                                  independentRecords, dependentRecords);
    }
    // A successful read without dependent records leaves text empty.
    if (!Failed(error) && !dependentRecords.isEmpty())
        ZSampleBlockCodec::EncodeText(independentRecords, dependentRecords, text);
    return error;
}

DataError ZDataSetSampleTransfer::CheckRawWrite(const ZDataSet& dataSet, uint32_t first, uint32_t count,
                                                bool force)
{
    if (dataSet.m_readOnly && !force)
        return DataError::DataIsReadOnly;
    // The sum is taken in 64 bits so that it cannot wrap: first 10 with count 5 gives the last
    // index 14, which must lie below NoIndex. The records of one column may take at most
    // 1073741823 bytes, half the int range. Callers must leave out a count of 0, because 0 + 0 - 1
    // would wrap and be refused.
    if (first == ZDataSet::NoIndex || uint64_t(first) + count - 1 >= ZDataSet::NoIndex ||
        uint64_t(count) * ZDataValue::RecordSize > uint64_t(std::numeric_limits<int>::max() / 2))
        return DataError::InvalidIndex;
    return DataError::NoError;
}

DataError ZDataSetSampleTransfer::SetRawDataText(ZDataSet& dataSet, uint32_t first, uint32_t count,
                                                 bool withIndependent, const QByteArray& text, bool force)
{
    // An empty write succeeds even on a read-only data set, because it returns before the checks.
    if (count == 0)
        return DataError::NoError;
    const DataError check = CheckRawWrite(dataSet, first, count, force);
    if (Failed(check))
        return check;
    QVector<ZDataValue> independentValues;
    QVector<ZDataValue> dependentValues;
    // The whole text is decoded before anything is written, so malformed text leaves the samples
    // as they were.
    if (!ZSampleBlockCodec::DecodeText(text, count, withIndependent, independentValues, dependentValues))
        return DataError::InvalidValue;
    return dataSet.WriteRawValues(first, withIndependent, independentValues, dependentValues);
}

// ---- sample blocks ------------------------------------------------------------------------

DataError ZDataSetSampleTransfer::SerializeBlock(const ZDataSet& dataSet, uint32_t first, uint32_t count,
                                                 bool withIndependent, QByteArray& block, uint32_t extraFirst,
                                                 uint32_t extraCount)
{
    ZDataSegmentList::RawPieces pieces;
    // Held until the block is filled: the pieces found here must still match the segments when
    // WriteRawPiece copies them.
    ZDataSetLock::ReadGuard locker(dataSet.m_lock);
    DataError error = dataSet.m_segments.FindRawPieces(first, count, withIndependent, pieces);
    if (!Failed(error) && extraCount != 0)
        error = dataSet.m_segments.FindRawPieces(extraFirst, extraCount, withIndependent, pieces);
    // The exact size is summed in 64 bits and compared with LargestBlock before the narrowing
    // casts below. Two pieces need one block header, two piece headers and the record bytes of
    // both.
    qint64 size = ZSampleBlockCodec::BlockHeaderSize;
    for (const ZDataSegmentList::RawPiece& piece : pieces)
        size += ZSampleBlockCodec::PieceHeaderSize +
                ZSampleBlockCodec::PieceRecordBytes(piece.count, withIndependent);
    if (!Failed(error) && size > ZSampleBlockCodec::LargestBlock)
        error = DataError::StorageBufferOverflow;
    if (Failed(error)) {
        block.clear();
        return error;
    }
    // The records go straight from the stores into the caller's block, whose
    // memory a block of the same size uses again.
    block.resize(int(size));
    char* at = ZSampleBlockCodec::WriteBlockHeader(block.data(), qint32(pieces.size()), withIndependent);
    for (const ZDataSegmentList::RawPiece& piece : pieces) {
        const qint64 recordBytes = ZSampleBlockCodec::PieceRecordBytes(piece.count, withIndependent);
        // The position moves past the header here and past the records below. These steps must add
        // up to the size computed above, or the writing would run past the end of the block.
        at = ZSampleBlockCodec::WritePieceHeader(at, piece.first, piece.count, qint32(recordBytes));
        dataSet.m_segments.WriteRawPiece(piece, withIndependent, at);
        at += recordBytes;
    }
    return DataError::NoError;
}

DataError ZDataSetSampleTransfer::ReadSerializedBlock(ZDataSet& dataSet, const char* bytes, qint64 length,
                                                      bool withIndependent, int32_t flags)
{
    if (ZSampleBlockCodec::IsEmptyBlock(bytes, length))
        return DataError::NoError;
    std::vector<ZSampleBlockCodec::Piece> pieces;
    if (!ZSampleBlockCodec::DecodeBlock(bytes, length, withIndependent, pieces))
        return DataError::InvalidValue;
    QVector<ZDataValue> independentValues;
    QVector<ZDataValue> dependentValues;
    for (const ZSampleBlockCodec::Piece& piece : pieces) {
        // Skipped before CheckRawWrite, whose range test needs a count of at least 1.
        if (piece.count == 0)
            continue;
        const DataError check =
            CheckRawWrite(dataSet, piece.first, piece.count, (flags & ZDataSet::BlockForce) != 0);
        if (Failed(check))
            return check;
        // Pieces are decoded and written one after another. If the second of three is malformed,
        // the first has already been written and is not undone here, and the third is not tried.
        if (!ZSampleBlockCodec::DecodePiece(piece, withIndependent, independentValues, dependentValues))
            return DataError::InvalidValue;
        const DataError error =
            dataSet.WriteRawValues(piece.first, withIndependent, independentValues, dependentValues);
        if (Failed(error))
            return error;
    }
    return DataError::NoError;
}
