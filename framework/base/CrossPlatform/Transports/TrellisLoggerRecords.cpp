/*
 * Encodes the logger's values into little-endian byte blocks for the sending function and decodes
 * the blocks that the receiving function brings back. Fixed-size answers go through ReadExactly,
 * which treats a short answer as a failure, while lists and word tables go through
 * ReadLoggerWords, which accepts one and reports how many words came. Outputs are written after
 * the request has succeeded, except where the caller's buffer is handed straight to the request.
 */
#include "Transports/TrellisLoggerRecords.h"

#include <QtEndian>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int kLoggerRequestLimit = 0xFFFF;

// Reads up to `count` little-endian words with `request`; received counts
// the whole words that came.
template <class Word>
bool ReadLoggerWords(const TrellisRequestIn& in, int request, int value, int index, Word* words, int count,
                     int* received)
{
    constexpr int size = int(sizeof(Word));
    // Dividing the limit instead of multiplying the count avoids integer overflow. The largest
    // counts are 32767 words of 16 bits and 16383 of 32 bits. A null array is accepted for a count
    // of zero.
    if (count < 0 || count > kLoggerRequestLimit / size || (count > 0 && !words))
        return false;
    std::vector<uchar> answer(size_t(count) * size);
    int bytes = 0;
    if (!in(request, value, index, answer.data(), count * size, &bytes))
        return false;
    // A trailing partial word is dropped: 7 bytes of 16-bit entries give 3. The minimum also keeps
    // a larger reported length from running past the caller's array; entries beyond n are left
    // unchanged.
    const int n = std::min(count, bytes / size);
    for (int i = 0; i < n; ++i)
        words[i] = qFromLittleEndian<Word>(answer.data() + size * i);
    if (received)
        *received = n;
    return true;
}

} // namespace

TrellisLoggerRecords::TrellisLoggerRecords(TrellisRequestIn in, TrellisRequestOut out)
    : m_in(std::move(in)), m_out(std::move(out))
{
}

bool TrellisLoggerRecords::ReadExactly(int request, int value, int index, void* buffer, int length)
{
    int received = 0;
    return m_in(request, value, index, buffer, length, &received) && received == length;
}

bool TrellisLoggerRecords::ReadLogFileList(quint16* entries, int count, int* received)
{
    return ReadLoggerWords(m_in, 0x85, 0, 0, entries, count, received);
}

bool TrellisLoggerRecords::ReadLogFileSize(int file, quint32* size)
{
    uchar answer[4] = {};
    if (!ReadExactly(0x86, file, 0, answer, 4))
        return false;
    if (size)
        *size = qFromLittleEndian<quint32>(answer);
    return true;
}

bool TrellisLoggerRecords::SetLogFilePosition(int file, quint32 position)
{
    // The position is sent as data, low byte first, while the file number takes the request's
    // value: 0x12345 becomes 45 23 01 00.
    uchar block[4];
    qToLittleEndian<quint32>(position, block);
    return m_out(0x87, file, 0, block, 4);
}

bool TrellisLoggerRecords::ReadLogFile(int file, void* buffer, int length, int* transferred)
{
    // A short read is no failure here; the caller has to look at transferred.
    return m_in(0x88, file, 0, buffer, length, transferred);
}

bool TrellisLoggerRecords::SetHostAttached(int attached)
{
    return m_in(0x8A, attached ? 1 : 0, 0, nullptr, 0, nullptr);
}

bool TrellisLoggerRecords::WriteDeviceRecord(int target, const TrellisDeviceRecord& record)
{
    uchar block[12];
    qToLittleEndian<quint32>(record.a, block);
    qToLittleEndian<quint16>(record.b, block + 4);
    qToLittleEndian<quint16>(record.c, block + 6);
    qToLittleEndian<quint32>(record.d, block + 8);
    return m_out(0x8B, target, 0, block, 12);
}

bool TrellisLoggerRecords::ReadDeviceRecord(TrellisDeviceRecord* record, int* received)
{
    uchar answer[12] = {};
    int count = 0;
    // Two lengths are valid. The short one ends after b, so c and d are set to 0 below rather than
    // decoded from bytes that never came.
    if (!m_in(0x8B, 0, 0, answer, 12, &count) || (count != 6 && count != 12))
        return false;
    if (record) {
        record->a = qFromLittleEndian<quint32>(answer);
        record->b = qFromLittleEndian<quint16>(answer + 4);
        record->c = count == 12 ? qFromLittleEndian<quint16>(answer + 6) : 0;
        record->d = count == 12 ? qFromLittleEndian<quint32>(answer + 8) : 0;
    }
    if (received)
        *received = count;
    return true;
}

bool TrellisLoggerRecords::WriteLocaleRecord(const TrellisLocaleRecord* record)
{
    const TrellisLocaleRecord chosen = record ? *record : TrellisLocaleRecord::FromSystemLocale();
    // The order of this array is the layout on the wire: separators at bytes 0, 2 and 4 as UTF-16
    // units, the date order at 6 and the time format at 8.
    const quint16 words[5] = {chosen.decimalSeparator.unicode(), chosen.timeSeparator.unicode(),
                              chosen.dateSeparator.unicode(), quint16(chosen.dateOrder),
                              quint16(chosen.timeFormat)};
    uchar block[10];
    for (int i = 0; i < 5; ++i)
        qToLittleEndian<quint16>(words[i], block + 2 * i);
    return m_out(0x8C, 0, 0, block, 10);
}

bool TrellisLoggerRecords::WriteIndexedRecord(int index, const uchar* record)
{
    // The record number goes in the request's index, with value 0, unlike the file requests, which
    // put theirs in the value. The caller's array must hold 10 bytes.
    return m_out(0x8D, 0, index, record, 10);
}

bool TrellisLoggerRecords::ReadIndexedRecord(int index, uchar* record)
{
    return ReadExactly(0x8D, 0, index, record, 10);
}

bool TrellisLoggerRecords::WriteWordTable(int value, int index, const quint32* words, int count)
{
    if (count < 0 || count > kLoggerRequestLimit / 4 || (count > 0 && !words))
        return false;
    std::vector<uchar> block(size_t(count) * 4);
    for (int i = 0; i < count; ++i)
        qToLittleEndian<quint32>(words[i], block.data() + 4 * i);
    return m_out(0x8E, value, index, block.data(), count * 4);
}

bool TrellisLoggerRecords::ReadWordTable(int value, int index, quint32* words, int count, int* received)
{
    return ReadLoggerWords(m_in, 0x8E, value, index, words, count, received);
}
