#pragma once

#include "Transports/TrellisRequestFunctions.h"

#include <QString>
#include <QtGlobal>

// The file system of a Trellis-line device through its request 0x90: files
// opened by path (UTF-16, at most 512 bytes with the terminator) and read,
// written, positioned and closed by handle, directory entries walked one by
// one, and files deleted by path. The sub-request goes in wValue; the handle
// or entry in wIndex. Runs on the caller's thread, as its requests do.
class TrellisDeviceFiles
{
public:
    static constexpr int kDeviceFileRequest = 0x90;
    static constexpr int kDeviceFileRecordSize = 540;
    static constexpr int kDeviceFileMinimumRecord = 30;
    static constexpr int kDeviceFilePathBytes = 512;

    TrellisDeviceFiles(TrellisRequestIn in, TrellisRequestOut out);

    // Sub 1 sends the 28-byte header (first, second, third at bytes 0, 4 and
    // 16) and the path under the next open-request number, sub 14 reads the
    // handle back under the same number. A handle, or 0 when the open fails
    // or the path is too long to send whole.
    quint16 OpenDeviceFile(const QString& path, quint32 first, quint32 second, quint32 third);
    bool CloseDeviceFile(int handle);                                            // sub 2
    bool ReadDeviceFile(int handle, void* buffer, int length, int* transferred); // sub 4
    bool WriteDeviceFile(int handle, const void* data, int length);              // sub 5
    // Sub 6, or sub 8 with alternate; a 32-bit little-endian position.
    bool SetDeviceFilePosition(int handle, quint32 position, bool alternate);
    // The 540-byte record of a directory entry (sub 9, 18 with flagA, 19 with
    // flagB); at least 30 bytes must come.
    bool ReadDeviceFileBlock(int entry, uchar* record, bool flagA, bool flagB);
    // The next entry of an open directory (sub 10), 0 when none.
    quint16 GetNextDirectoryEntry(int directoryHandle);
    bool DeleteDeviceFile(const QString& path); // sub 15

    // The open-request numbers are process-wide, shared by every device and
    // never 0. Sets the last one handed out (tests of its wrap past 65535).
    static void SetOpenRequestCounter(quint16 last);

private:
    TrellisRequestIn m_in;
    TrellisRequestOut m_out;
};
