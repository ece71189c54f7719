/*
 * Configures a Bluetooth module through text commands on its serial line, and copies its pairing
 * table into a local one kept by the USB interface. Text travels through SendText and ReadInto
 * with a wait between command and answer, while the local table is reached by vendor requests with
 * records of 16 and 32 bytes. LoadSettings has to run before the pairing methods, because the
 * version it reads picks the pairing command and decides whether the local table may be used.
 */
#include "Firmware/BTModuleSettings.h"

#include "Foundation/Timers/SleepMilliseconds.h"
#include "Transports/TrellisDriver.h"
#include "Transports/UsbDriver.h"

#include <QDebug>
#include <QStringList>
#include <QtEndian>

#include <cstring>

namespace {

void Say(const QString& line)
{
    qDebug().noquote() << line;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool HexPair(const QByteArray& text, int at, quint8* byte)
{
    if (at + 2 > text.size())
        return false;
    const int high = HexDigit(text[at]);
    const int low = HexDigit(text[at + 1]);
    if (high < 0 || low < 0)
        return false;
    *byte = quint8(high << 4 | low);
    return true;
}

// Leading decimal digits at the position; -1 when there are none.
int LeadingNumber(const QByteArray& text, int* at)
{
    while (*at < text.size() && (text[*at] == ' ' || text[*at] == '\t'))
        ++*at;
    int value = -1;
    // The bound is tested before each digit, so the largest result is 99999999 * 10 + 9 =
    // 999999999, which fits an int; further digits stay unread.
    while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9' && value < 100000000) {
        value = (value < 0 ? 0 : value * 10) + (text[*at] - '0');
        ++*at;
    }
    return value;
}

} // namespace

// SaveSettings sends these lines and then searches the module's answer for the very same text, so
// each must be spelled exactly as the module reports it.
const char* const BTModuleSettings::kScript[] = {
    "SET BT AUTH * 7046",  "SET BT SSP 3 0",
    "SET BT CLASS 240408", "SET CONTROL INIT sdp add 00000000-deca-fade-deca-deafdecacaff Wireless iAP",
    "SET CONTROL CD 80 0", "SET BT PAGEMODE 3 2000 1",
    "SET CONTROL ECHO 3",
};
const int BTModuleSettings::kScriptLines = int(sizeof(kScript) / sizeof(kScript[0]));

BTModuleSettings::BTModuleSettings(TrellisDriver* driver) : m_driver(driver) {}

void BTModuleSettings::SetSleepFunction(SleepFunction sleep)
{
    m_sleep = std::move(sleep);
}

void BTModuleSettings::Sleep(int milliseconds)
{
    if (m_sleep)
        m_sleep(milliseconds);
    else
        SleepMilliseconds(milliseconds);
}

qint64 BTModuleSettings::PackVersion(int major, int minor, int patch, int build)
{
    // A module's parts may each hold nine digits: their sum needs 64 bits.
    return qint64(major) * 1000000 + qint64(minor) * 100000 + qint64(patch) * 10000 + build;
}

// Returns the rest of the line after the first occurrence of the key, without leading blanks and
// cut to maximum - 1 bytes. Null means that the key is missing.
QByteArray BTModuleSettings::FindValue(const QByteArray& text, const char* key, int maximum)
{
    const int found = text.indexOf(key);
    if (found < 0)
        return QByteArray();
    int at = found + int(std::strlen(key));
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    // Starts out empty but not null, so a key with nothing behind it differs from a missing key.
    QByteArray value("");
    while (at < text.size() && text[at] != '\r' && text[at] != '\n' && text[at] != '\0' &&
           value.size() < maximum - 1)
        value.append(text[at++]);
    return value;
}

bool BTModuleSettings::SendText(const QByteArray& text)
{
    return m_driver && m_driver->WriteModuleSerial(text.constData(), int(text.size()));
}

// Does one read and appends what came. A read that brings nothing still returns true, so the size
// tells whether data arrived; false means no driver, no room or a failed read.
bool BTModuleSettings::ReadInto(QByteArray& text, int maximum)
{
    if (!m_driver || maximum <= 0)
        return false;
    QByteArray chunk(maximum, '\0');
    int received = 0;
    if (!m_driver->ReadModuleSerial(chunk.data(), maximum, &received))
        return false;
    text.append(chunk.constData(), qBound(0, received, maximum));
    return true;
}

void BTModuleSettings::DropInput()
{
    QByteArray dropped;
    ReadInto(dropped, kTextSize);
}

// Gathers an answer that may be longer than one read. It stops at the first read that fails or
// adds nothing, and at the latest after ten reads, or 10230 bytes.
QByteArray BTModuleSettings::ReceiveText()
{
    QByteArray text;
    for (int i = 0; i < 10; ++i) {
        const int before = int(text.size());
        if (!ReadInto(text, 1023) || text.size() == before)
            break;
    }
    return text;
}

void BTModuleSettings::StopIap()
{
    if (m_driver)
        m_driver->SetModuleIapState(0);
}

void BTModuleSettings::StartIap()
{
    if (m_driver)
        m_driver->SetModuleIapState(1);
}

// Gathers the answers to INFO and SET in m_text and picks version, address and name out of it. A
// failed command or read ends the load at once, whereas a missing field only turns the result
// false and the remaining fields are still looked up.
bool BTModuleSettings::LoadSettings()
{
    SendText("\r\n");
    SendText("\r\n");
    DropInput();
    m_text.clear();
    m_name.clear();
    if (!SendText("INFO\n")) {
        Say("FAILED: Could not write INFO command");
        return false;
    }
    Sleep(500);
    if (!ReadInto(m_text, kTextSize - 1)) {
        Say("FAILED: Could not read INFO data");
        return false;
    }
    if (!SendText("SET\n")) {
        Say("FAILED: Could not write SETR command");
        return false;
    }
    Sleep(500);
    // Appends within the room the first answer left. If that answer filled the buffer, the maximum
    // is 0 and ReadInto refuses, which fails the load.
    if (!ReadInto(m_text, kTextSize - 1 - int(m_text.size()))) {
        Say("FAILED: Could not read SET data");
        return false;
    }

    bool ok = true;
    // With "5.0.2 build 901)" behind the key, the numbers 5, 0 and 2 are read in turn, each moving
    // the position to the next dot, and 901 is found through the word "build". Unless all three
    // leading numbers are there, m_version keeps its old values.
    const QByteArray version = FindValue(m_text, "WRAP THOR AI (", 64);
    int at = 0;
    const int major = version.isNull() ? -1 : LeadingNumber(version, &at);
    const bool dotted = major >= 0 && at < version.size() && version[at] == '.';
    int minor = -1;
    int patch = -1;
    if (dotted) {
        ++at;
        minor = LeadingNumber(version, &at);
        if (minor >= 0 && at < version.size() && version[at] == '.') {
            ++at;
            patch = LeadingNumber(version, &at);
        }
    }
    if (patch < 0) {
        Say("FAILED: Could not find BT Module version");
        ok = false;
    } else {
        m_version[0] = major;
        m_version[1] = minor;
        m_version[2] = patch;
        m_version[3] = 0;
        const int build = version.indexOf("build");
        if (build >= 0) {
            int after = build + 5;
            m_version[3] = qMax(0, LeadingNumber(version, &after));
        }
    }

    const QByteArray address = FindValue(m_text, "SET BT BDADDR", 64);
    if (address.isNull()) {
        Say("FAILED: Could not find BT Module MAC Address");
        ok = false;
    } else {
        // Six hex pairs at offsets 0, 3, 6, 9, 12 and 15 with colons between them take up 17
        // characters; text after them is ignored.
        bool valid = address.size() >= 17;
        for (int i = 0; i < 6 && valid; ++i) {
            valid = HexPair(address, i * 3, &m_address[i]) && (i == 5 || address[i * 3 + 2] == ':');
        }
        if (!valid) {
            Say("FAILED: Invalid BT Module MAC Address");
            ok = false;
        } else if (ok) {
            m_addressText = QString::fromLatin1(address.left(17));
        }
    }

    const QByteArray name = FindValue(m_text, "SET BT NAME", 32);
    if (name.isNull()) {
        Say("FAILED: Could not find BT Module Name");
        ok = false;
    } else {
        m_name = QString::fromUtf8(name);
    }
    return ok;
}

// Writes the name, the script and a command that clears the module's pairing table, then reads the
// settings back. A failed write of the name or a script line is only logged, since the text read
// back decides: it must contain the name and each script line.
bool BTModuleSettings::SaveSettings()
{
    // Taken before LoadSettings runs, which clears m_name and refills it from the module.
    const QByteArray name = m_name.toUtf8();
    auto write = [this](const QByteArray& line) {
        if (!SendText(line + "\r\n"))
            Say("FAILED: Could not write BT command");
        Sleep(200);
    };
    write("SET BT NAME " + name);
    for (int i = 0; i < kScriptLines; ++i)
        write(kScript[i]);
    if (!SendText("SET BT PAIR *\r\n")) {
        Say("FAILED: Could not clear pairing table");
        return false;
    }
    const QByteArray copied = name;
    if (!LoadSettings())
        Say("FAILED: Could not reload BT info");
    if (!m_text.contains(copied)) {
        Say(QStringLiteral("FAILED: Could not find BT name '%1'").arg(QString::fromUtf8(copied)));
        return false;
    }
    for (int i = 0; i < kScriptLines; ++i) {
        if (!m_text.contains(kScript[i])) {
            Say(QStringLiteral("FAILED: Could not find BT cmd '%1'").arg(QLatin1String(kScript[i])));
            return false;
        }
    }
    return true;
}

// Returns the rate the module reports, or 0 on failure.
int BTModuleSettings::GetBaudRate()
{
    SendText("\r\n");
    Sleep(200);
    DropInput();
    if (!SendText("SET CONTROL\r\n")) {
        Say("FAILED: Could not send SET CONTROL command");
        return 0;
    }
    Sleep(500);
    QByteArray answer;
    if (!ReadInto(answer, kTextSize - 1)) {
        Say("FAILED: Could not read SET CONTROL response");
        return 0;
    }
    const int found = answer.indexOf("CONTROL BAUD");
    // The key has 12 characters and one separator follows: in "CONTROL BAUD 115200,8N1" reading
    // starts at the first digit and stops at the comma.
    int at = found + 13;
    const int rate = found < 0 ? -1 : LeadingNumber(answer, &at);
    if (rate <= 0) {
        Say("FAILED: Could not find current baud rate");
        return 0;
    }
    return rate;
}

// Moves both ends of the serial line to a new rate: first the module by a text command, then the
// interface's UART by a vendor request. The order matters, because the command must still travel
// at the old rate. The final query goes out at the new rate and so tests both ends.
bool BTModuleSettings::SetBaudRate(int baud)
{
    if (baud != 115200 && baud != 460800) {
        Say("FAILED: Bluetooth module only supports 115200 and 460800 baud");
        return false;
    }
    UsbDriver* usb = m_driver ? m_driver->GetUsbDriver() : nullptr;
    const int product = usb ? usb->GetProductId() : 0;
    // Also catches a missing driver or USB object, for which the product is 0; after this test usb
    // is not null.
    if (product != 32 && product != 14) {
        Say("FAILED: This interface does not support faster Bluetooth baud rates");
        return false;
    }
    const int current = GetBaudRate();
    if (current == 0) {
        Say("FAILED: Could not read current baud rate from the module");
        return false;
    }
    if (current == baud)
        return true;
    const QByteArray command = "SET CONTROL BAUD " + QByteArray::number(baud) + ",8N1\r\n";
    const bool sent = SendText(command);
    // Gives the command time to go out before the UART changes its rate.
    Sleep(100);
    if (!sent) {
        Say("FAILED: Could not set module baud rate");
        return false;
    }
    uchar rate[4];
    // Lowest byte first: 115200 is 0x0001C200 and is sent as 00 C2 01 00.
    qToLittleEndian<quint32>(quint32(baud), rate);
    if (!usb->VendorRequestOut(0xFB, 0, TrellisDriver::kModuleUartBaud << 8, rate, 4)) {
        Say(QStringLiteral("FAILED: Could not set UART baud rate %1")
                .arg(QString::fromLatin1(command.trimmed())));
        return false;
    }
    const int now = GetBaudRate();
    if (now == 0) {
        Say("FAILED: Could not read new baud rate from the module");
        return false;
    }
    if (now != baud) {
        // The two sides of the UART now disagree: that is no success.
        Say("FAILED: Module reported incorrect new baud rate");
        return false;
    }
    return true;
}

// Splits a line into address, link key and an optional key type, and writes the entry only once
// all of it is valid. The length test is a quick filter; the field sizes of 17 and 32 characters
// decide.
bool BTModuleSettings::ParsePairingLine(const QString& line, PairingTableEntry* entry)
{
    if (line.size() < 61 || !line.startsWith(QLatin1String("SET BT PAIR")))
        return false;
    const QStringList fields = line.mid(12).split(QLatin1Char(' '), QString::SkipEmptyParts);
    if (fields.size() < 2 || fields.size() > 3)
        return false;
    const QByteArray address = fields[0].toLatin1();
    const QByteArray key = fields[1].toLatin1();
    if (address.size() != 17 || key.size() != 32)
        return false;
    PairingTableEntry parsed;
    for (int i = 0; i < 6; ++i)
        if (!HexPair(address, i * 3, &parsed.address[i]))
            return false;
    for (int i = 0; i < 16; ++i)
        if (!HexPair(key, i * 2, &parsed.linkKey[i]))
            return false;
    if (fields.size() == 3) {
        bool number = false;
        const int type = fields[2].toInt(&number, 10);
        if (!number || type < 0 || type > 255)
            return false;
        parsed.keyType = quint8(type);
    }
    *entry = parsed;
    return true;
}

// Appends the valid entries to the list. A pairing line that does not parse is logged and skipped
// without making the result false.
bool BTModuleSettings::ReadPairingTableFromModule(QList<PairingTableEntry>& entries)
{
    const qint64 version = GetPackedVersion();
    const char* command = version < PackVersion(5, 0, 0, 0)     ? "SET\r\n"
                          : version < PackVersion(5, 0, 2, 901) ? "SET BT PAIR\r\n"
                                                                : "SET BT PAIR KEYTYPE\r\n";
    if (!SendText(command))
        return false;
    Sleep(1000);
    const QString answer = QString::fromUtf8(ReceiveText());
    for (const QString& line : answer.split(QStringLiteral("\r\n"))) {
        // The plain SET answer holds other settings too, so lines that are no pairing lines are
        // passed over silently.
        if (line.size() < 61 || !line.startsWith(QLatin1String("SET BT PAIR")))
            continue;
        PairingTableEntry entry;
        if (ParsePairingLine(line, &entry))
            entries.append(entry);
        else
            Say(QStringLiteral("Warning: Invalid pairing table entry: %1").arg(line));
    }
    return true;
}

// ---- The interface's local pairing table --------------------------------------------------------

namespace {

// The slot number is added to this index, so it must stay below 256: slot 256 would land on
// 0x3100, the status index.
constexpr int kLocalSlotIndex = 0x3000;
constexpr int kLocalStatusIndex = 0x3100;
constexpr int kWriteSlotValue = 0xA7F3;
constexpr int kClearSlotValue = 0x580C;

} // namespace

// Lays an entry out as a 32-byte slot record: signature at 0, sequence at 2, key type at 4, slot
// at 5, address at 6 to 11, link key at 12 to 27 and zeros to the end. Both words are
// little-endian on any host. DecodeEntry reads the same layout, so the two must change together.
QByteArray BTModuleSettings::EncodeEntry(const PairingTableEntry& entry)
{
    QByteArray bytes(32, '\0');
    auto* out = reinterpret_cast<uchar*>(bytes.data());
    qToLittleEndian<quint16>(entry.signature, out);
    qToLittleEndian<quint16>(entry.sequence, out + 2);
    out[4] = entry.keyType;
    out[5] = entry.slot;
    std::memcpy(out + 6, entry.address, 6);
    std::memcpy(out + 12, entry.linkKey, 16);
    return bytes;
}

PairingTableEntry BTModuleSettings::DecodeEntry(const uchar* bytes)
{
    PairingTableEntry entry;
    entry.signature = qFromLittleEndian<quint16>(bytes);
    entry.sequence = qFromLittleEndian<quint16>(bytes + 2);
    entry.keyType = bytes[4];
    entry.slot = bytes[5];
    std::memcpy(entry.address, bytes + 6, 6);
    std::memcpy(entry.linkKey, bytes + 12, 16);
    return entry;
}

void BTModuleSettings::DumpPairingTableEntry(const PairingTableEntry& entry) const
{
    QString line = QStringLiteral("%1: %2 ").arg(entry.slot, 2).arg(entry.sequence, 4, 16, QLatin1Char('0'));
    for (int i = 0; i < 6; ++i)
        line += QStringLiteral("%1%2").arg(entry.address[i], 2, 16, QLatin1Char('0')).arg(i < 5 ? ":" : " ");
    for (const quint8 byte : entry.linkKey)
        line += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
    line += QStringLiteral(" %1").arg(entry.keyType);
    Say(line);
}

// Takes five little-endian words from the first ten bytes of a 16-byte record. A short answer
// counts as a failure and leaves the caller's status as it was.
bool BTModuleSettings::ReadLocalStatus(LocalStatus* status)
{
    uchar bytes[16] = {};
    int received = 0;
    if (!m_driver || !m_driver->VendorRequestIn(0xFB, 0, kLocalStatusIndex, bytes, 16, &received) ||
        received != 16)
        return false;
    status->signature = qFromLittleEndian<quint16>(bytes);
    status->slotCount = qFromLittleEndian<quint16>(bytes + 2);
    status->inUse = qFromLittleEndian<quint16>(bytes + 4);
    status->sequence = qFromLittleEndian<quint16>(bytes + 6);
    status->nextFree = qFromLittleEndian<quint16>(bytes + 8);
    return true;
}

bool BTModuleSettings::ReadLocalPairingTable(QList<PairingTableEntry>& entries)
{
    LocalStatus status;
    if (!ReadLocalStatus(&status)) {
        Say("Local pairing table not supported on this device");
        return false;
    }
    Say(QStringLiteral("Local pairing table: %1/%2 entries, seq=%3, sig=0x%4")
            .arg(status.inUse)
            .arg(status.slotCount)
            .arg(status.sequence)
            .arg(status.signature, 4, 16, QLatin1Char('0')));
    // The count comes from the device, so it is capped before it drives the loop.
    const int slotLimit = qMin(int(status.slotCount), int(kMaxLocalSlots));
    for (int slot = 0; slot < slotLimit; ++slot) {
        uchar bytes[32] = {};
        int received = 0;
        if (!m_driver->VendorRequestIn(0xFB, 0, kLocalSlotIndex + slot, bytes, 32, &received) ||
            received != 32) {
            Say("Failed to read local pairing table entry");
            return false;
        }
        const PairingTableEntry entry = DecodeEntry(bytes);
        // A slot counts as an entry only when it carries the signature from the status record;
        // others are skipped without a message.
        if (entry.signature == status.signature)
            entries.append(entry);
    }
    return true;
}

bool BTModuleSettings::LocalTableSupported()
{
    const qint64 version = GetPackedVersion();
    if (version == PackVersion(5, 0, 2, 901))
        return true;
    Say(QStringLiteral("Local pairing table not supported on Bluetooth module ver %1.%2.%3.%4")
            .arg(m_version[0])
            .arg(m_version[1])
            .arg(m_version[2])
            .arg(m_version[3]));
    return false;
}

// Copies those module entries whose address the local table lacks. It stops at the first failed
// write; entries written before that are not taken back.
bool BTModuleSettings::TransferPairingTable()
{
    Say("Transferring Bluetooth module's pairing table to the local pairing table");
    if (!m_driver || !LoadSettings())
        return false;
    Say(QStringLiteral("Found Bluetooth module ver %1.%2.%3.%4")
            .arg(m_version[0])
            .arg(m_version[1])
            .arg(m_version[2])
            .arg(m_version[3]));
    if (!LocalTableSupported())
        return false;
    QList<PairingTableEntry> moduleEntries;
    QList<PairingTableEntry> localEntries;
    if (!ReadPairingTableFromModule(moduleEntries) || !ReadLocalPairingTable(localEntries))
        return false;
    for (PairingTableEntry entry : moduleEntries) {
        // Read afresh for each entry, because a write can change the next free slot and the
        // sequence number.
        LocalStatus status;
        if (!ReadLocalStatus(&status)) {
            Say("Failed to read pairing table stats");
            return false;
        }
        // ReadLocalPairingTable looks for this signature; without it the new slot would be skipped
        // when the table is read.
        entry.signature = status.signature;
        entry.sequence = status.sequence;
        entry.slot = quint8(status.nextFree);
        DumpPairingTableEntry(entry);
        int found = -1;
        for (const PairingTableEntry& local : localEntries)
            if (std::memcmp(local.address, entry.address, 6) == 0)
                found = local.slot;
        if (found >= 0) {
            Say(QStringLiteral("Entry is already in the local table at index %1").arg(found));
            continue;
        }
        const QByteArray bytes = EncodeEntry(entry);
        if (status.nextFree >= kMaxLocalSlots ||
            !m_driver->VendorRequestOut(0xFB, kWriteSlotValue, kLocalSlotIndex + status.nextFree,
                                        bytes.constData(), 32)) {
            Say(QStringLiteral("Failed to write pairing table entry to index %1").arg(status.nextFree));
            return false;
        }
    }
    return true;
}

// Prints the module's table and then the local one. Failed loads and reads do not stop it; the
// result is false only when the module version rules out the local table.
bool BTModuleSettings::DumpPairingTable()
{
    Say("Dumping Bluetooth module's pairing table");
    LoadSettings();
    Say(QStringLiteral("Found Bluetooth module ver %1.%2.%3.%4")
            .arg(m_version[0])
            .arg(m_version[1])
            .arg(m_version[2])
            .arg(m_version[3]));
    QList<PairingTableEntry> moduleEntries;
    ReadPairingTableFromModule(moduleEntries);
    Say(QStringLiteral("Found %1 entries in the module's pairing table:").arg(moduleEntries.size()));
    for (const PairingTableEntry& entry : moduleEntries)
        DumpPairingTableEntry(entry);
    if (!LocalTableSupported())
        return false;
    QList<PairingTableEntry> localEntries;
    ReadLocalPairingTable(localEntries);
    Say(QStringLiteral("Found %1 entries in the local pairing table:").arg(localEntries.size()));
    for (const PairingTableEntry& entry : localEntries)
        DumpPairingTableEntry(entry);
    return true;
}

// Clears the slots of the interface's table and sends the module no command that changes its own.
// The settings are loaded for the version test.
bool BTModuleSettings::ClearPairingTable()
{
    Say("Clearing local pairing table");
    LoadSettings();
    Say(QStringLiteral("Found Bluetooth module ver %1.%2.%3.%4")
            .arg(m_version[0])
            .arg(m_version[1])
            .arg(m_version[2])
            .arg(m_version[3]));
    if (!LocalTableSupported())
        return false;
    LocalStatus status;
    if (!ReadLocalStatus(&status)) {
        Say("Failed to read pairing table stats");
        return false;
    }
    const int slotLimit = qMin(int(status.slotCount), int(kMaxLocalSlots));
    for (int slot = 0; slot < slotLimit; ++slot) {
        // A slot that cannot be cleared is logged and the loop goes on, so a true result does not
        // mean that each slot was cleared.
        if (!m_driver->VendorRequestOut(0xFB, kClearSlotValue, kLocalSlotIndex + slot, nullptr, 0))
            Say(QStringLiteral("Failed to clear pairing table entry %1").arg(slot));
    }
    return true;
}
