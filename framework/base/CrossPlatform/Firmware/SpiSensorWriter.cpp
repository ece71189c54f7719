/*
 * Replaces the firmware of a PIC sensor over SPI, using the programmer for the link, the image,
 * the waits and the last error. The small methods each carry out one exchange: a command goes out,
 * then an answer is read or data follows. WriteFirmwareToSpiPicDevice strings them together: boot
 * mode, start address, checks of the image, erase, blank check, write, verify and reboot. The
 * image is checked before the first erase, so a rejected one leaves the flash as it was.
 */
#include "Firmware/SpiSensorWriter.h"

#include "Firmware/TrellisProgrammer.h"

#include <QDebug>
#include <QString>
#include <QtEndian>

#include <algorithm>

namespace {

void SpiLog(const QString& line)
{
    qDebug().noquote() << line;
}

// Reading 128 words at 0x0800 with command 0xA1 gives B7 A1 80 00 08. The word count has a single
// byte, so one command can cover at most 255 words.
QByteArray AddressedCommand(uchar command, int words, int address)
{
    QByteArray bytes(5, '\0');
    bytes[0] = char(0xB7);
    bytes[1] = char(command);
    bytes[2] = char(words);
    bytes[3] = char(address & 0xFF);
    bytes[4] = char((address >> 8) & 0xFF);
    return bytes;
}

} // namespace

SpiSensorWriter::SpiSensorWriter(TrellisProgrammer& programmer) : m_programmer(programmer) {}

// Returns false for a non-zero code, so callers can return it directly. When a caller fails on top
// of a failed helper, the outer code replaces the inner one.
bool SpiSensorWriter::Fail(int code, const QString& line)
{
    SpiLog(line);
    return m_programmer.SetLastError(code);
}

// Success leaves the last error alone, since the exchange may not be over; the callers clear it
// when their last step is through.
bool SpiSensorWriter::Command(int channel, const QByteArray& bytes, const char* failure)
{
    if (!m_programmer.SpiWrite(channel, bytes.constData(), int(bytes.size())))
        return Fail(TrellisProgrammer::kSpiCommandFailed, QString::fromLatin1(failure));
    return true;
}

// The three outputs are set only after the whole answer has arrived.
bool SpiSensorWriter::ReadSpiSensorVersion(int channel, char* mode, int* major, int* minor)
{
    if (!Command(channel, QByteArray(1, char(0xF2)), "Failed to request sensor version"))
        return false;
    uchar answer[3] = {};
    if (!m_programmer.SpiRead(channel, answer, 3))
        return Fail(TrellisProgrammer::kSpiCommandFailed, QStringLiteral("Failed to read sensor version"));
    *mode = char(answer[0]);
    *major = answer[1];
    *minor = answer[2];
    SpiLog(QStringLiteral("Sensor version %1.%2(%3)").arg(*major).arg(*minor).arg(QLatin1Char(*mode)));
    return m_programmer.SetLastError(TrellisProgrammer::kNoError);
}

bool SpiSensorWriter::RequestBootMode(int channel)
{
    return Command(channel, QByteArray(1, char(0xF3)), "Failed to request boot mode");
}

// The answer comes low byte first: 00 08 is 0x0800. Two bytes cannot give a negative number, so -1
// is free to mean failure. The last error is not set here but by the caller.
int SpiSensorWriter::GetSpiSensorFWStartAddr(int channel)
{
    const QByteArray command("\xB7\x6E", 2);
    if (!m_programmer.SpiWrite(channel, command.constData(), 2)) {
        SpiLog(QStringLiteral("Failed to request sensor firmware start address"));
        return -1;
    }
    uchar answer[2] = {};
    if (!m_programmer.SpiRead(channel, answer, 2)) {
        SpiLog(QStringLiteral("Failed to read sensor firmware start address"));
        return -1;
    }
    const int address = answer[0] | answer[1] << 8;
    SpiLog(QStringLiteral("Sensor firmware start address = 0x%1").arg(address, 0, 16));
    return address;
}

bool SpiSensorWriter::ReadSpiSensorFlash(int channel, int address, int words, quint16* out)
{
    if (!Command(channel, AddressedCommand(0xA1, words, address), "Failed to request sensor flash read"))
        return false;
    QByteArray answer(words * 2, '\0');
    if (!m_programmer.SpiRead(channel, answer.data(), int(answer.size())))
        return Fail(TrellisProgrammer::kSpiCommandFailed, QStringLiteral("Failed to read sensor flash"));
    for (int i = 0; i < words; ++i)
        out[i] = qFromLittleEndian<quint16>(answer.constData() + 2 * i);
    return m_programmer.SetLastError(TrellisProgrammer::kNoError);
}

// Takes two transfers, the command with count and address and then the words as bytes, low byte
// first; 128 words make 256 bytes.
bool SpiSensorWriter::WriteSpiSensorFlash(int channel, int address, int words, const quint16* data)
{
    if (!Command(channel, AddressedCommand(0x75, words, address), "Failed to request sensor flash write"))
        return false;
    QByteArray bytes(words * 2, '\0');
    for (int i = 0; i < words; ++i)
        qToLittleEndian<quint16>(data[i], bytes.data() + 2 * i);
    if (!m_programmer.SpiWrite(channel, bytes.constData(), int(bytes.size())))
        return Fail(TrellisProgrammer::kSpiCommandFailed, QStringLiteral("Failed to write sensor flash"));
    return m_programmer.SetLastError(TrellisProgrammer::kNoError);
}

// Only the command is sent and no answer is read, so true means it went out. Whether the flash is
// really empty shows in the later blank check.
bool SpiSensorWriter::EraseSpiSensorFlash(int channel, int address, int words)
{
    return Command(channel, AddressedCommand(0x38, words, address), "Failed to erase sensor flash") &&
           m_programmer.SetLastError(TrellisProgrammer::kNoError);
}

bool SpiSensorWriter::RebootSpiSensor(int channel)
{
    return Command(channel, QByteArray("\xB7\xF4", 2), "Failed to reboot the sensor") &&
           m_programmer.SetLastError(TrellisProgrammer::kNoError);
}

// Each word lands at the index equal to its flash address, which is why the vector is sized to the
// end address and not to the count. Reading 0 to 300 takes transfers of 128, 128 and 44 words.
bool SpiSensorWriter::ReadRange(int channel, int from, int to, QVector<quint16>* words, const char* failure)
{
    words->resize(to);
    for (int address = from; address < to; address += kWordsPerTransfer) {
        const int count = std::min(kWordsPerTransfer, to - address);
        if (!ReadSpiSensorFlash(channel, address, count, words->data() + address))
            return Fail(TrellisProgrammer::kSpiCommandFailed,
                        QString::fromLatin1(failure).arg(address, 0, 16));
    }
    return true;
}

bool SpiSensorWriter::WriteFirmwareToSpiPicDevice(int channel)
{
    char mode = 0;
    int major = 0;
    int minor = 0;
    if (!ReadSpiSensorVersion(channel, &mode, &major, &minor))
        return false;
    // A sensor already in its boot loader skips this. One running its firmware is asked to switch,
    // given half a second, and asked for its mode again, because sending the request does not
    // prove the switch.
    if (mode == 'F') {
        if (!RequestBootMode(channel))
            return false;
        m_programmer.Sleep(500);
        if (!ReadSpiSensorVersion(channel, &mode, &major, &minor))
            return false;
    }
    if (mode != 'B')
        return Fail(TrellisProgrammer::kSpiCommandFailed, QStringLiteral("Failed to go into boot mode"));
    const int start = GetSpiSensorFWStartAddr(channel);
    if (start < 0)
        return Fail(TrellisProgrammer::kSpiCommandFailed,
                    QStringLiteral("Failed to get main firmware start address"));

    // Word n of the image belongs at flash address n, so image and flash share their indexes
    // below. For a start of 0x800 the size test asks for 2048 * 2 + 16 = 4112 bytes; it comes
    // first in the condition and so keeps the reads up to image[start + 6] inside the image.
    const QByteArray& data = m_programmer.GetFirmwareData();
    const int end = int(data.size()) / 2; // the word after the image
    QVector<quint16> image(end);
    for (int i = 0; i < end; ++i)
        image[i] = qFromLittleEndian<quint16>(data.constData() + 2 * i);
    // The image must reach past the address range the sensor can hold words
    // for: a start past the image is no image for this sensor.
    if (data.size() < qint64(start) * 2 + 16 || image[start + 2] != 0x0123 || image[start + 3] != 0x0ABC)
        return Fail(TrellisProgrammer::kVerifyFailed, QStringLiteral("Failed to validate new firmware"));

    quint16 header[8] = {};
    if (!ReadSpiSensorFlash(channel, start, 8, header))
        return Fail(TrellisProgrammer::kVerifyFailed, QStringLiteral("Failed to read bootloader header"));
    // Word 6 after the start must be the same in the sensor and the image, so firmware for another
    // version is refused while the old one is still intact.
    if (header[6] != image[start + 6])
        return Fail(TrellisProgrammer::kVerifyFailed,
                    QStringLiteral("Failed because file version %1 does not match sensor version %2")
                        .arg(image[start + 6])
                        .arg(header[6]));

    // Each step erases a full 32 words, so the last one may reach beyond the image: 40 words take
    // two erases, 64 words in all.
    for (int address = start; address < end; address += kEraseWords) {
        if (!EraseSpiSensorFlash(channel, address, kEraseWords))
            return Fail(TrellisProgrammer::kSpiCommandFailed,
                        QStringLiteral("Failed to erase flash @ addr 0x%1").arg(address, 0, 16));
    }

    // The read begins at 0 because the words below the start are needed for the boot loader
    // comparison; only those from the start on must be blank.
    QVector<quint16> flash;
    if (!ReadRange(channel, 0, end, &flash, "Failed to read flash for blank check @ addr %1"))
        return false;
    for (int address = start; address < end; ++address) {
        if (flash[address] != kBlankWord)
            return Fail(TrellisProgrammer::kNotBlank,
                        QStringLiteral("Blank check failed at addr 0x%1").arg(address, 0, 16));
    }
    // The boot loader is not written here, so a difference only brings a warning, and only the
    // first is logged. Words 2 and 3 and the last 32 words before the start are not compared.
    for (int address = 0; address < start - 32; ++address) {
        if (address == 2 || address == 3 || flash[address] == image[address])
            continue;
        SpiLog(QStringLiteral("Warning: Bootloader differs at flash addr 0x%1 (%2:%3)")
                   .arg(address, 0, 16)
                   .arg(flash[address], 4, 16, QLatin1Char('0'))
                   .arg(image[address], 4, 16, QLatin1Char('0')));
        break;
    }

    for (int address = start; address < end; address += kWordsPerTransfer) {
        const int count = std::min(kWordsPerTransfer, end - address);
        if (!WriteSpiSensorFlash(channel, address, count, image.constData() + address))
            return Fail(TrellisProgrammer::kSpiCommandFailed,
                        QStringLiteral("Failed to write flash @ addr %1").arg(address, 0, 16));
    }
    // Rounds the written range up to a multiple of 8 words: an image ending at word 2053 gets 3
    // more. Verification stops at the image's end and does not cover them.
    if (end % 8 != 0) {
        const QVector<quint16> fill(8 - end % 8, 0xFFFF);
        if (!WriteSpiSensorFlash(channel, end, fill.size(), fill.constData()))
            return Fail(TrellisProgrammer::kSpiCommandFailed,
                        QStringLiteral("Failed to write final flash @ addr %1").arg(end, 0, 16));
    }

    if (!ReadRange(channel, 0, end, &flash, "Failed to read flash for verification @ addr %1"))
        return false;
    for (int address = start; address < end; ++address) {
        if (flash[address] != image[address])
            return Fail(TrellisProgrammer::kVerifyFailed,
                        QStringLiteral("Verify failed at flash addr 0x%1").arg(address, 0, 16));
    }
    SpiLog(QStringLiteral("Successfully wrote firmware to SPI sensor"));
    // The reboot comes only after every word has compared equal, and its result does not change
    // the outcome.
    RebootSpiSensor(channel);
    return m_programmer.SetLastError(TrellisProgrammer::kNoError);
}
