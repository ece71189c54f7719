/*
 * Packs samples into flat records and wraps these either as Base64 text or as a binary block of
 * pieces, and reads both back. The encoders work on records already made by EncodeRecords or
 * EncodeStoredRecords, which take the store's offset off. Decoding goes the other way: DecodeText
 * and DecodePiece check the total length, let DecodeParts split off the independent part, and pass
 * each part to DecodeRecords. A block takes two steps, DecodeBlock for the framing and then
 * DecodePiece for each piece. Decoders may leave partly filled results behind when they return
 * false.
 */
#include "DataStore/DataSet/ZSampleBlockCodec.h"

#include "Foundation/Bytes/Base64.h"
#include "Foundation/Bytes/ZByteCursor.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

#include <limits>

namespace {

constexpr int kBlockVersion = 1;
constexpr int kBlockWithIndependent = 0x1;
// Version byte, flag byte and piece count.
constexpr qint64 kBlockHeaderSize = ZSampleBlockCodec::BlockHeaderSize;
// First index, count and byte length of a piece.
constexpr qint64 kPieceHeaderSize = ZSampleBlockCodec::PieceHeaderSize;

// Returns the position after the four bytes, so that writes can be chained. The target need not be
// aligned.
char* PutInt32(char* at, qint32 value)
{
    qToLittleEndian(value, at);
    return at + 4;
}

// Both forms hold the independent part first when it travels, then the
// dependent one, each partLength bytes: decodePart(bytes, values) reads one.
template <class DecodePart>
bool DecodeParts(const char* bytes, qint64 partLength, bool withIndependent, QVector<ZDataValue>& independent,
                 QVector<ZDataValue>& dependent, DecodePart decodePart)
{
    // When no independent part travels, the independent vector is left as the caller passed it.
    if (withIndependent) {
        if (!decodePart(bytes, independent))
            return false;
        bytes += partLength;
    }
    return decodePart(bytes, dependent);
}

} // namespace

void ZSampleBlockCodec::EncodeRecords(const QVector<ZDataValue>& values, double offset, QByteArray& records)
{
    records.resize(values.size() * ZDataValue::RecordSize);
    char* out = records.data();
    for (const ZDataValue& value : values) {
        // With an offset of 100, a real 103.5 is written as 3.5; values that are not real numbers
        // keep their raw number.
        const double raw =
            offset != 0.0 && value.IsRealNumber() ? value.GetRawValue() - offset : value.GetRawValue();
        // The whole flags word travels: an empty or imaginary sample stays one.
        out += ZDataValue::FromRaw(value.GetFlags(), raw).WriteRecord(out);
    }
}

void ZSampleBlockCodec::EncodeStoredRecords(const uchar* stored, uint32_t count, double offset, char* records)
{
    constexpr int kFlags = sizeof(uint32_t);
    // Records travel with their whole flags word, state and marks.
    if (offset == 0.0) {
        // With no offset to add and remove, the stored bytes already are the records.
        std::memcpy(records, stored, size_t(count) * ZDataValue::RecordSize);
        return;
    }
    for (uint32_t i = 0; i < count;
         ++i, stored += ZDataValue::RecordSize, records += ZDataValue::RecordSize) {
        uint32_t flags;
        double value;
        // Copied bytewise because the number follows a four-byte flags word and so need not lie on
        // a double's alignment.
        std::memcpy(&flags, stored, kFlags);
        std::memcpy(&value, stored + kFlags, sizeof value);
        const uint32_t state = flags & ZDataValue::StateMask;
        if (state != ZDataValue::Empty && state != ZDataValue::Imaginary) {
            // The store's read adds the offset; a real number has it taken off again.
            const double read = value + offset;
            // Adding and then subtracting is not a no-op: with a stored 1e-20 and an offset of 1,
            // read is 1 and the result 0, just as EncodeRecords would give. A value with a
            // non-real mark keeps the offset, so 5 with an offset of 100 leaves as 105.
            value = std::isnan(read) || (flags & ZDataValue::NonRealMask) != 0 ? read : read - offset;
        }
        std::memcpy(records, &flags, kFlags);
        std::memcpy(records + kFlags, &value, sizeof value);
    }
}

bool ZSampleBlockCodec::DecodeRecords(const char* bytes, qint64 length, uint32_t count,
                                      QVector<ZDataValue>& values)
{
    // Multiplied in 64 bits, so a large count cannot wrap around to a matching length. It also
    // ensures that the reads below stay within bytes.
    if (length != qint64(count) * ZDataValue::RecordSize)
        return false;
    values.resize(int(count));
    for (uint32_t i = 0; i < count; ++i) {
        values[int(i)] = ZDataValue::ReadRecord(bytes + qint64(i) * ZDataValue::RecordSize);
        if ((values[int(i)].GetFlags() & ZDataValue::StateMask) > 3)
            return false;
    }
    return true;
}

void ZSampleBlockCodec::EncodeText(const QByteArray& independentRecords, const QByteArray& dependentRecords,
                                   QByteArray& text)
{
    // Taken from the dependent records and used for both parts, so independent records, when
    // given, must have the same size.
    const qint64 partLength = Base64EncodedLength(dependentRecords.size());
    // Room for the zero byte the encoder writes after each part.
    text.resize(int(partLength * (independentRecords.isEmpty() ? 1 : 2)) + 1);
    // The second part starts on the zero byte written after the first, which is why one spare byte
    // is enough for both. The final resize cuts it off again.
    char* out = text.data();
    if (!independentRecords.isEmpty())
        out += Base64Encode(independentRecords.constData(), independentRecords.size(), out);
    out += Base64Encode(dependentRecords.constData(), dependentRecords.size(), out);
    text.resize(int(out - text.data()));
}

bool ZSampleBlockCodec::DecodeText(const QByteArray& text, uint32_t count, bool withIndependent,
                                   QVector<ZDataValue>& independent, QVector<ZDataValue>& dependent)
{
    const qint64 partLength = Base64EncodedLength(qint64(count) * ZDataValue::RecordSize);
    // Stops at a zero byte or at the end of the array, so text with and without a terminator is
    // accepted alike.
    const qint64 length = qstrnlen(text.constData(), uint(text.size()));
    if (length != partLength * (withIndependent ? 2 : 1))
        return false;
    return DecodeParts(text.constData(), partLength, withIndependent, independent, dependent,
                       [&](const char* part, QVector<ZDataValue>& values) {
                           QByteArray bytes;
                           return Base64Decode(part, partLength, bytes) &&
                                  DecodeRecords(bytes.constData(), bytes.size(), count, values);
                       });
}

ZData::DataError ZSampleBlockCodec::EncodeBlock(const std::vector<Piece>& pieces, bool withIndependent,
                                                QByteArray& block)
{
    block.clear();
    // Summed in 64 bits so that an oversized total is noticed before it is narrowed to int; block
    // is then still empty. Two pieces of 24 and 48 record bytes give 6 + (12 + 24) + (12 + 48) =
    // 102.
    qint64 size = kBlockHeaderSize;
    for (const Piece& piece : pieces)
        size += kPieceHeaderSize + piece.bytes.size();
    if (size > LargestBlock)
        return ZData::DataError::StorageBufferOverflow;
    block.resize(int(size));
    char* at = WriteBlockHeader(block.data(), qint32(pieces.size()), withIndependent);
    for (const Piece& piece : pieces) {
        at = WritePieceHeader(at, piece.first, piece.count, piece.bytes.size());
        std::memcpy(at, piece.bytes.constData(), size_t(piece.bytes.size()));
        at += piece.bytes.size();
    }
    return ZData::DataError::NoError;
}

char* ZSampleBlockCodec::WriteBlockHeader(char* at, qint32 pieceCount, bool withIndependent)
{
    *at++ = char(kBlockVersion);
    *at++ = char(withIndependent ? kBlockWithIndependent : 0);
    return PutInt32(at, pieceCount);
}

char* ZSampleBlockCodec::WritePieceHeader(char* at, uint32_t first, uint32_t count, qint32 recordBytes)
{
    // The casts to signed keep the bit pattern, and DecodeBlock casts back, so indexes above the
    // signed range survive the trip.
    at = PutInt32(at, qint32(first));
    at = PutInt32(at, qint32(count));
    return PutInt32(at, recordBytes);
}

bool ZSampleBlockCodec::IsEmptyBlock(const char* bytes, qint64 length)
{
    // Such a block is shorter than the block header and DecodeBlock would refuse it, so a caller
    // that accepts it has to ask here first.
    return bytes && length == 1 && bytes[0] == 0;
}

bool ZSampleBlockCodec::DecodeBlock(const char* bytes, qint64 length, bool withIndependent,
                                    std::vector<Piece>& pieces)
{
    pieces.clear();
    if (!bytes || length < kBlockHeaderSize)
        return false;
    // The cursor only reads here.
    ZByteCursor cursor(const_cast<char*>(bytes), length);
    const int version = cursor.ReadInt8();
    const int blockFlags = cursor.ReadInt8();
    const qint32 pieceCount = cursor.ReadInt32();
    // The piece count is held against the bytes left before anything is allocated for it: 30
    // remaining bytes allow at most 2 pieces of 12 header bytes, whatever the header claims.
    if (version != kBlockVersion || ((blockFlags & kBlockWithIndependent) != 0) != withIndependent ||
        pieceCount < 0 || pieceCount > cursor.GetRemaining() / kPieceHeaderSize)
        return false;
    pieces.resize(static_cast<size_t>(pieceCount));
    for (Piece& piece : pieces) {
        piece.first = uint32_t(cursor.ReadInt32());
        piece.count = uint32_t(cursor.ReadInt32());
        const qint32 byteLength = cursor.ReadInt32();
        // Ensures the span lies within the block before it is taken. Whether the length fits the
        // piece's count is left to DecodePiece.
        if (cursor.IsOverflow() || byteLength < 0 || byteLength > cursor.GetRemaining())
            return false;
        // The piece refers to the caller's bytes: a block of several
        // megabytes is not copied once more on its way into a data set.
        const uchar* span = cursor.ReadSpan(byteLength);
        piece.bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(span), byteLength);
    }
    return !cursor.IsOverflow() && cursor.GetRemaining() == 0;
}

bool ZSampleBlockCodec::DecodePiece(const Piece& piece, bool withIndependent,
                                    QVector<ZDataValue>& independent, QVector<ZDataValue>& dependent)
{
    const qint64 partLength = qint64(piece.count) * ZDataValue::RecordSize;
    // Ties the piece's byte length to its count, so both parts can be read without running past
    // the piece's bytes.
    if (piece.bytes.size() != partLength * (withIndependent ? 2 : 1))
        return false;
    return DecodeParts(piece.bytes.constData(), partLength, withIndependent, independent, dependent,
                       [&](const char* part, QVector<ZDataValue>& values) {
                           return DecodeRecords(part, partLength, piece.count, values);
                       });
}
