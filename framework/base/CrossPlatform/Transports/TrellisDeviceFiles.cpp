/*
 * Turns file operations on the device into control requests: the methods pack their arguments into
 * little-endian bytes and pass them to one of the two request functions given at construction.
 * Opening takes two requests tied together by a number, and the handle it returns is what the
 * read, write, position and close calls pass back as the index. No state is kept here per open
 * file; the only shared state is the process-wide counter of open requests.
 */
#include "Transports/TrellisDeviceFiles.h"

#include <QByteArray>
#include <QtEndian>

#include <atomic>
#include <utility>

namespace {

constexpr int kDeviceFileHeaderSize = 28;

// Atomic, so two threads never take the same number at once.
std::atomic<unsigned> s_openRequestCounter{0};

// The counter is wider than the result, so the cast wraps: after 65535 the sum is 65536, which
// casts to 0 and is skipped, and the next pass gives 1.
quint16 NextOpenRequestNumber()
{
    for (;;) {
        const quint16 number = quint16(s_openRequestCounter.fetch_add(1) + 1);
        if (number != 0)
            return number;
    }
}

// A path as UTF-16 little-endian units with a terminating zero unit.
QByteArray Utf16WithTerminator(const QString& path)
{
    QByteArray bytes(2 * (path.size() + 1), '\0');
    for (int i = 0; i < path.size(); ++i)
        qToLittleEndian<quint16>(path.at(i).unicode(), bytes.data() + 2 * i);
    return bytes;
}

} // namespace

TrellisDeviceFiles::TrellisDeviceFiles(TrellisRequestIn in, TrellisRequestOut out)
    : m_in(std::move(in)), m_out(std::move(out))
{
}

quint16 TrellisDeviceFiles::OpenDeviceFile(const QString& path, quint32 first, quint32 second, quint32 third)
{
    const QByteArray name = Utf16WithTerminator(path);
    // The size counts the terminator: 255 UTF-16 units just fit (512 bytes), 256 (514 bytes) are
    // refused before a number is used up.
    if (name.size() > kDeviceFilePathBytes)
        return 0; // cutting the path could open another file
    // Bytes 8 to 15 and 20 to 27 stay zero, and the path starts at byte 28.
    QByteArray record(kDeviceFileHeaderSize, '\0');
    qToLittleEndian<quint32>(first, record.data());
    qToLittleEndian<quint32>(second, record.data() + 4);
    qToLittleEndian<quint32>(third, record.data() + 16);
    record += name;
    const quint16 number = NextOpenRequestNumber();
    if (!m_out(kDeviceFileRequest, 1, number, record.constData(), int(record.size())))
        return 0;
    uchar answer[2] = {};
    int received = 0;
    if (!m_in(kDeviceFileRequest, 14, number, answer, 2, &received) || received != 2)
        return 0;
    return qFromLittleEndian<quint16>(answer);
}

void TrellisDeviceFiles::SetOpenRequestCounter(quint16 last)
{
    s_openRequestCounter = last;
}

bool TrellisDeviceFiles::CloseDeviceFile(int handle)
{
    return m_out(kDeviceFileRequest, 2, handle, nullptr, 0);
}

bool TrellisDeviceFiles::ReadDeviceFile(int handle, void* buffer, int length, int* transferred)
{
    return m_in(kDeviceFileRequest, 4, handle, buffer, length, transferred);
}

bool TrellisDeviceFiles::WriteDeviceFile(int handle, const void* data, int length)
{
    return m_out(kDeviceFileRequest, 5, handle, data, length);
}

bool TrellisDeviceFiles::SetDeviceFilePosition(int handle, quint32 position, bool alternate)
{
    uchar block[4];
    qToLittleEndian<quint32>(position, block);
    return m_out(kDeviceFileRequest, alternate ? 8 : 6, handle, block, 4);
}

bool TrellisDeviceFiles::ReadDeviceFileBlock(int entry, uchar* record, bool flagA, bool flagB)
{
    // flagB wins when both flags are set.
    const int sub = flagB ? 19 : (flagA ? 18 : 9);
    int received = 0;
    // The record must have room for all 540 bytes, although a reply of 30 already passes.
    return m_in(kDeviceFileRequest, sub, entry, record, kDeviceFileRecordSize, &received) &&
           received >= kDeviceFileMinimumRecord;
}

quint16 TrellisDeviceFiles::GetNextDirectoryEntry(int directoryHandle)
{
    uchar answer[2] = {};
    int received = 0;
    // A failed request and a short answer give 0 too, so the caller cannot tell them from the end
    // of the directory.
    return m_in(kDeviceFileRequest, 10, directoryHandle, answer, 2, &received) && received == 2
               ? qFromLittleEndian<quint16>(answer)
               : 0;
}

bool TrellisDeviceFiles::DeleteDeviceFile(const QString& path)
{
    const QByteArray name = Utf16WithTerminator(path);
    return m_out(kDeviceFileRequest, 15, 0, name.constData(), int(name.size()));
}
