#pragma once

#include "Transports/TrellisLocaleRecord.h"
#include "Transports/TrellisRequestFunctions.h"

#include <QtGlobal>

// The 12-byte record of request 0x8B; a 6-byte read fills a and b only.
struct TrellisDeviceRecord
{
    quint32 a = 0;
    quint16 b = 0;
    quint16 c = 0;
    quint32 d = 0;
};

// The handheld logger's requests 0x85-0x8E: its logged files (list, size,
// position, contents), the host-attached flag, and the records it keeps (the
// device record, the locale, the indexed 10-byte records and the word
// tables), all little-endian. A list or table that would not fit one request
// is refused without a request. Runs on the caller's thread, as its requests
// do.
class TrellisLoggerRecords
{
public:
    TrellisLoggerRecords(TrellisRequestIn in, TrellisRequestOut out);

    // 0x85: count 16-bit entries of the logged-file list; received counts
    // the whole entries that came.
    bool ReadLogFileList(quint16* entries, int count, int* received);
    bool ReadLogFileSize(int file, quint32* size);                          // 0x86, exactly 4 bytes
    bool SetLogFilePosition(int file, quint32 position);                    // 0x87
    bool ReadLogFile(int file, void* buffer, int length, int* transferred); // 0x88
    bool SetHostAttached(int attached);                                     // 0x8A, no data
    bool WriteDeviceRecord(int target, const TrellisDeviceRecord& record);  // 0x8B
    // 0x8B: 6 or 12 bytes; any other length fails.
    bool ReadDeviceRecord(TrellisDeviceRecord* record, int* received);
    // 0x8C; null sends the computer's user locale.
    bool WriteLocaleRecord(const TrellisLocaleRecord* record);
    // 0x8D: a 10-byte record by index; a read must bring all 10.
    bool WriteIndexedRecord(int index, const uchar* record);
    bool ReadIndexedRecord(int index, uchar* record);
    // 0x8E: a table of 32-bit words; received counts the whole words.
    bool WriteWordTable(int value, int index, const quint32* words, int count);
    bool ReadWordTable(int value, int index, quint32* words, int count, int* received);

private:
    bool ReadExactly(int request, int value, int index, void* buffer, int length);

    TrellisRequestIn m_in;
    TrellisRequestOut m_out;
};
