#pragma once

#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"

#include <QByteArray>
#include <QVector>
#include <cstdint>
#include <limits>
#include <vector>

// The two forms in which raw samples travel between data sets, as functions
// over buffers. A record is a sample value's raw form (ZDataValue::RecordSize
// bytes: its flags word, then its number).
// - The raw-data text: the records of a range as Base64, the independent
//   records first when they travel, each part encoded on its own.
// - The sample block: a header (format version, with-independent flag, piece
//   count) and pieces that each carry their own first index and count, then
//   the byte length and the records (independent ones first when carried).
class ZSampleBlockCodec
{
public:
    struct Piece
    {
        uint32_t first = 0;
        uint32_t count = 0;
        QByteArray bytes;
    };

    // The raw records of values, the offset taken off every real number.
    static void EncodeRecords(const QVector<ZDataValue>& values, double offset, QByteArray& records);
    // The same records straight from count records as a numeric store keeps
    // them: what EncodeRecords writes for the values the store reads from
    // them with its offset added. records has room for count records.
    static void EncodeStoredRecords(const uchar* stored, uint32_t count, double offset, char* records);
    // Reads count raw records; false for bytes that are not exactly that many
    // records or hold a record of no known state.
    static bool DecodeRecords(const char* bytes, qint64 length, uint32_t count, QVector<ZDataValue>& values);

    // The text of the dependent records, after the independent ones when
    // there are any.
    static void EncodeText(const QByteArray& independentRecords, const QByteArray& dependentRecords,
                           QByteArray& text);
    // The count samples of a text: false when its length (up to a zero byte)
    // is not that of count records in each part, or a part does not decode.
    static bool DecodeText(const QByteArray& text, uint32_t count, bool withIndependent,
                           QVector<ZDataValue>& independent, QVector<ZDataValue>& dependent);

    // StorageBufferOverflow for a block too large for one buffer.
    static ZData::DataError EncodeBlock(const std::vector<Piece>& pieces, bool withIndependent,
                                        QByteArray& block);
    // Packing a block in place, for a caller that writes each piece's records
    // itself: the block header, then per piece its header and its records
    // (the independent ones first when they travel). Each writer answers
    // where the next bytes go.
    static constexpr qint64 BlockHeaderSize = 1 + 1 + 4;
    static constexpr qint64 PieceHeaderSize = 4 + 4 + 4;
    // The largest block one buffer takes.
    static constexpr qint64 LargestBlock = std::numeric_limits<int>::max() / 2;
    // The bytes of the records of a piece of count samples.
    static qint64 PieceRecordBytes(uint32_t count, bool withIndependent)
    {
        return qint64(count) * ZDataValue::RecordSize * (withIndependent ? 2 : 1);
    }
    static char* WriteBlockHeader(char* at, qint32 pieceCount, bool withIndependent);
    static char* WritePieceHeader(char* at, uint32_t first, uint32_t count, qint32 recordBytes);
    // One zero byte: the empty block a transport sends when it had nothing.
    static bool IsEmptyBlock(const char* bytes, qint64 length);
    // Checks the framing of a whole block (version, flag, piece count and
    // lengths, nothing after the last piece) and splits it into its pieces;
    // false for a fault anywhere. The records are checked by DecodePiece.
    // The pieces' bytes refer into bytes, which must outlive them.
    static bool DecodeBlock(const char* bytes, qint64 length, bool withIndependent,
                            std::vector<Piece>& pieces);
    // The samples of one piece: false unless its bytes are exactly count
    // records of each part carried, all of a known state.
    static bool DecodePiece(const Piece& piece, bool withIndependent, QVector<ZDataValue>& independent,
                            QVector<ZDataValue>& dependent);
};
