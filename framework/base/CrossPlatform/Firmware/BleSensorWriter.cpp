/*
 * Programs the firmware image held by the TrellisProgrammer into one of four targets through its
 * Bluetooth LE driver: the sensor's BLE module, a fan cart, a Winsen CO2 probe or an AS7262. The
 * module and the AS7262 follow the same path: flash is erased block by block, then each burst is
 * sent to RAM and copied from there to flash. The cart is driven by 17-byte frames whose answer
 * replaces the request, and the probe by YMODEM over its serial line. Every write routine checks
 * the driver pointer before using it and blocks in the programmer's Sleep where the device needs
 * time.
 */
#include "Firmware/BleSensorWriter.h"

#include "Firmware/TrellisProgrammer.h"
#include "Transports/NorvaBLEDriver.h"

#include <QDebug>
#include <QString>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr quint8 kAck = 0x06;
constexpr quint8 kNak = 0x15;
// Expected in the last byte, offset 16, of a cart answer that carries a result.
constexpr int kCartResultOk = 0xA5;
constexpr quint32 kCartBase = 0xF000;
// Lies 0x200 bytes past kCartBase, so the first 512 bytes of the image are neither erased,
// programmed nor verified.
constexpr quint32 kCartFirstWritten = 0xF200;
constexpr quint32 kCartEnd = 0x10000;
// Set to 1 to disable the AS7262 while its flash is accessed, and back to 0 afterwards.
constexpr int kChipControl = 10;

void BleLog(const QString& line)
{
    qDebug().noquote() << line;
}

QString Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

} // namespace

// The driver is fetched once, at construction, and may be null; the public operations test for
// that.
BleSensorWriter::BleSensorWriter(TrellisProgrammer& programmer)
    : m_programmer(programmer), m_ble(programmer.GetBleDriver())
{
}

// For refusals that carry an error code: the line goes to the log and the code to the programmer,
// whose SetLastError supplies the return value.
bool BleSensorWriter::Fail(int code, const QString& line)
{
    BleLog(line);
    return m_programmer.SetLastError(code);
}

// For failures in the middle of a burst transfer: detaches the driver's event handler and returns
// false without recording an error code.
bool BleSensorWriter::FailTransfer(const QString& line)
{
    BleLog(line);
    m_ble->SetEventHandler(nullptr);
    return false;
}

// The CRC of YMODEM: polynomial 0x1021, initial value 0, highest bit first. The single byte 0x01
// starts as 0x0100, reaches 0x8000 after seven shifts and ends as 0x1021.
quint16 BleSensorWriter::YModemCrc(const quint8* bytes, int length)
{
    quint16 crc = 0;
    for (int i = 0; i < length; ++i) {
        crc ^= quint16(bytes[i]) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

// ---- The sensor's Bluetooth LE module -------------------------------------------------------------

QByteArray BleSensorWriter::MakeModuleImage(const QByteArray& data)
{
    // Padding to whole words lets the loop below read four bytes at a time without running past
    // the end; 0xFF is also what erased flash holds.
    QByteArray padded = data;
    if (padded.size() % 4 != 0)
        padded.append(QByteArray(4 - padded.size() % 4, '\xFF'));
    // The sum wraps at 32 bits. For the bytes 01 00 00 00 02 the padded words are 1 and
    // 0xFFFFFF02, the sum is 0xFFFFFF03 and the stored complement is 0x000000FC, so words and
    // check value together give 0xFFFFFFFF.
    quint32 sum = 0;
    for (int at = 0; at < padded.size(); at += 4)
        sum += qFromLittleEndian<quint32>(padded.constData() + at);
    // Layout: magic at 0, four zero bytes, padded size at 8, complemented sum at 12. The size
    // leaves out these 16 bytes.
    QByteArray header(16, '\0');
    qToLittleEndian<quint32>(kModuleMagic, header.data());
    qToLittleEndian<quint32>(quint32(padded.size()), header.data() + 8);
    qToLittleEndian<quint32>(~sum, header.data() + 12);
    return header + padded;
}

bool BleSensorWriter::WriteFirmwareToBleModule()
{
    m_programmer.ReportProgress(0);
    if (!m_ble)
        return Fail(TrellisProgrammer::kNoDriver,
                    QStringLiteral("WriteFirmwareToBleModule: No driver specified"));
    if (m_programmer.GetFirmwareData().isEmpty())
        return Fail(TrellisProgrammer::kBadSize,
                    QStringLiteral("WriteFirmwareToBleModule: No firmware specified"));
    const QByteArray image = MakeModuleImage(m_programmer.GetFirmwareData());
    const int total = int(image.size());
    // Rounded up, and taken from the image with its header, so that a partly filled last block is
    // erased too.
    const int blocks = (total + kEraseBlock - 1) / kEraseBlock;
    for (int block = 0; block < blocks; ++block) {
        const quint32 address = quint32(block) * kEraseBlock;
        if (!m_ble->EraseFlash(address, kEraseBlock, 0)) {
            BleLog(QStringLiteral("WriteFirmwareToBleModule: Erase failed at addr 0x%1")
                       .arg(address, 8, 16, QLatin1Char('0')));
            m_ble->SetEventHandler(nullptr);
            return m_programmer.SetLastError(TrellisProgrammer::kCommandFailed);
        }
        // Erasing covers 0 to just under 10 percent: with four blocks the reports are 0, 2, 5 and
        // 7.
        m_programmer.ReportProgress(block * 10 / blocks);
    }
    const int burst = m_ble->GetMaxTransferSize();
    // Each burst takes two steps, first into the device's RAM and then from RAM to flash, and the
    // next burst may only go out after the copy. The last one is cut to what is left.
    for (int position = 0; position < total; position += burst) {
        const int count = std::min(burst, total - position);
        const auto* bytes = reinterpret_cast<const quint8*>(image.constData() + position);
        if (!m_ble->DoBurstWriteTransfer(bytes, count))
            return FailTransfer(QStringLiteral("Failed to send burst of %1 bytes of data to RAM").arg(count));
        if (!m_ble->XferBurstRam(false, 1, quint32(position), count))
            return FailTransfer(QStringLiteral("Failed to copy burst of %1 bytes of data to flash addr 0x%2")
                                    .arg(count)
                                    .arg(position, 6, 10, QLatin1Char('0')));
        // Writing covers 10 to 90 percent. The product is formed in 64 bits because 80 times a
        // large image size could overflow an int.
        m_programmer.ReportProgress(int(qint64(position + count) * 80 / total + 10));
    }
    m_ble->RestartDevice(0);
    // Gives the restarted device ten seconds, shown as the last ten percent.
    for (int percent = 91; percent <= 100; ++percent) {
        m_programmer.Sleep(1000);
        m_programmer.ReportProgress(percent);
    }
    return true;
}

// ---- Fan cart ---------------------------------------------------------------------------------------

bool BleSensorWriter::CartExchange(QByteArray& frame)
{
    // Pads with zeros, or cuts, to exactly 17 bytes, since the driver reads the request from this
    // buffer and writes the answer over it. A frame must be rebuilt before it is sent again.
    frame = frame.leftJustified(17, '\0', true);
    return m_ble->XferAccessoryCmd(reinterpret_cast<quint8*>(frame.data()), 17);
}

// Takes the frame by value because the exchange overwrites it. The failure text needs one %1,
// filled with the result byte in hex, or 0 when the exchange itself failed. The answer is handed
// out even on failure.
bool BleSensorWriter::CartCommand(QByteArray frame, const char* failure, QByteArray* answer)
{
    const bool exchanged = CartExchange(frame);
    if (answer)
        *answer = frame;
    if (!exchanged || uchar(frame[16]) != kCartResultOk) {
        BleLog(QString::fromLatin1(failure).arg(exchanged ? uchar(frame[16]) : 0, 0, 16));
        return false;
    }
    return true;
}

bool BleSensorWriter::CartSetAddress(quint32 address, const char* failure)
{
    // The address follows the command low byte first: 0xF200 is sent as C0 00 F2. Only 16 bits
    // fit.
    QByteArray frame(1, char(0xC0));
    frame.append(char(address & 0xFF));
    frame.append(char(address >> 8));
    return CartCommand(frame, failure);
}

// One complete attempt in four phases: erase, blank check, program, verify. The erase, read and
// write frames carry no address, so every phase starts by setting it again; the loop variable only
// serves the messages and the offset into the image. The first failure ends the pass, and the
// caller starts over from the erase.
bool BleSensorWriter::CartPass()
{
    const QByteArray& image = m_programmer.GetFirmwareData();
    if (!CartSetAddress(kCartFirstWritten,
                        "WriteFirmwareToFanCart: Failed to set address for erase operation, result=0x%1"))
        return false;
    // Seven blocks of 512 bytes, from 0xF200 up to 0x10000.
    for (quint32 address = kCartFirstWritten; address < kCartEnd; address += 512) {
        QByteArray frame(1, char(0xC1));
        const bool exchanged = CartExchange(frame);
        if (!exchanged || uchar(frame[16]) != kCartResultOk) {
            BleLog(QStringLiteral("WriteFirmwareToFanCart: Failed to erase block at addr 0x%1, result=0x%2")
                       .arg(address, 0, 16)
                       .arg(exchanged ? uchar(frame[16]) : 0));
            return false;
        }
        m_programmer.Sleep(100);
    }
    if (!CartSetAddress(
            kCartFirstWritten,
            "WriteFirmwareToFanCart: Failed to set address for blank check operation, result=0x%1"))
        return false;
    const QByteArray blank(16, '\xFF');
    for (quint32 address = kCartFirstWritten; address < kCartEnd; address += 16) {
        QByteArray frame(1, char(0xC3));
        // A read answer fills offsets 1 to 16 with data, which leaves no room for a result byte,
        // so only the exchange itself can be checked.
        if (!CartExchange(frame)) {
            BleLog(QStringLiteral(
                       "WriteFirmwareToFanCart: Failed to read firmware data for blank check at addr 0x%1")
                       .arg(address, 0, 16));
            return false;
        }
        if (frame.mid(1, 16) != blank) {
            BleLog(QStringLiteral("WriteFirmwareToFanCart: Failed due to blank check failure at addr 0x%1")
                       .arg(address, 0, 16));
            BleLog(Hex(frame.mid(1, 16)));
            return false;
        }
    }
    if (!CartSetAddress(kCartFirstWritten,
                        "WriteFirmwareToFanCart: Failed to set address for program operation, result=0x%1"))
        return false;
    for (quint32 address = kCartFirstWritten; address < kCartEnd; address += 16) {
        QByteArray frame(1, char(0xC2));
        // Address 0xF200 maps to image offset 0x200. Command and 16 data bytes fill the frame
        // exactly, and the answer's result then replaces the last data byte.
        frame.append(image.mid(int(address - kCartBase), 16));
        const bool exchanged = CartExchange(frame);
        if (!exchanged || uchar(frame[16]) != kCartResultOk) {
            BleLog(QStringLiteral(
                       "WriteFirmwareToFanCart: Failed to write firmware data to addr 0x%1, result=0x%2")
                       .arg(address, 0, 16)
                       .arg(exchanged ? uchar(frame[16]) : 0));
            return false;
        }
    }
    if (!CartSetAddress(kCartFirstWritten,
                        "WriteFirmwareToFanCart: Failed to set address for verify operation, result=0x%1"))
        return false;
    for (quint32 address = kCartFirstWritten; address < kCartEnd; address += 16) {
        QByteArray frame(1, char(0xC3));
        if (!CartExchange(frame)) {
            BleLog(QStringLiteral("WriteFirmwareToFanCart: Failed to read firmware data at addr 0x%1")
                       .arg(address, 0, 16));
            return false;
        }
        // Taken from the image again, as the frames sent while programming were overwritten by
        // their answers.
        const QByteArray expected = image.mid(int(address - kCartBase), 16);
        if (frame.mid(1, 16) != expected) {
            BleLog(QStringLiteral("WriteFirmwareToFanCart: Failed due to validation failure at addr 0x%1")
                       .arg(address, 0, 16));
            BleLog(Hex(frame.mid(1, 16)));
            BleLog(Hex(expected));
            return false;
        }
    }
    return true;
}

bool BleSensorWriter::WriteFirmwareToFanCart()
{
    if (!m_ble)
        return Fail(TrellisProgrammer::kNoDriver,
                    QStringLiteral("WriteFirmwareToFanCart: No driver specified"));
    const int size = int(m_programmer.GetFirmwareData().size());
    // The exact size matters because CartPass slices the image up to the end of the address range
    // without checking bounds.
    if (size != kCartImageSize)
        return Fail(TrellisProgrammer::kBadSize,
                    QStringLiteral("WriteFirmwareToFanCart: Invalid firmware size 0x%1/0x%2")
                        .arg(size, 0, 16)
                        .arg(kCartImageSize, 0, 16));
    QByteArray enter("\xA7\xF0\xA8\xFE\xDE\xCF", 6);
    // Only the exchange is checked here, not a result byte.
    if (!CartExchange(enter)) {
        BleLog(QStringLiteral("WriteFirmwareToFanCart: Failed to tell device to go into program mode"));
        return false;
    }
    QByteArray info;
    if (!CartCommand(QByteArray(1, char(0xC5)),
                     "WriteFirmwareToFanCart: Failed to get boot info, result=0x%1", &info))
        return false;
    BleLog(QStringLiteral("Accessory found: ID=%1, bootloader version=%2.%3")
               .arg(uchar(info[1]))
               .arg(uchar(info[2]))
               .arg(uchar(info[3])));
    // Every pass erases again, so a failed blank check, write or verify can be repeated from a
    // clean start. Up to five passes are made.
    for (int pass = 1; pass <= 5; ++pass) {
        BleLog(QStringLiteral("WriteFirmwareToFanCart: Updating firmware - Pass %1").arg(pass));
        if (CartPass()) {
            // Sent only after a verified pass. Its answer does not affect the result, as the flash
            // contents have already been compared.
            QByteArray leave(1, char(0xC4));
            CartExchange(leave);
            m_programmer.Sleep(500);
            return true;
        }
    }
    BleLog(QStringLiteral("WriteFirmwareToFanCart: Failed to upgrade firmware"));
    return false;
}

// ---- Winsen CO2 probe ---------------------------------------------------------------------------------

bool BleSensorWriter::WaitForYModemReceiver()
{
    // A YMODEM receiver asks for a transfer with CRC by sending 'C' repeatedly. Three such reads
    // are required, not necessarily in a row, so that one stray byte does not start the transfer.
    // A read that returns more than one byte does not count. With 50 ms after each read, the wait
    // ends after about ten seconds plus the time of the reads.
    int asks = 0;
    for (int read = 0; read < 200; ++read) {
        quint8 bytes[16] = {};
        int count = 0;
        if (m_ble->ProbeRead(bytes, 16, count) && count == 1 && bytes[0] == 'C' && ++asks == 3)
            return true;
        m_programmer.Sleep(50);
    }
    BleLog(QStringLiteral("Failed to detect bootloader"));
    return false;
}

bool BleSensorWriter::WriteYModemBlock(int block, const quint8* data, int length)
{
    // The start byte is 0x01 for 128 data bytes and 0x02 for 1024. The block number keeps its low
    // eight bits and is followed by its complement: block 1 gives 01 FE, and block 256 is sent as
    // 00 FF.
    const quint8 header[3] = {quint8(length == 128 ? 0x01 : 0x02), quint8(block), quint8(~block)};
    const quint16 crc = YModemCrc(data, length);
    // High byte first, computed over the data alone without the three header bytes.
    const quint8 crcBytes[2] = {quint8(crc >> 8), quint8(crc)};
    BleLog(
        QStringLiteral("Writing ymodem block #%1, crc = 0x%2").arg(block).arg(crc, 4, 16, QLatin1Char('0')));
    // The whole block is sent up to three times. A failed write gives up at once; only a missing
    // acknowledgement leads to another attempt.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!m_ble->ProbeWrite(header, 3)) {
            BleLog(QStringLiteral("Failed to send ymodem header"));
            return false;
        }
        if (!m_ble->ProbeWrite(data, length)) {
            BleLog(QStringLiteral("Failed to send ymodem data"));
            return false;
        }
        m_ble->ProbeSerialFlush();
        if (!m_ble->ProbeWrite(crcBytes, 2)) {
            BleLog(QStringLiteral("Failed to send ymodem crc"));
            return false;
        }
        // Up to 20 reads per attempt, with 100 ms after an empty or failed one, so about two
        // seconds of silence before the block is sent again. A leftover 'C' from the receiver's
        // polling is waited out the same way, while other bytes are logged and the next read
        // follows directly.
        for (int read = 0; read < 20; ++read) {
            quint8 byte = 0;
            int count = 0;
            const bool ok = m_ble->ProbeRead(&byte, 1, count);
            if (ok && count == 1 && byte == kAck)
                return true;
            if (ok && count == 1)
                BleLog(QStringLiteral("ymodem response 0x%1 (%2)")
                           .arg(byte, 2, 16, QLatin1Char('0'))
                           .arg(byte == kNak ? QStringLiteral("Nak") : QStringLiteral("???")));
            if (!ok || count != 1 || byte == 'C')
                m_programmer.Sleep(100);
        }
    }
    return false;
}

bool BleSensorWriter::WriteFirmwareToWinsenProbe()
{
    if (!m_ble)
        return false;
    m_ble->ProbeSerialFlush();
    // The faster rate has to be set before the probe is switched off and on, because the
    // bootloader's 'C' requests are read right after that restart.
    m_ble->SetProbeBaudRate(115200);
    m_ble->ProbeOff();
    m_programmer.Sleep(1000);
    m_ble->ProbeOn();
    m_programmer.Sleep(1000);
    if (!WaitForYModemReceiver())
        return false;
    const QByteArray& data = m_programmer.GetFirmwareData();
    QByteArray header(128, '\0');
    // Block 0 names the file and gives its size in decimal, each ended by a zero byte, with zeros
    // filling the rest. The size is that of the unpadded data, which lets the receiver tell the
    // padding below from the file.
    const QByteArray name = QByteArray("WinsenCO2.bin") + '\0' + QByteArray::number(data.size()) + '\0';
    header.replace(0, name.size(), name);
    if (!WriteYModemBlock(0, reinterpret_cast<const quint8*>(header.constData()), 128)) {
        BleLog(QStringLiteral("Failed to write ymodem header packet"));
        return false;
    }
    QByteArray padded = data;
    if (padded.size() % 1024 != 0)
        padded.append(QByteArray(1024 - padded.size() % 1024, '\xFF'));
    // Data blocks count from 1, as block 0 was the header. 2500 bytes are padded to 3072 and go
    // out as blocks 1, 2 and 3.
    for (int block = 1; block * 1024 <= padded.size(); ++block) {
        if (!WriteYModemBlock(block, reinterpret_cast<const quint8*>(padded.constData()) + (block - 1) * 1024,
                              1024)) {
            BleLog(QStringLiteral("Failed to write ymodem packet #%1").arg(block));
            return false;
        }
    }
    // 0x04 is the end-of-transmission byte of YMODEM.
    const quint8 endOfTransmission[2] = {0x04, 0x04};
    if (!m_ble->ProbeWrite(endOfTransmission, 2)) {
        BleLog(QStringLiteral("Failed to write ymodem eot"));
        return false;
    }
    // Goes to 9600 baud before the second restart, so the line is already at that rate when the
    // probe comes back on.
    m_ble->SetProbeBaudRate(9600);
    m_ble->ProbeOff();
    m_programmer.Sleep(1000);
    m_ble->ProbeOn();
    return true;
}

// ---- AS7262 ----------------------------------------------------------------------------------------------

bool BleSensorWriter::WriteFirmwareToAS7262()
{
    m_programmer.ReportProgress(0);
    if (!m_ble)
        return Fail(TrellisProgrammer::kNoDriver,
                    QStringLiteral("WriteFirmwareToAS7262: No driver specified"));
    const QByteArray& image = m_programmer.GetFirmwareData();
    const int size = int(image.size());
    if (size != kAs7262ImageSize)
        return Fail(TrellisProgrammer::kBadSize,
                    QStringLiteral("WriteFirmwareToAS7262: Invalid firmware size: 0x%1").arg(size, 0, 16));
    // From here on, each way out sets the control back to 0, so the chip does not stay disabled
    // after a failure.
    if (!m_ble->SetControl(kChipControl, 1))
        return Fail(TrellisProgrammer::kWriteFailed,
                    QStringLiteral("WriteFirmwareToAS7262: failed to disable the AS7262"));
    m_programmer.Sleep(1000);
    m_ble->XferBurstRam(true, 5, 0, kAs7262Page);
    const int blocks = size / kEraseBlock;
    for (int block = 0; block < blocks; ++block) {
        const quint32 address = quint32(block) * kEraseBlock;
        if (!m_ble->EraseFlash(address, kEraseBlock, 1)) {
            BleLog(QStringLiteral("WriteFirmwareToAS7262: Erase failed at addr 0x%1")
                       .arg(address, 8, 16, QLatin1Char('0')));
            m_ble->SetControl(kChipControl, 0);
            m_ble->SetEventHandler(nullptr);
            return m_programmer.SetLastError(TrellisProgrammer::kCommandFailed);
        }
        // Erasing covers 0 to just under 25 percent.
        m_programmer.ReportProgress(block * 25 / blocks);
    }
    const QByteArray blankPage(kAs7262Page, '\xFF');
    // Pages are written from the end down, so the start of the flash comes last.
    // DoesAS7262HaveFirmware looks for its mark there, and a write that breaks off earlier leaves
    // those bytes erased, so the chip is not taken for programmed.
    for (int position = size - kAs7262Page; position >= 0; position -= kAs7262Page) {
        const QByteArray page = image.mid(position, kAs7262Page);
        // A page of 0xFF equals erased flash and needs no transfer; it also reports no progress.
        if (page == blankPage)
            continue;
        const auto* bytes = reinterpret_cast<const quint8*>(page.constData());
        QString failure;
        if (!m_ble->DoBurstWriteTransfer(bytes, kAs7262Page))
            failure = QStringLiteral("Failed to send burst of %1 bytes of data to RAM for flash addr 0x%2");
        else if (!m_ble->XferBurstRam(false, 5, quint32(position), kAs7262Page))
            failure = QStringLiteral("Failed to copy burst of %1 bytes of data to flash addr 0x%2");
        // Both messages share the placeholders for size and address, so the cleanup and formatting
        // are done once here.
        if (!failure.isEmpty()) {
            m_ble->SetControl(kChipControl, 0);
            return FailTransfer(failure.arg(kAs7262Page).arg(position, 5, 16, QLatin1Char('0')));
        }
        // Writing covers 25 to 90 percent, growing as position falls: at position 0 it gives 65 +
        // 25.
        m_programmer.ReportProgress(int(qint64(size - position) * 65 / size + 25));
    }
    m_ble->SetControl(kChipControl, 0);
    return true;
}

bool BleSensorWriter::DoesAS7262HaveFirmware()
{
    if (!m_ble) {
        BleLog(QStringLiteral("DoesAS7262HaveFirmware: No driver specified"));
        return false;
    }
    if (!m_ble->SetControl(kChipControl, 1)) {
        BleLog(QStringLiteral("DoesAS7262HaveFirmware: Failed to disable the AS7262"));
        return false;
    }
    m_programmer.Sleep(1000);
    m_ble->XferBurstRam(true, 5, 0, kAs7262Page);
    quint8 first[5] = {};
    // Reading mirrors writing: flash is first copied to the transfer RAM, then fetched from there.
    // The flag ends up true only if both steps worked.
    bool read = m_ble->XferBurstRam(true, 5, 0, 5);
    if (!read)
        BleLog(QStringLiteral("DoesAS7262HaveFirmware: Failed to read first few bytes of the AS7262 flash"));
    else if (!(read = m_ble->DoBurstReadTransfer(first, 5)))
        BleLog(QStringLiteral("DoesAS7262HaveFirmware: Failed to retrieve the block transfer RAM"));
    // Done before the result is looked at, so the chip is enabled again whether or not the read
    // succeeded.
    m_ble->SetControl(kChipControl, 0);
    if (!read)
        return false;
    // Only these three letters decide; the other two bytes read appear just in the log. False can
    // also mean that the check itself failed.
    if (first[0] == 'a' && first[1] == 'm' && first[2] == 's')
        return true;
    BleLog(QStringLiteral("DoesAS7262HaveFirmware: Firmware not detected in flash"));
    BleLog(Hex(QByteArray(reinterpret_cast<const char*>(first), 5)));
    return false;
}
