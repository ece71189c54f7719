/*
 * Writes a firmware image, held in m_data, into many kinds of device through the Trellis or Quartz
 * driver. SetFirmware or SetFirmwareData has to come first; each write routine then runs to its
 * end on the calling thread, raising Progress as it goes. The common course is to check driver and
 * size, erase or stage, send the image in chunks, compare what is read back, and only then tell
 * the device to use it. Some routines stamp or pad m_data itself. Work on sensors is handed to
 * SpiSensorWriter and BleSensorWriter, built around this object for one call.
 */
#include "Firmware/TrellisProgrammer.h"

#include "Firmware/BleSensorWriter.h"
#include "Firmware/CC26xxBootloader.h"
#include "Firmware/SpiSensorWriter.h"

#include "FirmwareFiles/FirmwareImage.h"
#include "Foundation/Timers/SleepMilliseconds.h"
#include "Transports/QuartzDriver.h"
#include "Transports/TrellisDriver.h"
#include "Transports/TrellisOperations.h"

#include <QDebug>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Pads with zeros to eight digits: 0x1C000 becomes "0001c000".
QString Hex8(quint32 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

// Sixteen bytes a line, as hexadecimal pairs.
void LogHexBytes(const uchar* bytes, int count)
{
    for (int at = 0; at < count; at += 16) {
        QString line;
        for (int i = at; i < std::min(count, at + 16); ++i)
            line += QStringLiteral("%1 ").arg(bytes[i], 2, 16, QLatin1Char('0'));
        qDebug().noquote() << line.trimmed();
    }
}

// The two spaces bring "0%" to the width of "100%", so a small number covers a longer one shown
// before it.
QByteArray PercentText(qint64 percent)
{
    return QByteArray::number(percent) + "%  ";
}

// Gives the full chunk size, or what is left for the last chunk. The position must be below the
// size, or the result is zero or negative.
int ChunkAt(int size, int position)
{
    return std::min(TrellisProgrammer::kChunkSize, size - position);
}

// The data lengthened with fill to a multiple of the unit.
void PadTo(QByteArray& data, int unit, char fill)
{
    // With a unit of 4, 10 bytes leave a remainder of 2 and get 2 more. Data that already fits is
    // not lengthened, and empty data stays empty.
    const int remainder = int(data.size()) % unit;
    if (remainder != 0)
        data.append(QByteArray(unit - remainder, fill));
}

// Adds little-endian 32-bit words and lets the sum wrap: 01 00 00 00 02 00 00 00 gives 3. Up to
// three bytes at the end that fill no word are not counted, so the callers pad their data first.
quint32 SumOfWords(const QByteArray& data)
{
    quint32 sum = 0;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    for (int at = 0; at + 4 <= data.size(); at += 4)
        sum += qFromLittleEndian<quint32>(bytes + at);
    return sum;
}

} // namespace

TrellisProgrammer::TrellisProgrammer() = default;
TrellisProgrammer::~TrellisProgrammer() = default;

void TrellisProgrammer::SetFirmware(const FirmwareImage& image)
{
    m_data = image.GetData();
    m_bankMask = image.GetBankMask();
}

// Takes the image as plain bytes instead of a FirmwareImage. The mask has one bit for each flash
// bank and decides which banks WriteFirmwareToRoamerFlash writes.
void TrellisProgrammer::SetFirmwareData(const QByteArray& data, uint8_t bankMask)
{
    m_data = data;
    m_bankMask = bankMask;
}

void TrellisProgrammer::SetSleepFunction(SleepFunction sleep)
{
    m_sleep = std::move(sleep);
}

// The waits of this class and of SpiSensorWriter go through here, so a function given to
// SetSleepFunction replaces them all, including those of the Roamer erase.
void TrellisProgrammer::Sleep(int milliseconds)
{
    if (m_sleep)
        m_sleep(milliseconds);
    else
        SleepMilliseconds(milliseconds);
}

// Returns true only for code 0. That lets a routine end in one statement, with false for an error
// and true for kNoError.
bool TrellisProgrammer::SetLastError(int code)
{
    m_lastError = code;
    if (code != 0)
        qDebug().noquote() << QStringLiteral("TrellisProgrammer error #%1").arg(code);
    return code == 0;
}

void TrellisProgrammer::ReportProgress(int percent)
{
    Progress.Raise(percent);
}

// The driver is tested before the size, so without one the error is kNoDriver whatever the image.
// A maximum of 0 means no upper limit. Success leaves the last error as it was.
bool TrellisProgrammer::CheckSize(bool haveDriver, int minimum, int maximum)
{
    if (!haveDriver)
        return SetLastError(kNoDriver);
    const int size = int(m_data.size());
    if (size < minimum || (maximum > 0 && size > maximum))
        return SetLastError(kBadSize);
    return true;
}

// ---- USB controller RAM ---------------------------------------------------------------------

bool TrellisProgrammer::WriteFirmwareToUsbControllerRam()
{
    if (!CheckSize(m_trellis, 1, kUsbControllerRamSize))
        return false;
    // The controller's CPU is held in reset while its memory changes, so it cannot run a
    // half-written image.
    if (!m_trellis->SetUsbCpuReset(true))
        return SetLastError(kWriteFailed);
    const int size = int(m_data.size());
    // The offset in the image is also the RAM address; the size limit above keeps the last chunk
    // inside the RAM.
    for (int position = 0; position < size; position += kUsbControllerChunk) {
        const int count = std::min(kUsbControllerChunk, size - position);
        if (!m_trellis->WriteMemory(quint32(position), m_data.constData() + position, count))
            return SetLastError(kWriteFailed);
    }
    // A controller left in reset runs nothing of what was written.
    if (!m_trellis->SetUsbCpuReset(false))
        return SetLastError(kWriteFailed);
    return SetLastError(kNoError);
}

// ---- Roamer external flash --------------------------------------------------------------------

bool TrellisProgrammer::ClearStagingMemory()
{
    const QByteArray zeros(kChunkSize, '\0');
    // The end is inclusive, so a chunk that starts at 0x1F000 is cleared as well.
    for (quint32 address = 0x1C000; address <= 0x1F000; address += kChunkSize) {
        if (!m_trellis->WriteStagingMemory(address, zeros.constData(), kChunkSize))
            return SetLastError(kWriteFailed);
    }
    return true;
}

bool TrellisProgrammer::WriteFirmwareToRoamerFlash()
{
    // There is no upper limit here because the loop below passes over everything beyond the eighth
    // bank.
    if (!CheckSize(m_trellis, 1, 0))
        return false;
    const int size = int(m_data.size());
    ReportProgress(5);
    m_trellis->DisplayText(0, "Erasing");
    // The driver's own erase, on this programmer's sleep, showing its polls
    // on the logger's display and in the progress.
    TrellisOperations::EraseWatch watch;
    // Fourteen polls stand for the whole erase on the display, so poll 7 shows 50%.
    watch.polling = [this](int poll) {
        m_trellis->DisplayText(16, PercentText(poll * 100 / 14).constData());
    };
    watch.waited = [this](int poll) { ReportProgress(5 + poll); };
    // Only kErased goes on to programming; each other outcome is turned into this class's own
    // error code. The sleep is passed in so that a replaced one also governs the erase.
    switch (TrellisOperations(*m_trellis, [this](int milliseconds) {
                Sleep(milliseconds);
            }).EraseExternalMemory(TrellisOperations::kErasePolls, watch)) {
    case TrellisOperations::kErased:
        break;
    case TrellisOperations::kEraseCommandFailed:
        return SetLastError(kCommandFailed);
    case TrellisOperations::kEraseReadFailed:
        return SetLastError(kReadBackFailed);
    case TrellisOperations::kEraseTimedOut:
        return SetLastError(kTimedOut);
    }

    // ClearStagingMemory has already set kWriteFailed, which is replaced here so that the caller
    // can tell a staging failure from others.
    if (!ClearStagingMemory())
        return SetLastError(kStagingFailed);
    ReportProgress(25);
    m_trellis->DisplayText(0, "Program");

    QByteArray readBack(kChunkSize, '\0');
    for (int position = 0; position < size;) {
        // With a mask of 0x05 banks 0 and 2 are written: at bank 1 the position jumps to the start
        // of bank 2 without touching the device. The mask has eight bits, so a bank of 8 or more
        // is skipped before the shift.
        const int bank = position / kBankSize;
        if (bank >= 8 || !((m_bankMask >> bank) & 1)) {
            position = (bank + 1) * kBankSize;
            continue;
        }
        const int count = ChunkAt(size, position);
        m_trellis->DisplayText(16, PercentText(qint64(position) * 100 / size).constData());
        int received = 0;
        // Programming flash can clear bits but not set them, so the range must read as 0xFF before
        // it is written. A short read counts as a failure, or old buffer bytes would be judged.
        if (!m_trellis->ReadExtMemory(quint32(position), readBack.data(), count, &received) ||
            received != count)
            return SetLastError(kReadBackFailed);
        if (!std::all_of(readBack.constBegin(), readBack.constBegin() + count,
                         [](char byte) { return uchar(byte) == 0xFF; }))
            return SetLastError(kNotBlank);
        if (!m_trellis->WriteExtMemory(quint32(position), m_data.constData() + position, count))
            return SetLastError(kFlashWriteFailed);
        // The same range is read once more and compared, so a bad chunk ends the work at once and
        // not after the whole image.
        if (!m_trellis->ReadExtMemory(quint32(position), readBack.data(), count, &received) ||
            received != count)
            return SetLastError(kReadBackFailed);
        if (std::memcmp(readBack.constData(), m_data.constData() + position, size_t(count)) != 0)
            return SetLastError(kVerifyFailed);
        // The erase has used the bar up to 25 and programming gets the other 75, so halfway
        // through the image shows 62. The product is taken in 64 bits because position * 75 could
        // overflow an int for a large image.
        ReportProgress(int(qint64(position) * 75 / size + 25));
        position += count;
    }
    ReportProgress(100);
    m_trellis->DisplayText(0, "Success!");
    // Blanks out the last percentage beside the success text.
    m_trellis->DisplayText(16, "     ");
    return SetLastError(kNoError);
}

// ---- Dynamo ------------------------------------------------------------------------------------

bool TrellisProgrammer::WriteFirmwareToDynamoConfigEeprom()
{
    // The firmware lies above the staging base; an image that ends below it
    // has nothing to write, and the copy would take whatever staging holds.
    if (!CheckSize(m_trellis, int(kDynamoStagingBase) + 1, 0x2FFFF))
        return false;
    const int size = int(m_data.size());
    ReportProgress(0);
    QByteArray readBack(kChunkSize, '\0');
    // The position is both the offset in the image and the staging address, so the image's bytes
    // below the base are not sent.
    for (int position = int(kDynamoStagingBase); position < size; position += kChunkSize) {
        const int count = ChunkAt(size, position);
        if (!m_trellis->WriteStagingMemory(quint32(position), m_data.constData() + position, count))
            return SetLastError(kFlashWriteFailed);
        // Cleared for each chunk so that bytes left from the one before cannot pass for data just
        // read.
        readBack.fill('\0');
        int received = 0;
        if (!m_trellis->ReadStagingMemory(quint32(position), readBack.data(), count, &received))
            return SetLastError(kReadBackFailed);
        if (std::memcmp(readBack.constData(), m_data.constData() + position, size_t(count)) != 0)
            return SetLastError(kVerifyFailed);
        // Staging fills the bar up to 95; the rest is kept for the copy into flash.
        ReportProgress(
            int(qint64(position - int(kDynamoStagingBase)) * 95 / (size - int(kDynamoStagingBase))));
    }
    // So far only RAM has changed. The device is told to copy it into flash after every chunk has
    // compared equal, and the length is fixed, whatever the image's size.
    if (!m_trellis->ProgramFlashFromRam(kDynamoFlashBase, kDynamoStagingBase, 0x18000))
        return SetLastError(kCommandFailed);
    ReportProgress(100);
    return SetLastError(kNoError);
}

// ---- Pelica -------------------------------------------------------------------------------------

bool TrellisProgrammer::WriteFirmwareToPelicaRam()
{
    if (!CheckSize(m_trellis, 1, 0x1000000))
        return false;
    const int size = int(m_data.size());
    for (int position = 0; position < size; position += kChunkSize) {
        if (!m_trellis->WriteMemory(kPelicaRamBase + quint32(position), m_data.constData() + position,
                                    ChunkAt(size, position)))
            return SetLastError(kFlashWriteFailed);
    }
    // Sent last, so the device is not given the address before the whole image is in its RAM.
    if (!m_trellis->WriteControlWord(kPelicaRamBase))
        return SetLastError(kWriteFailed);
    return SetLastError(kNoError);
}

// First half of both Pelica flash paths: the image goes into the device's RAM, from which the
// device programs itself. Progress runs from 0 towards progressShare, and the caller chooses the
// error for a failed write.
bool TrellisProgrammer::WritePelicaRamStaging(int progressShare, int errorCode)
{
    const int size = int(m_data.size());
    for (int position = 0; position < size; position += kChunkSize) {
        if (!m_trellis->WriteMemory(kPelicaStagingBase + quint32(position), m_data.constData() + position,
                                    ChunkAt(size, position)))
            return SetLastError(errorCode);
        ReportProgress(int(qint64(position) * progressShare / size));
    }
    return true;
}

// Compares device memory from base with the image. It serves for the staged copy as well as for
// the flash afterwards, so the caller says where on the bar it begins and how much of it it may
// use.
bool TrellisProgrammer::VerifyPelicaMemory(quint32 base, int progressBase, int progressShare)
{
    const int size = int(m_data.size());
    QByteArray readBack(kChunkSize, '\0');
    for (int position = 0; position < size; position += kChunkSize) {
        const int count = ChunkAt(size, position);
        readBack.fill('\0');
        int received = 0;
        if (!m_trellis->ReadMemory(base + quint32(position), readBack.data(), count, &received))
            return SetLastError(kMemoryReadFailed);
        if (std::memcmp(readBack.constData(), m_data.constData() + position, size_t(count)) != 0)
            return SetLastError(kVerifyFailed);
        ReportProgress(progressBase + int(qint64(position) * progressShare / size));
    }
    return true;
}

// Follows the copy the device makes by itself, reading its control word once a second. The first
// loop waits for the word to leave its "not started" value, the second for it to count down to 0.
// A word that is negative as a signed number ends either loop as a failure.
bool TrellisProgrammer::WaitForPelicaCopy(const CopyPhases& phases)
{
    const qint64 size = m_data.size();
    bool started = false;
    for (int poll = 0; poll < phases.startPolls && !started; ++poll) {
        quint32 word = 0;
        if (!m_trellis->ReadControlWord(&word) || qint32(word) < 0)
            return SetLastError(kCommandFailed);
        if (word != kControlWordNotStarted) {
            started = true;
            break;
        }
        // Moves the bar while nothing can be measured: with a divisor of 120, poll 60 shows half
        // of startShare.
        ReportProgress(poll * phases.startShare / phases.startDivisor + phases.startBase);
        Sleep(1000);
    }
    if (!started)
        return SetLastError(kTimedOut);
    for (int poll = 0; poll < phases.copyPolls; ++poll) {
        quint32 word = 0;
        if (!m_trellis->ReadControlWord(&word) || qint32(word) < 0)
            return SetLastError(kReadBackFailed);
        if (word == 0)
            return true;
        // The word is used as the bytes still to copy. The callers ask for size + 4 bytes, so it
        // can exceed the size, and the limit keeps the bar from falling below copyBase. With a
        // size of 1000 and 250 left, three quarters of copyShare are shown.
        const qint64 left = std::min<qint64>(qint32(word), size);
        ReportProgress(int(phases.copyBase + (size - left) * phases.copyShare / size));
        Sleep(1000);
    }
    // A copy that never ends has not written the device.
    return SetLastError(kTimedOut);
}

// With verify set the image is compared twice, once in staging RAM before the flash is touched and
// once in the flash after the copy. Without it, the control word alone tells that the copy has
// ended.
bool TrellisProgrammer::WriteFirmwareToPelicaFlash(bool verify)
{
    if (!CheckSize(m_trellis, 1, 0x7FFFFF))
        return false;
    const int size = int(m_data.size());
    // Shares of the bar: writing (and each read-back) w, the device's copy
    // c, its wait before the copy e.
    const int w = size / 64000;
    const int c = size / 100000;
    const int e = 120;
    // For 6400000 bytes with verify, w is 100 and c is 64, so d is 300 + 64 + 120 = 484 and the
    // shares become W = 20, C = 13 and E = 24. The constant e keeps d above zero for small images,
    // where w and c round down to 0.
    const int d = (verify ? 3 * w : w) + c + e;
    const int W = w * 100 / d;
    const int C = c * 100 / d;
    const int E = 12000 / d;
    ReportProgress(0);
    if (!WritePelicaRamStaging(W, kMemoryWriteFailed))
        return false;
    if (verify && !VerifyPelicaMemory(kPelicaStagingBase, W, W))
        return false;
    // Where the bar stands when staging is done: one share for writing and, with verify, a second
    // for reading back.
    const int written = verify ? 2 * W : W;
    if (!m_trellis->ProgramFlashFromRam(kPelicaFlashBase, kPelicaStagingBase, quint32(size + 4)))
        return SetLastError(kCommandFailed);
    CopyPhases phases;
    // At one poll a second this allows about three minutes for the copy to begin and 200 seconds
    // for it to finish.
    phases.startPolls = 180;
    phases.copyPolls = 200;
    phases.startBase = written;
    phases.startShare = E;
    phases.startDivisor = 120;
    phases.copyBase = written + E;
    phases.copyShare = C;
    if (!WaitForPelicaCopy(phases))
        return false;
    // In the example above this starts at 24 + 40 + 13 = 77 and runs towards 97.
    if (verify && !VerifyPelicaMemory(kPelicaFlashBase, E + 2 * W + C, W))
        return false;
    ReportProgress(100);
    return true;
}

// Common path for the FPGA configuration and the MSP430 firmware, which differ in size limit,
// expected wait and copy command. The staged image is always read back before the copy starts; the
// end of the copy is taken from the control word.
bool TrellisProgrammer::WritePelicaProgrammable(bool fpga)
{
    if (!CheckSize(m_trellis, 1, fpga ? 0x7FFFF : 0x7FFF))
        return false;
    const int size = int(m_data.size());
    const int w = size / 64000;
    const int c = size / 50000;
    const int e = fpga ? 5 : 2;
    // For an FPGA image of 320000 bytes w is 5 and c is 6, so d is 15 + 6 + 5 = 26, giving W = 19,
    // C = 23 and E = 19. An MSP430 image has at most 0x7FFF bytes, so its w and c are 0 and only e
    // keeps d from being zero.
    const int d = 3 * w + c + e;
    const int W = w * 100 / d;
    const int C = c * 100 / d;
    const int E = e * 100 / d;
    ReportProgress(0);
    if (!WritePelicaRamStaging(W, kMemoryWriteFailed) || !VerifyPelicaMemory(kPelicaStagingBase, W, W))
        return false;
    const bool copying = fpga
                             ? m_trellis->ProgramFpgaFromRam(0, kPelicaStagingBase, quint32(size + 4))
                             : m_trellis->ProgramMsp430FromRam(0x8000, kPelicaStagingBase, quint32(size + 4));
    if (!copying)
        return SetLastError(kCommandFailed);
    CopyPhases phases;
    // The waits are shorter than for the main flash: about 15 seconds for the start and 40 for the
    // copy.
    phases.startPolls = 15;
    phases.copyPolls = 40;
    phases.startBase = 2 * W;
    phases.startShare = E;
    phases.startDivisor = 5;
    phases.copyBase = E + 2 * W;
    phases.copyShare = C;
    if (!WaitForPelicaCopy(phases))
        return false;
    ReportProgress(100);
    return true;
}

bool TrellisProgrammer::WriteFpgaConfigToPelicaFlash()
{
    return WritePelicaProgrammable(true);
}

bool TrellisProgrammer::WriteFirmwareToPelicaMsp430()
{
    return WritePelicaProgrammable(false);
}

// ---- External flash with a self-describing image ----------------------------------------------

bool TrellisProgrammer::WriteFirmwareToArmDevice()
{
    // The image must be longer than a page, since its header fields are written into it below.
    if (!CheckSize(m_trellis, kPageSize + 1, 0))
        return false;
    const int size = int(m_data.size());
    auto* bytes = reinterpret_cast<uchar*>(m_data.data());
    // The checksum field counts as zero in its own sum, and the size must already be in place
    // because it is summed too. The field then gets the inverted sum of all bytes: 0x1234 is
    // stored as 0xFFFFEDCB.
    qToLittleEndian<quint32>(0, bytes + 64);
    qToLittleEndian<quint32>(quint32(size), bytes + 68);
    quint32 sum = 0;
    for (int i = 0; i < size; ++i)
        sum += bytes[i];
    qToLittleEndian<quint32>(~sum, bytes + 64);

    ReportProgress(0);
    // Rounds up to whole sectors, as flash is erased by the sector: one byte more than a sector
    // erases two.
    const int rounded = (size + kSectorSize - 1) / kSectorSize * kSectorSize;
    for (quint32 address = kArmFlashBase; address < kArmFlashBase + quint32(rounded);
         address += kSectorSize) {
        if (!m_trellis->EraseExtMemorySector(address))
            return SetLastError(kCommandFailed);
        ReportProgress(int(qint64(address - kArmFlashBase) * 25 / rounded));
    }
    // Bytes past the image are left as erased flash holds them.
    PadTo(m_data, kPageSize, char(0xFF));
    // Pages are compared one at a time, right after each is written. The size in the header and
    // the checksum were taken before the padding, so they describe the image without its fill.
    QByteArray readBack(kPageSize, '\0');
    for (int offset = 0; offset < m_data.size(); offset += kPageSize) {
        const quint32 address = kArmFlashBase + quint32(offset);
        if (!m_trellis->WriteExtMemory(address, m_data.constData() + offset, kPageSize))
            return SetLastError(kFlashWriteFailed);
        readBack.fill(char(0xFF));
        int received = 0;
        if (!m_trellis->ReadExtMemory(address, readBack.data(), kPageSize, &received))
            return SetLastError(kReadBackFailed);
        if (std::memcmp(readBack.constData(), m_data.constData() + offset, kPageSize) != 0)
            return SetLastError(kVerifyFailed);
        // The padding only completes the last page, so the offset stays below the unpadded size
        // and this stays below 100.
        ReportProgress(int(qint64(offset) * 75 / size + 25));
    }
    // Comes after the last page has compared equal, so a failed write or comparison does not get
    // this far.
    m_trellis->WriteControlWord(0);
    ReportProgress(100);
    return SetLastError(kNoError);
}

bool TrellisProgrammer::WriteFirmwareToUsbBridge()
{
    if (!m_trellis) {
        qDebug().noquote() << "WriteFirmwareToUsbBridge: No driver specified";
        return SetLastError(kNoDriver);
    }
    if (m_data.isEmpty()) {
        qDebug().noquote() << "WriteFirmwareToUsbBridge: No firmware specified";
        return SetLastError(kBadSize);
    }
    // Padding comes before the stamping here, unlike in WriteFirmwareToArmDevice, so size and
    // checksum include the fill. It also brings a short image to a full page before the fields at
    // 192 and 196 are set.
    PadTo(m_data, kPageSize, char(0xFF));
    const int size = int(m_data.size());
    auto* bytes = reinterpret_cast<uchar*>(m_data.data());
    qToLittleEndian<quint32>(0, bytes + 192);
    qToLittleEndian<quint32>(quint32(size), bytes + 196);
    // The sum is taken by 32-bit words and not by bytes, with the checksum field still zero and
    // the size already set. It is complete before its inverse goes into the field.
    qToLittleEndian<quint32>(~SumOfWords(m_data), bytes + 192);

    ReportProgress(0);
    // All sectors the image touches are erased before the first page is written, which takes the
    // first 25 of the bar.
    const int rounded = (size + kSectorSize - 1) / kSectorSize * kSectorSize;
    for (quint32 address = kUsbBridgeFlashBase; address < kUsbBridgeFlashBase + quint32(rounded);
         address += kSectorSize) {
        if (!m_trellis->EraseExtMemorySector(address)) {
            qDebug().noquote()
                << QStringLiteral("WriteFirmwareToUsbBridge: Erase failed at addr=%1").arg(Hex8(address));
            return SetLastError(kCommandFailed);
        }
        ReportProgress(int(qint64(address - kUsbBridgeFlashBase) * 25 / rounded));
    }
    QByteArray readBack(kPageSize, '\0');
    for (int offset = 0; offset < size; offset += kPageSize) {
        const quint32 address = kUsbBridgeFlashBase + quint32(offset);
        if (!m_trellis->WriteExtMemory(address, m_data.constData() + offset, kPageSize)) {
            qDebug().noquote()
                << QStringLiteral("WriteFirmwareToUsbBridge: Program failed at addr=%1").arg(Hex8(address));
            return SetLastError(kFlashWriteFailed);
        }
        readBack.fill(char(0xFF));
        int received = 0;
        // Pages are written through WriteExtMemory but read back through ReadMemory, at the same
        // address.
        if (!m_trellis->ReadMemory(address, readBack.data(), kPageSize, &received)) {
            qDebug().noquote()
                << QStringLiteral("WriteFirmwareToUsbBridge: Read failed at addr=%1").arg(Hex8(address));
            return SetLastError(kReadBackFailed);
        }
        if (std::memcmp(readBack.constData(), m_data.constData() + offset, kPageSize) != 0) {
            qDebug().noquote()
                << QStringLiteral("WriteFirmwareToUsbBridge: Verify failed at addr=%1").arg(Hex8(address));
            // The expected page is logged first and the page read from the device second, so the
            // two dumps can be compared.
            LogHexBytes(reinterpret_cast<const uchar*>(m_data.constData() + offset), kPageSize);
            LogHexBytes(reinterpret_cast<const uchar*>(readBack.constData()), kPageSize);
            return SetLastError(kVerifyFailed);
        }
        ReportProgress(int(qint64(offset) * 75 / size + 25));
    }
    m_trellis->WriteControlWord(0);
    ReportProgress(100);
    return SetLastError(kNoError);
}

// ---- PSoC --------------------------------------------------------------------------------------

bool TrellisProgrammer::WriteFirmwareToPsocDevice()
{
    if (!CheckSize(m_trellis, kPageSize + 1, 0))
        return false;
    const int size = int(m_data.size());
    ReportProgress(0);
    const int rows = size / kPsocRowSize;
    // Rows are numbered from kPsocFirstRow on the device but from 0 in the image. The number is
    // split into groups of 256: row 300 goes out as 1 and 44.
    for (int i = kPsocFirstRow; i < kPsocFirstRow + rows; ++i) {
        const int offset = (i - kPsocFirstRow) * kPsocRowSize;
        if (!m_trellis->WritePsocRow(i / 256, i % 256, kPsocRowSize, m_data.constData() + offset))
            return SetLastError(kFlashWriteFailed);
        ReportProgress(int(qint64(offset) * 75 / size + 25));
    }
    // Nothing is read back row by row; the check the driver offers for the whole image decides
    // whether the write counts.
    if (!m_trellis->CheckPsocImage())
        return SetLastError(kVerifyFailed);
    m_trellis->WriteControlWord(0);
    ReportProgress(100);
    return SetLastError(kNoError);
}

// ---- Quartz ------------------------------------------------------------------------------------

bool TrellisProgrammer::WriteFirmwareToQuartzConfigEeprom()
{
    if (!CheckSize(m_quartz, 1, 0))
        return false;
    // Fills up the last 32-bit word so that the checksum covers every byte. The padded size is
    // also the one sent with the copy command, so both sides sum the same data.
    PadTo(m_data, 4, '\0');
    const int size = int(m_data.size());
    const quint32 checksum = ~SumOfWords(m_data);
    // An address of 0 means that the device gave no memory. The request comes before any data is
    // sent, so failing here leaves the device as it was.
    const quint32 address = m_quartz->AllocateRam(quint32(size + 100));
    if (address == 0)
        return SetLastError(kNoRam);

    qDebug().noquote() << "Copying new firmware to the Quartz/Shale";
    constexpr int kAttempts = 5;
    for (int position = 0; position < size; position += kChunkSize) {
        const int count = ChunkAt(size, position);
        bool written = false;
        // Writes the same chunk up to five times and stops at the first success, so a passing
        // transfer error does not spoil the whole update.
        for (int attempt = 0; attempt < kAttempts && !written; ++attempt)
            written = m_quartz->WriteMemory(false, address + quint32(position), m_data.constData() + position,
                                            count);
        if (!written)
            return SetLastError(kWriteFailed);
        ReportProgress(int(qint64(position) * 80 / size));
    }
    Sleep(1000);
    // The interface checks the copy against the checksum; going on after a
    // refused copy would restart it into the old firmware and call it done.
    if (!m_quartz->CopyRamToConfigEeprom(address, 0, quint32(size), checksum)) {
        qDebug().noquote() << "Failed to copy Shale/Quartz firmware data to EEPROM";
        return SetLastError(kCommandFailed);
    }
    constexpr int kBusyPolls = 20;
    bool answered = false;
    // The null arguments show that only the answer itself matters: the interface is taken as busy
    // until it replies. It gets up to 20 tries, with a second after each failed one.
    for (int poll = 0; poll < kBusyPolls && !answered; ++poll) {
        answered = m_quartz->ReadInterfaceInfo(nullptr, nullptr, nullptr);
        if (!answered) {
            qDebug().noquote() << "Waiting for Shale/Quartz to finish writing main firmware to config EEPROM";
            Sleep(1000);
        }
    }
    if (!answered) {
        qDebug().noquote() << "Shale/Quartz timed out while waiting for main firmware to finish writing";
        return SetLastError(kTimedOut);
    }
    ReportProgress(100);
    // The restart waits for that reply, as it could otherwise cut into the writing of the EEPROM.
    m_quartz->RestartInterface();
    return true;
}

// ---- USB controller boot EEPROM ----------------------------------------------------------------

bool TrellisProgrammer::WriteFirmwareToUsbControllerEeprom()
{
    if (!CheckSize(m_trellis, 1, 0xFFFF))
        return false;
    SetLastError(kNoError);
    const int size = int(m_data.size());
    constexpr int kRecordBytes = 512;
    constexpr int kHeaderSize = 7;
    constexpr uchar kBootMarker = 0xB2;
    // The first byte stays 0 until everything behind it has been verified. A write that breaks off
    // before then leaves an EEPROM without its boot marker instead of a marked but incomplete
    // image.
    QByteArray image(kHeaderSize, '\0');
    // Each record holds length and address, high byte first, and then its data. An image of 1000
    // bytes gives records of 512 and 488 bytes, the second beginning 01 E8 02 00.
    for (int position = 0; position < size; position += kRecordBytes) {
        const int count = std::min(kRecordBytes, size - position);
        image.append(char(count >> 8)).append(char(count & 0xFF));
        image.append(char(position >> 8)).append(char(position & 0xFF));
        image.append(m_data.constData() + position, count);
    }
    // Closing record: the CPU control register written with 0, so the
    // controller runs what it loaded.
    static const char kClosing[] = {char(0x80), char(0x01), char(0x7F), char(0x92), 0};
    image.append(kClosing, sizeof kClosing);
    image.append(QByteArray(7, '\0'));
    // The EEPROM is addressed with 16 bits: an image past that would wrap
    // onto its own header.
    if (image.size() > 0x10000)
        return SetLastError(kBadSize);

    // The 1000 bytes above come to 7 + 516 + 492 + 5 + 7 = 1027.
    const int total = int(image.size());
    for (int offset = 0; offset < total; offset += kEepromChunk) {
        if (!m_trellis->WriteConfigEeprom(image.constData() + offset, offset,
                                          std::min(kEepromChunk, total - offset)))
            return SetLastError(kWriteFailed);
    }
    // Leaves the EEPROM time to finish its last write before it is read.
    Sleep(100);
    char readBack[kEepromChunk];
    for (int offset = 0; offset < total; offset += kEepromChunk) {
        const int count = std::min(kEepromChunk, total - offset);
        int received = 0;
        // A short read fails like a difference does, because the rest of the buffer would hold
        // bytes of an earlier chunk.
        if (!m_trellis->ReadConfigEeprom(readBack, offset, count, &received) || received != count ||
            std::memcmp(readBack, image.constData() + offset, size_t(count)) != 0)
            return SetLastError(kVerifyFailed);
    }
    Sleep(100);
    // Only now is the marker set, with a write of one byte. The first chunk is then read again to
    // show that the marker took and its neighbours did not change.
    image[0] = char(kBootMarker);
    if (!m_trellis->WriteConfigEeprom(image.constData(), 0, 1))
        return SetLastError(kVerifyFailed);
    Sleep(100);
    int received = 0;
    if (!m_trellis->ReadConfigEeprom(readBack, 0, kEepromChunk, &received) || received != kEepromChunk ||
        std::memcmp(readBack, image.constData(), size_t(std::min(kEepromChunk, total))) != 0)
        return SetLastError(kVerifyFailed);
    return true;
}

// ---- CC26xx ROM bootloader ------------------------------------------------------------------

bool TrellisProgrammer::WriteFirmwareToBleModuleViaBootloader(bool blank)
{
    // This routine reports its failures in the log and by returning false; it does not set the
    // last error.
    if (!m_trellis || m_data.isEmpty()) {
        qDebug().noquote() << (m_trellis ? "No firmware to write to the BLE module"
                                         : "No driver for the BLE module");
        return false;
    }
    CC26xxBootloader bootloader;
    // A serial port, if one was set, takes the place of the Trellis's USB driver for the
    // bootloader traffic. Resets still go through m_trellis, which is why a driver is needed
    // either way.
    if (m_bootloaderPort)
        bootloader.SetSerialPort(m_bootloaderPort, m_bootloaderTimeoutMs);
    else
        bootloader.SetDriver(m_trellis->GetUsbDriver());
    ReportProgress(0);

    if (!m_trellis->ResetModule(blank ? 1 : 2)) {
        qDebug().noquote() << "Failed to reset BLE module";
        return false;
    }
    Sleep(500);
    // A first failure is not final: the module is restarted, given another half second and tried
    // once more. The commands below need the baud rate to be settled.
    if (!bootloader.AutoBaud()) {
        qDebug().noquote() << "Warning: could not auto-set baud rate after blank device reset";
        if (!m_trellis->RestartModule()) {
            qDebug().noquote() << "Failed to reset BLE module";
            return false;
        }
        Sleep(500);
        if (!bootloader.AutoBaud()) {
            qDebug().noquote() << "Failed to auto-set baud rate";
            return false;
        }
    }
    if (!bootloader.Ping()) {
        qDebug().noquote() << "Warning: Failed to ping device after force boot mode";
        return false;
    }
    // The whole flash is erased before the download, so from here on the module has no firmware
    // until the write is complete.
    if (!bootloader.BankErase()) {
        qDebug().noquote() << "Failed to erase device flash";
        return false;
    }
    const int size = int(m_data.size());
    // Announces the start address and the total size that the chunks below have to fill. The
    // command going through is not enough; the chip's status has to be asked for separately.
    if (!bootloader.Download(0, quint32(size))) {
        qDebug().noquote() << "Failed to prep for download";
        return false;
    }
    int status = bootloader.GetStatus();
    if (status != CC26xxBootloader::kStatusSuccess) {
        qDebug().noquote() << QStringLiteral("Status 0x%1 from prep for download")
                                  .arg(status & 0xFF, 2, 16, QLatin1Char('0'));
        return false;
    }
    // Chunks carry no address of their own, so they must go out in order and without gaps.
    for (int position = 0; position < size; position += kBootloaderChunk) {
        const int count = std::min(kBootloaderChunk, size - position);
        if (!bootloader.SendData(m_data.constData() + position, count)) {
            qDebug().noquote() << QStringLiteral("Failed to send %1 bytes of data to addr 0x%2")
                                      .arg(count)
                                      .arg(Hex8(quint32(position)));
            return false;
        }
        // A chunk the chip refused (a flash fault, a download it lost) is only
        // told by its status: the transfer itself went through.
        status = bootloader.GetStatus();
        if (status != CC26xxBootloader::kStatusSuccess) {
            qDebug().noquote() << QStringLiteral("Status 0x%1 after %2 bytes of data to addr 0x%3")
                                      .arg(status & 0xFF, 2, 16, QLatin1Char('0'))
                                      .arg(count)
                                      .arg(Hex8(quint32(position)));
            return false;
        }
        ReportProgress(int(qint64(position) * 100 / size));
    }
    // The chip runs what its flash holds, so the flash must hold the image.
    QByteArray readBack(CC26xxBootloader::kMaxDataSize, '\0');
    // Reads in steps of the bootloader's largest data size, which need not match the chunks used
    // for sending.
    for (int position = 0; position < size; position += CC26xxBootloader::kMaxDataSize) {
        const int count = std::min(int(CC26xxBootloader::kMaxDataSize), size - position);
        if (!bootloader.MemoryRead(quint32(position), readBack.data(), count)) {
            qDebug().noquote() << QStringLiteral("Failed to read back %1 bytes at addr 0x%2")
                                      .arg(count)
                                      .arg(Hex8(quint32(position)));
            return false;
        }
        if (std::memcmp(readBack.constData(), m_data.constData() + position, size_t(count)) != 0) {
            qDebug().noquote() << QStringLiteral("Verify failed near addr 0x%1").arg(Hex8(quint32(position)));
            return false;
        }
    }
    // The module is restarted only when its flash is known to match the image.
    if (!m_trellis->RestartModule()) {
        qDebug().noquote() << "Failed to reset the BLE module";
        return false;
    }
    ReportProgress(100);
    return true;
}

// ---- Sensors --------------------------------------------------------------------------------------

bool TrellisProgrammer::SpiWrite(int channel, const void* bytes, int count)
{
    // The Trellis driver comes first if both are set. With neither, the result is false, which
    // SpiSensorWriter reports as a failed command.
    if (m_trellis)
        return m_trellis->WriteSpiData(channel, 0, 0, 0, bytes, count);
    if (m_quartz)
        return m_quartz->WriteSpiData(channel, bytes, count);
    return false;
}

bool TrellisProgrammer::SpiRead(int channel, void* buffer, int count)
{
    // Fewer bytes than asked for count as a failure, so callers such as ReadSpiSensorVersion can
    // use their whole buffer after a true.
    int received = 0;
    if (m_trellis)
        return m_trellis->ReadSpiData(channel, 0, 0, 0, buffer, count, &received) && received == count;
    if (m_quartz)
        return m_quartz->ReadSpiData(channel, buffer, count, &received) && received == count;
    return false;
}

bool TrellisProgrammer::WriteFirmwareToSpiPicDevice(int channel)
{
    // The writer exists for this call only and keeps a reference to this object, from which it
    // takes the image, the sleep and the SPI transfers, and in which it leaves the last error.
    return SpiSensorWriter(*this).WriteFirmwareToSpiPicDevice(channel);
}

bool TrellisProgrammer::WriteFirmwareToBleModule()
{
    // The writer is again a temporary built around this object, and its result is passed on
    // unchanged; the methods below work the same way.
    return BleSensorWriter(*this).WriteFirmwareToBleModule();
}

bool TrellisProgrammer::WriteFirmwareToFanCart()
{
    return BleSensorWriter(*this).WriteFirmwareToFanCart();
}

bool TrellisProgrammer::WriteFirmwareToWinsenProbe()
{
    return BleSensorWriter(*this).WriteFirmwareToWinsenProbe();
}

bool TrellisProgrammer::WriteFirmwareToAS7262()
{
    return BleSensorWriter(*this).WriteFirmwareToAS7262();
}

bool TrellisProgrammer::DoesAS7262HaveFirmware()
{
    return BleSensorWriter(*this).DoesAS7262HaveFirmware();
}
