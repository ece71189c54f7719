/*
 * Makes a firmware-upgrade target out of request handlers set on a TrellisEmulator. Request 0xF2
 * reports the identity held here; 0xFB goes to HandleExtended and, if not taken there, to the
 * firmware memory; 0xA0 goes to that memory too. The 0xFB and 0xA0 handlers also watch for
 * requests that start other code and change the mode to match. The handlers capture this, so the
 * object must stay at one address while its device answers.
 */
#include "emulators/FirmwareDeviceEmulator.h"

#include <QtEndian>

FirmwareDeviceEmulator::FirmwareDeviceEmulator(int productId, int major, int minor, char mode,
                                               const QByteArray& text)
    : m_device(productId), m_memory(m_device), m_major(major), m_minor(minor), m_mode(mode), m_text(text)
{
    // The interface information from this object's fields: a handler may
    // change them while the emulator holds its lock.
    m_device.SetRequestHandler(0xF2, [this](const EmulatedRequest& r, bool* ok, QByteArray* answer) {
        *answer = QByteArray(1, char(m_major)) + QByteArray(1, char(m_minor)) + QByteArray(1, m_mode) + m_text;
        // Version and mode take 3 bytes, which leaves up to 60 for the text.
        answer->truncate(63);
        *ok = r.in;
        return true;
    });
    // The high byte of index selects the command, so 0x1800 gives 0x18. A start changes the mode
    // first, and the request then still goes on to be answered below.
    m_device.SetRequestHandler(0xFB, [this](const EmulatedRequest& r, bool* ok, QByteArray* answer) {
        // The handheld logger's boot loader starts the extended loader it was
        // given in RAM once told its address.
        if ((r.index >> 8) == 0x18 && !r.in && r.data.size() == 4 && m_mode == 'B' &&
            qFromLittleEndian<quint32>(r.data.constData()) == 0x20000000)
            m_mode = 'X';
        // The PSoC's boot loader starts a whole new image when told.
        if (m_psoc && (r.index >> 8) == 0x18 && !r.in && r.data.size() == 4 && m_mode == 'B' &&
            qFromLittleEndian<quint32>(r.data.constData()) == 0 && IsPsocImageWhole())
            SetVersion(m_psocMajor, m_psocMinor, 'F');
        if (HandleExtended(r, ok, answer))
            return true;
        return m_memory.HandleExtendedRequest(r, ok, answer);
    });
    // The id's writes reach RAM through request 0xA0; a device that forgets
    // them takes the write and keeps nothing.
    m_device.SetRequestHandler(0xA0, [this](const EmulatedRequest& r, bool* ok, QByteArray* answer) {
        // The address comes in two halves: value 0x1F00 with index 0x4000 gives 0x40001F00.
        const quint32 address = quint32(r.value & 0xFFFF) | (quint32(r.index & 0xFFFF) << 16);
        const bool idAddress = address == 0x40001F00 || address == 0x20FF8000 || address == 0x7FD00000 ||
                               address == 0x100001FC;
        if (!r.in && idAddress && m_forgetsId) {
            *ok = true;
            return true;
        }
        // The memory takes the write first, because a start counts only if the write succeeded.
        const bool handled = m_memory.HandleMemoryRequest(r, ok, answer);
        // The controller starts what its RAM holds once its CPU is let go.
        if (!r.in && *ok && address == quint32(UsbDriver::kBridgeResetRegister) && !r.data.isEmpty() &&
            r.data[0] == 0 && !m_starts.isEmpty()) {
            // Each release uses up one queued start; with none queued the mode stays as it is.
            const Started started = m_starts.takeFirst();
            SetVersion(started.major, started.minor, started.mode);
        }
        return handled;
    });
}

// m_psocRows is left alone, so rows written before a restart can still be read back.
void FirmwareDeviceEmulator::SetVersion(int major, int minor, char mode, const QByteArray& text)
{
    m_major = major;
    m_minor = minor;
    m_mode = mode;
    m_text = text;
    // A loader that starts afresh has taken no rows yet.
    m_psocSession.clear();
    m_psocBroken = false;
    m_psocPart = 0;
    m_psocPending.clear();
}

void FirmwareDeviceEmulator::Replug()
{
    m_device.Replug();
    SetVersion(m_major, m_minor, m_mode, m_text);
}

void FirmwareDeviceEmulator::EnablePsocLoader(int firmwareMajor, int firmwareMinor)
{
    m_psoc = true;
    m_psocMajor = firmwareMajor;
    m_psocMinor = firmwareMinor;
    m_device.SetBulkWriteHandler(3, [this](const QByteArray& bytes) { return TakePsocBulk(bytes); });
    m_device.SetRequestHandler(0xA1, [this](const EmulatedRequest& r, bool* ok, QByteArray* answer) {
        *answer = QByteArray(1, IsPsocImageWhole() ? '\x01' : '\x00');
        *ok = r.in;
        return true;
    });
}

// Takes one part of a row frame per call; m_psocPart tells which is due. A bad part still returns
// true but sets m_psocBroken, which holds until SetVersion and keeps IsPsocImageWhole false. Only
// a device outside mode 'B' returns false.
bool FirmwareDeviceEmulator::TakePsocBulk(const QByteArray& bytes)
{
    if (m_mode != 'B')
        return false;
    switch (m_psocPart) {
    case 0:
        if (bytes.size() != 8 || qFromLittleEndian<quint32>(bytes.constData()) != 0xDECACAFE ||
            qFromLittleEndian<quint32>(bytes.constData() + 4) != 0) {
            m_psocBroken = true;
            return true;
        }
        m_psocPart = 1;
        return true;
    case 1:
        m_psocPending = bytes;
        m_psocPart = 2;
        return true;
    default: {
        // Set before the checks, so that after a bad end block the next write is again taken as a
        // start block.
        m_psocPart = 0;
        if (bytes.size() != 8 || qFromLittleEndian<quint32>(bytes.constData()) != 0x0FACE0FF ||
            m_psocPending.size() != 288) {
            m_psocBroken = true;
            return true;
        }
        // Array 1, row 5 becomes row 261.
        const int row = qFromLittleEndian<quint16>(bytes.constData() + 4) * 256 +
                        qFromLittleEndian<quint16>(bytes.constData() + 6);
        m_psocRows[row] = m_psocPending;
        m_psocSession.append(row);
        return true;
    }
    }
}

// Rows must arrive in order from 96: 96, 97, 98 is whole, while 96, 98 or a repeated 96 is not. A
// frame still in progress also fails. The number of rows is not checked.
bool FirmwareDeviceEmulator::IsPsocImageWhole() const
{
    if (m_psocBroken || m_psocPart != 0 || m_psocSession.isEmpty())
        return false;
    for (int i = 0; i < m_psocSession.size(); ++i) {
        if (m_psocSession[i] != 96 + i)
            return false;
    }
    return true;
}

// Stops at the first missing row: with 96, 97 and 99 stored, reading from 96 gives 576 bytes. If
// the first row is missing the result is empty.
QByteArray FirmwareDeviceEmulator::ReadPsocRows(int firstRow) const
{
    QByteArray bytes;
    for (auto row = m_psocRows.constFind(firstRow); row != m_psocRows.constEnd() && row.key() == firstRow;
         row = m_psocRows.constFind(++firstRow))
        bytes += row.value();
    return bytes;
}

QVector<FirmwareDeviceEmulator::Restart> FirmwareDeviceEmulator::TakeRestarts()
{
    QVector<Restart> taken;
    // The swap empties the record, so each restart is handed out once.
    taken.swap(m_restarts);
    return taken;
}

// Returning false passes the request on to the firmware memory; true with ok false means it was
// taken here and failed.
bool FirmwareDeviceEmulator::HandleExtended(const EmulatedRequest& r, bool* ok, QByteArray* answer)
{
    const int sub = r.index >> 8;
    switch (sub) {
    case 0x21:
    case 0x0A:
        m_restarts.push_back({sub, r.value, r.data});
        *ok = true;
        return true;
    case 0x1A:
        // Value 0x100 is kept as "256:" followed by its data, and is noted as a restart as well.
        m_peripheral.push_back(QByteArray::number(r.value) + ':' + r.data);
        if (r.value == 0x100)
            m_restarts.push_back({sub, r.value, r.data});
        *ok = true;
        return true;
    case 0x1C: {
        if (r.value == 0) {
            QByteArray header(6, '\0');
            header[0] = 1;
            *answer = header;
        } else {
            *answer = QByteArray("\x01\x00", 2) + QByteArray(1, m_powerMode);
        }
        *ok = r.in;
        return true;
    }
    case 0x1E: {
        QByteArray words(6, '\0');
        for (int i = 0; i < 3; ++i)
            qToLittleEndian<quint16>(m_components[i], words.data() + 2 * i);
        *answer = words;
        *ok = r.in;
        return true;
    }
    case 0x22:
        // A negative version, the default, makes the request fail. Otherwise the high byte goes
        // first, unlike the words of 0x1E: 0x0103 is sent as 01 03.
        if (m_cpld < 0) {
            *ok = false;
            return true;
        }
        *answer = QByteArray(1, char(m_cpld >> 8)) + QByteArray(1, char(m_cpld & 0xFF));
        *ok = r.in;
        return true;
    case 0x0C:
        if (m_loaderByte < 0) {
            *ok = false;
            return true;
        }
        *answer = QByteArray(1, char(m_loaderByte));
        *ok = r.in;
        return true;
    case 0x24:
        // A device that forgets its id skips the write but still reports success; otherwise at
        // most the first 4 bytes are kept.
        if (!m_forgetsId)
            m_memory.WriteRam(0x40008010, r.data.left(4));
        *ok = !r.in;
        return true;
    default:
        return false;
    }
}
