/*
 * Builds longer operations from the driver's single requests by repeating, checking and combining
 * them. The sensor reads retry within a fixed number of attempts, the interface id is written and
 * then read back, and the external memory erase is polled until its first byte reads as erased.
 * Pauses go through Wait, so a sleep function passed to the constructor replaces real time
 * throughout. The driver is held by reference and must outlive this object.
 */
#include "Transports/TrellisOperations.h"

#include "Transports/TrellisDriver.h"

#include <QDebug>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kIdSlots = 4;
constexpr quint16 kEmptySlot = 0xFFFF;
constexpr int kFileNameOffset = 28;
const QString kNewFileSavePath = QStringLiteral("\\settings\\NewFileSave");

void LogOperation(const QString& line)
{
    qDebug().noquote() << line;
}

} // namespace

TrellisOperations::TrellisOperations(TrellisDriver& driver, Sleep sleep)
    : m_driver(driver), m_sleep(std::move(sleep))
{
}

void TrellisOperations::Wait(int milliseconds)
{
    if (m_sleep)
        m_sleep(milliseconds);
    else
        QThread::msleep(ulong(milliseconds));
}

int TrellisOperations::ReadStableSensorId(int channel)
{
    int failures = 0;
    int candidate = -1;
    int agreeing = 0;
    // Failed reads use up attempts too, and failures are counted over the whole call, not in a
    // row. The quickest success is four equal reads, with 200 ms of waits.
    for (int read = 0; read < kMaxIdReads; ++read) {
        uchar answer[2] = {};
        int received = 0;
        if (!m_driver.ReadDatasheetMemory(channel, answer, 2, &received) || received != 2) {
            if (++failures > 3)
                return 0;
            Wait(failures < 3 ? 100 : 1000);
            continue;
        }
        const int id = qFromLittleEndian<quint16>(answer);
        // A different id starts a new run at 1: reads 5, 7, 7, 7, 7 return 7 at the fifth read, as
        // the run of 7 begins at the second.
        agreeing = id == candidate ? agreeing + 1 : 1;
        candidate = id;
        Wait(50);
        if (agreeing == kStableReads)
            return id;
    }
    return 0;
}

bool TrellisOperations::ReadSensorText(int channel, QString& text)
{
    text.clear();
    for (int read = 0; read < kTextReads; ++read) {
        char answer[kTextReadSize] = {};
        int received = 0;
        if (!m_driver.ReadDatasheetMemory(channel, answer, kTextReadSize, &received))
            continue;
        received = std::min(received, kTextReadSize);
        // The text starts at byte 58, so at least 63 bytes are needed: the four that are tested
        // next and one more.
        if (received <= kTextOffset + 4)
            continue;
        if (!answer[kTextOffset] || !answer[kTextOffset + 1] || !answer[kTextOffset + 2] ||
            !answer[kTextOffset + 3])
            continue;
        const char* start = answer + kTextOffset;
        const int available = received - kTextOffset;
        // The search stays within the received bytes. Without a terminator the text takes all of
        // them, at most 198 from a full read.
        const void* end = std::memchr(start, 0, size_t(available));
        const int length = end ? int(static_cast<const char*>(end) - start) : available;
        text = QString::fromUtf8(start, length);
        return true;
    }
    return false;
}

bool TrellisOperations::IsSensorPresent(int channel, int* flag)
{
    TrellisChannelStatus status;
    const bool read = m_driver.ReadChannelStatus(channel, &status);
    if (flag)
        *flag = read ? status.flag : 0;
    return read && status.sensorPresent;
}

bool TrellisOperations::ReadDeviceFileInfo(int entry, quint32* fourth, quint32* third, quint32* first,
                                           quint32* second, QString* name, bool flagA, bool flagB)
{
    // Zeroed, so a record shorter than the whole ends its name inside it.
    std::vector<uchar> record(size_t(TrellisDriver::kDeviceFileRecordSize) + 2, 0);
    if (!m_driver.ReadDeviceFileBlock(entry, record.data(), flagA, flagB))
        return false;
    // The parameter order differs from the record's: the values lie at bytes 0 (first), 4
    // (second), 8 (third) and 12 (fourth).
    if (fourth)
        *fourth = qFromLittleEndian<quint32>(record.data() + 12);
    if (third)
        *third = qFromLittleEndian<quint32>(record.data() + 8);
    if (first)
        *first = qFromLittleEndian<quint32>(record.data());
    if (second)
        *second = qFromLittleEndian<quint32>(record.data() + 4);
    if (name) {
        QString text;
        // The name is UTF-16, little-endian, from byte 28 up to a zero unit. Two spare zero bytes
        // at the end of the buffer stop a name that fills the record.
        for (size_t at = kFileNameOffset; at + 1 < record.size(); at += 2) {
            const ushort unit = qFromLittleEndian<quint16>(record.data() + at);
            if (unit == 0)
                break;
            text.append(QChar(unit));
        }
        *name = text;
    }
    return true;
}

bool TrellisOperations::CheckNewFileSave(bool deleteFile)
{
    const quint16 handle = m_driver.OpenDeviceFile(kNewFileSavePath, 0, 0, 0);
    if (handle == 0)
        return false;
    // Opening serves just to test for the file, so the handle is given back before the delete.
    m_driver.CloseDeviceFile(handle);
    if (deleteFile)
        m_driver.DeleteDeviceFile(kNewFileSavePath);
    return true;
}

bool TrellisOperations::SetNewInterfaceID(int id)
{
    quint16 idSlots[kIdSlots] = {};
    int received = 0;
    if (!m_driver.ReadInterfaceIdStorage(idSlots, &received) || received != 2 * kIdSlots) {
        LogOperation(QStringLiteral("SetNewInterfaceID: Failed to read old interface ID storage area"));
        return false;
    }
    // The slots fill from the front and the last used one holds the current id. With 0x10, 0x12,
    // 0xFFFF, 0xFFFF, last is 1 and the new id goes into slot 2; with four empty slots, last stays
    // -1 and slot 0 is taken.
    int last = -1;
    for (int i = kIdSlots - 1; i >= 0; --i) {
        if (idSlots[i] != kEmptySlot) {
            last = i;
            break;
        }
    }
    if (last >= 0 && idSlots[last] == quint16(id)) {
        LogOperation(QStringLiteral("SetNewInterfaceID: Interface ID already set to %1").arg(id));
        return true;
    }
    const int free = last + 1;
    if (free >= kIdSlots) {
        LogOperation(QStringLiteral("SetNewInterfaceID: No more room for interface ID"));
        return false;
    }
    // The whole storage is written back, so the earlier ids read above are kept.
    idSlots[free] = quint16(id);
    if (!m_driver.WriteInterfaceIdStorage(idSlots)) {
        LogOperation(QStringLiteral("SetNewInterfaceID: Failed to write new interface ID storage area"));
        return false;
    }
    // A successful write is not enough: the device must also report the new id.
    const int reported = m_driver.ReadProductId();
    if (reported != id) {
        LogOperation(QStringLiteral("SetNewInterfaceID: Interface ID verification failed: %1/%2")
                         .arg(reported)
                         .arg(id));
        return false;
    }
    return true;
}

bool TrellisOperations::IsExternalMemoryBlank(bool* blank)
{
    uchar extra[kBlankCheckSize] = {};
    int extraCount = 0;
    // The kind is checked before the memory is touched. The return value says whether the check
    // could be made; the answer itself goes to blank.
    if (!m_driver.ReadInterfaceInfo(nullptr, nullptr, extra, kBlankCheckSize, &extraCount) ||
        extraCount < 1 || extra[0] == uchar(kHandheldLoggerKind))
        return false;
    // A memory that cannot be read is not called blank: whoever writes into
    // it next would write over what it holds.
    uchar memory[kBlankCheckSize] = {};
    int received = 0;
    if (!m_driver.ReadMemory(kExternalMemoryAddress, memory, kBlankCheckSize, &received) ||
        received != kBlankCheckSize)
        return false;
    if (blank)
        *blank = std::all_of(std::begin(memory), std::end(memory), [](uchar byte) { return byte == 0xFF; });
    return true;
}

TrellisOperations::EraseResult TrellisOperations::EraseExternalMemory(int polls, const EraseWatch& watch)
{
    if (!m_driver.EraseExtMemory())
        return kEraseCommandFailed;
    // With polls at 0 or less, the erase command is still sent and the result is a timeout.
    for (int poll = 0; poll < polls; ++poll) {
        if (watch.polling)
            watch.polling(poll);
        uchar firstRead = 0;
        uchar secondRead = 0;
        int received = 0;
        if (!m_driver.ReadExtMemory(0, &firstRead, 1, &received) || received != 1)
            return kEraseReadFailed;
        if (!m_driver.ReadExtMemory(0, &secondRead, 1, &received) || received != 1)
            return kEraseReadFailed;
        // Both reads must give 0xFF, so a byte that still changes from one read to the next is not
        // taken for the end of the erase.
        if (firstRead == 0xFF && secondRead == 0xFF)
            return kErased;
        Wait(kErasePollMs);
        if (watch.waited)
            watch.waited(poll);
    }
    return kEraseTimedOut;
}
