// The device programmer against emulated Trellis-line devices and a Quartz
// interface, on virtual time.
#include "Firmware/TrellisProgrammer.h"
#include "FirmwareFiles/FirmwareImage.h"
#include "Transports/QuartzDriver.h"
#include "Transports/TrellisDriver.h"
#include "emulators/QuartzEmulator.h"
#include "emulators/TrellisEmulator.h"
#include "emulators/TrellisFirmwareMemory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Tests TrellisProgrammer's write operations by running them against emulated devices and
// comparing the memory, the requests and the error codes that result. A test sets the firmware
// bytes, may arm a fault in the emulated memory, runs one operation and then reads the outcome
// back from the emulator. Time is a counter fed by the sleep function, so polling limits show up
// as exact sums of milliseconds. Progress values go to a recorder whose hook can also disturb a
// write at a chosen percentage. The Quartz tests use a fixture with their own driver and emulator.
QByteArray ProgrammerPattern(int size, int seed = 3)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed + i / 251) & 0x7F); // never 0xFF
    return bytes;
}

// Reads a little-endian word at any byte offset, aligned or not. The caller must make sure that
// four bytes exist from there on, as nothing is checked.
quint32 Word32At(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

using Operation = bool (TrellisProgrammer::*)();

// Keeps every progress value and runs a hook on each.
class ProgressRecorder : public ZEventHandlerHost
{
public:
    // The value is stored before the hook runs, so the percentage at which a hook unplugs the
    // device is in the record too.
    void On(int percent)
    {
        values.push_back(percent);
        if (hook)
            hook(percent);
    }
    std::vector<int> values;
    std::function<void(int)> hook;
};

class TrellisProgrammerTest : public ::testing::Test
{
protected:
    // m_memory is built on m_device, so m_device has to be declared first.
    TrellisProgrammerTest() : m_memory(m_device)
    {
        m_driver.SetUsbDriver(&m_device);
        Attach(m_programmer);
    }
    ~TrellisProgrammerTest() override { m_driver.SetUsbDriver(nullptr); }

    // Programmers attached here share one driver, one virtual clock and one recorder. A test that
    // attaches several must allow for the progress and time left by the earlier ones.
    void Attach(TrellisProgrammer& programmer)
    {
        programmer.SetTrellisDriver(&m_driver);
        programmer.SetSleepFunction([this](int milliseconds) { m_virtualMs += milliseconds; });
        programmer.Progress.AddHandler(MakeDelegate(&m_recorder, &ProgressRecorder::On));
    }

    // Equal neighbours are allowed, a step back is not. The ASSERT leaves only this helper, so the
    // calling test goes on after an empty record.
    void ExpectRisingTo100() const
    {
        ASSERT_FALSE(m_progress.empty());
        for (size_t i = 1; i < m_progress.size(); ++i)
            EXPECT_LE(m_progress[i - 1], m_progress[i]) << "step " << i;
        EXPECT_EQ(m_progress.back(), 100);
    }

    // Counts requests of one direction. The sub-command is the high byte of the index, so index
    // 0x0500 counts for sub 0x05; with the default of -1 the index is ignored.
    int CountRequests(bool in, int request, int sub = -1) const
    {
        int count = 0;
        for (const EmulatedRequest& r : m_device.GetRequests(request))
            count += r.in == in && (sub < 0 || (r.index >> 8) == sub) ? 1 : 0;
        return count;
    }

    TrellisEmulator m_device{4, 4};
    TrellisFirmwareMemory m_memory;
    TrellisDriver m_driver{false};
    TrellisProgrammer m_programmer;
    ProgressRecorder m_recorder;
    // An alias of the recorder's own vector, so clearing it clears what ExpectRisingTo100 looks
    // at. Like m_onProgress it must be declared after m_recorder.
    std::vector<int>& m_progress = m_recorder.values;
    std::function<void(int)>& m_onProgress = m_recorder.hook;
    qint64 m_virtualMs = 0;
};

// ---- Driver and size checks ----------------------------------------------------------------

struct SizeCase
{
    // One operation with the nearest sizes it must refuse. Both sizes are themselves invalid: a
    // tooSmall of 0 means that just the empty image is refused.
    const char* name;
    Operation operation;
    int tooSmall; // -1: every non-empty size is large enough
    int tooLarge; // -1: no upper limit worth building
};

// Holds operations that take no argument and use the Trellis driver. The Pelica flash write takes
// a bool and the Quartz write needs another driver, so neither fits the loop and both are checked
// after it. For Dynamo, 0x18000 bytes is too small because the firmware starts at that offset and
// nothing would be left to write.
const SizeCase kSizeCases[] = {
    {"UsbControllerRam", &TrellisProgrammer::WriteFirmwareToUsbControllerRam, 0, 8193},
    {"RoamerFlash", &TrellisProgrammer::WriteFirmwareToRoamerFlash, 0, -1},
    {"DynamoConfigEeprom", &TrellisProgrammer::WriteFirmwareToDynamoConfigEeprom, 0x18000, 0x30000},
    {"PelicaRam", &TrellisProgrammer::WriteFirmwareToPelicaRam, 0, -1},
    {"FpgaConfig", &TrellisProgrammer::WriteFpgaConfigToPelicaFlash, 0, 0x80000},
    {"Msp430", &TrellisProgrammer::WriteFirmwareToPelicaMsp430, 0, 0x8000},
    {"ArmDevice", &TrellisProgrammer::WriteFirmwareToArmDevice, 256, -1},
    {"UsbBridge", &TrellisProgrammer::WriteFirmwareToUsbBridge, 0, -1},
    {"PsocDevice", &TrellisProgrammer::WriteFirmwareToPsocDevice, 256, -1},
    {"UsbControllerEeprom", &TrellisProgrammer::WriteFirmwareToUsbControllerEeprom, 0, 0x10000},
};

TEST_F(TrellisProgrammerTest, AMissingDriverIsError2BeforeTheSizeAndABadSizeIs3WithoutARequest)
{
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE(c.name);
        TrellisProgrammer lonely;
        // Driver and data are both unusable here, so error 2 shows that the driver is checked
        // first.
        lonely.SetFirmwareData(QByteArray());
        EXPECT_FALSE((lonely.*c.operation)());
        EXPECT_EQ(lonely.GetLastError(), 2);

        for (int size : {c.tooSmall, c.tooLarge}) {
            if (size < 0)
                continue;
            // Requests of the previous size must be gone, or the check for an untouched device
            // would look at them.
            m_device.ClearRequests();
            TrellisProgrammer programmer;
            Attach(programmer);
            programmer.SetFirmwareData(ProgrammerPattern(size));
            EXPECT_FALSE((programmer.*c.operation)()) << size;
            EXPECT_EQ(programmer.GetLastError(), 3) << size;
            EXPECT_TRUE(m_device.GetRequests().isEmpty()) << size;
        }
    }
    TrellisProgrammer pelica;
    pelica.SetFirmwareData(QByteArray());
    EXPECT_FALSE(pelica.WriteFirmwareToPelicaFlash(true));
    EXPECT_EQ(pelica.GetLastError(), 2);
    TrellisProgrammer quartz;
    quartz.SetFirmwareData(QByteArray());
    EXPECT_FALSE(quartz.WriteFirmwareToQuartzConfigEeprom());
    EXPECT_EQ(quartz.GetLastError(), 2);
}

// ---- USB controller RAM -----------------------------------------------------------------------

TEST_F(TrellisProgrammerTest, UsbControllerRamGoesIn1008ByteChunksInsideACpuReset)
{
    // 2017 is two chunks of 1008 and one byte, which tests that the short last chunk is sent too.
    const QByteArray firmware = ProgrammerPattern(2017);
    m_programmer.SetFirmwareData(firmware);
    ASSERT_TRUE(m_programmer.WriteFirmwareToUsbControllerRam());
    EXPECT_EQ(m_programmer.GetLastError(), 0);

    QVector<int> lengths;
    QVector<int> addresses;
    for (const EmulatedRequest& r : m_device.GetRequests(0xA0)) {
        // Writes to 0x7F92 are the CPU reset ones and are checked separately below. The rest are
        // firmware chunks, whose address has its low 16 bits in value and the high ones in index.
        if (!r.in && r.value != 0x7F92) {
            lengths.append(int(r.data.size()));
            addresses.append(r.value | (r.index << 16));
        }
    }
    EXPECT_EQ(lengths, (QVector<int>{1008, 1008, 1}));
    EXPECT_EQ(addresses, (QVector<int>{0, 1008, 2016}));
    // 1 holds the CPU before the load and 0 releases it afterwards.
    EXPECT_EQ(m_memory.GetCpuResetWrites(), (QVector<int>{1, 0}));
    EXPECT_EQ(m_memory.ReadRam(0, 2017), firmware);
    EXPECT_TRUE(m_progress.empty());
}

TEST_F(TrellisProgrammerTest, UsbControllerRamFailuresAreError4IncludingTheCpuRelease)
{
    m_programmer.SetFirmwareData(ProgrammerPattern(2017));
    // The arguments are sub-command, number of failures and number of matching requests let
    // through first. So the third write, which is the second chunk, fails.
    m_memory.FailSub(-1, 1, 2); // the hold and the first chunk pass
    EXPECT_FALSE(m_programmer.WriteFirmwareToUsbControllerRam());
    EXPECT_EQ(m_programmer.GetLastError(), 4);

    // A controller kept in reset runs nothing: that is no success.
    m_memory.FailCpuRelease();
    EXPECT_FALSE(m_programmer.WriteFirmwareToUsbControllerRam());
    EXPECT_EQ(m_programmer.GetLastError(), 4);
}

// ---- Roamer flash ------------------------------------------------------------------------------

TEST_F(TrellisProgrammerTest, RoamerFlashProgramsOnlyTheBanksOfTheMask)
{
    // 0x14000 bytes are five banks of 0x4000. Mask 0x0F selects the first four, so the last 0x4000
    // bytes of the image must not reach the flash.
    const QByteArray firmware = ProgrammerPattern(0x14000);
    m_programmer.SetFirmwareData(firmware, 0x0F);
    m_memory.FillStaging('\x55');
    m_memory.SetEraseReads(6);
    ASSERT_TRUE(m_programmer.WriteFirmwareToRoamerFlash());

    EXPECT_EQ(m_memory.ReadExtFlash(0, 0x10000), firmware.left(0x10000));
    EXPECT_EQ(m_memory.ReadExtFlash(0x10000, 0x4000), QByteArray(0x4000, '\xFF'));
    // The staging memory was filled with 0x55, so zeros here were really written, and the 0x55
    // below them shows that the area before was left alone.
    EXPECT_EQ(m_memory.ReadStaging(0x1C000, 0x4000), QByteArray(0x4000, '\0'));
    EXPECT_EQ(m_memory.ReadStaging(0x1B000, 16), QByteArray(16, '\x55'));
    // 0x10000 bytes in 16 writes make 4096 bytes for each.
    EXPECT_EQ(CountRequests(false, 0xFB, 0x05), 16);
    const QVector<QByteArray> texts = m_memory.GetDisplayTexts();
    EXPECT_TRUE(texts.contains("Erasing"));
    EXPECT_TRUE(texts.contains("Program"));
    EXPECT_TRUE(texts.contains("Success!"));
    EXPECT_EQ(texts.last(), "     ");
    // A poll takes two reads, so the six busy reads set above last for three polls of 500 ms.
    EXPECT_EQ(m_virtualMs, 3 * 500);
    ExpectRisingTo100();
}

TEST_F(TrellisProgrammerTest, RoamerEraseThatNeverEndsIsError8AfterFortyPolls)
{
    m_programmer.SetFirmwareData(ProgrammerPattern(100));
    m_memory.SetEraseReads(-1);
    EXPECT_FALSE(m_programmer.WriteFirmwareToRoamerFlash());
    EXPECT_EQ(m_programmer.GetLastError(), 8);
    // Forty polls with two reads each give 80 reads, and forty pauses of 500 ms give the 20000 ms
    // below.
    EXPECT_EQ(CountRequests(true, 0xFB, 0x04), 80);
    EXPECT_EQ(m_virtualMs, 20000);
}

// Each failure ends the write with its code; a memory that does not answer
// is not polled for 20 s: the first failed read of the erase's polls ends
// the write at once, as error 10.
TEST_F(TrellisProgrammerTest, RoamerFailuresEndWithTheirCodes)
{
    // sub, count and skip go to FailSub, where skip is the number of matching requests that pass
    // first. A sub of -9 arms no failure, and the case then relies on corrupted reads.
    struct Case
    {
        const char* name;
        int sub;
        int skip;
        int count;
        int eraseReads; // -1: the erase never ends
        bool corruptAfterStaging;
        int error;
        qint64 sleptMs;
    };
    // The skips follow from two reads per erase poll. With an erase that ends at once, reads 0 and
    // 1 are the poll and read 2 is the blank check. With one that never ends, four reads are two
    // full polls, so the third poll fails after 2 * 500 = 1000 ms. The count of 1000 keeps the
    // memory silent, so that going on polling would show up as extra sleep.
    const Case cases[] = {
        {"erase command", 0x0B, 0, 1, 0, false, 7, 0},
        {"staging", 0x03, 1, 1, 0, false, 9, 0},
        {"blank check read", 0x04, 2, 1, 0, false, 10, 0},
        {"flash write", 0x05, 0, 1, 0, false, 11, 0},
        {"read back", 0x04, 3, 1, 0, false, 10, 0},
        {"not blank", -9, 0, 1, 0, true, 5, 0},
        {"the erase's first read", 0x04, 0, 1000, -1, false, 10, 0},
        {"the erase's second read", 0x04, 1, 1000, -1, false, 10, 0},
        {"the third poll's first read", 0x04, 4, 1000, -1, false, 10, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Device, memory and driver are new for each case, so failures that were armed but not
        // used up can't leak into the next one.
        TrellisEmulator device;
        TrellisFirmwareMemory memory(device);
        TrellisDriver driver(false);
        driver.SetUsbDriver(&device);
        TrellisProgrammer programmer;
        programmer.SetTrellisDriver(&driver);
        qint64 sleptMs = 0;
        programmer.SetSleepFunction([&sleptMs](int milliseconds) { sleptMs += milliseconds; });
        programmer.SetFirmwareData(ProgrammerPattern(5000));
        memory.SetEraseReads(c.eraseReads);
        if (c.sub != -9)
            memory.FailSub(c.sub, c.count, c.skip);
        ProgressRecorder recorder;
        // Reads turn bad once staging is over, at exactly 25 percent. The case therefore depends
        // on that value being reported; if the progress steps change, this number has to follow.
        recorder.hook = [&](int percent) {
            if (c.corruptAfterStaging && percent == 25)
                memory.SetCorruptReads(true);
        };
        programmer.Progress.AddHandler(MakeDelegate(&recorder, &ProgressRecorder::On));
        EXPECT_FALSE(programmer.WriteFirmwareToRoamerFlash());
        EXPECT_EQ(programmer.GetLastError(), c.error);
        EXPECT_EQ(sleptMs, c.sleptMs) << "no wait after a failed read";
        driver.SetUsbDriver(nullptr);
    }
}

// ---- Dynamo -------------------------------------------------------------------------------------

TEST_F(TrellisProgrammerTest, DynamoStagesTheFirmwareAboveItsBaseAndCopiesIt)
{
    // Bytes below 0x18000 are in the image but are not staged; just the 5000 above it are.
    const QByteArray firmware = ProgrammerPattern(0x18000 + 5000);
    m_programmer.SetFirmwareData(firmware);
    ASSERT_TRUE(m_programmer.WriteFirmwareToDynamoConfigEeprom());
    EXPECT_EQ(m_memory.ReadStaging(0x18000, 5000), firmware.mid(0x18000));
    EXPECT_EQ(m_memory.ReadStaging(0x17000, 16), QByteArray(16, '\0')) << "nothing below the base";
    const auto copies = m_memory.GetCopyCommands();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0].sub, 0x11);
    EXPECT_EQ(copies[0].destination, 0x100000u);
    EXPECT_EQ(copies[0].source, 0x18000u);
    // The copy covers the whole 0x18000 area, not just the 5000 staged bytes.
    EXPECT_EQ(copies[0].length, 0x18000u);
    ExpectRisingTo100();
}

TEST_F(TrellisProgrammerTest, DynamoFailuresIncludingTheCopyCommand)
{
    // A negative sub arms no failure and leaves the fault to corrupted reads. Corruption is set
    // anew in each round, while an armed failure has to be used up by its own write, or it would
    // spoil the next case.
    const struct
    {
        int sub;
        bool corrupt;
        int error;
    } cases[] = {{0x03, false, 11}, {-5, true, 6}, {0x11, false, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        m_memory.SetCorruptReads(c.corrupt);
        if (c.sub > 0)
            m_memory.FailSub(c.sub);
        m_programmer.SetFirmwareData(ProgrammerPattern(0x18000 + 100));
        EXPECT_FALSE(m_programmer.WriteFirmwareToDynamoConfigEeprom());
        EXPECT_EQ(m_programmer.GetLastError(), c.error);
    }
}

// ---- Pelica -------------------------------------------------------------------------------------

TEST_F(TrellisProgrammerTest, PelicaRamIsWrittenAndStarted)
{
    const QByteArray firmware = ProgrammerPattern(5000);
    m_programmer.SetFirmwareData(firmware);
    ASSERT_TRUE(m_programmer.WriteFirmwareToPelicaRam());
    EXPECT_EQ(m_memory.ReadRam(0x20000000, 5000), firmware);
    // The control word holds the address the firmware was loaded to, which is how it gets started.
    EXPECT_EQ(m_memory.GetControlWordWrites(), (QVector<quint32>{0x20000000}));

    // The chunks go in here and the start command fails, which gives 4; a failed chunk gives 11
    // further down.
    m_memory.FailSub(0x18);
    EXPECT_FALSE(m_programmer.WriteFirmwareToPelicaRam());
    EXPECT_EQ(m_programmer.GetLastError(), 4);
    // A chunk that does not go in is a failed write (the RAM staging of
    // the flash writes has a code of its own).
    m_memory.FailSub(-1);
    EXPECT_FALSE(m_programmer.WriteFirmwareToPelicaRam());
    EXPECT_EQ(m_programmer.GetLastError(), 11);
}

TEST_F(TrellisProgrammerTest, PelicaFlashWithVerifyReadsBothCopiesBackAndItsProgressStaysWithin100)
{
    // Large enough that the read-backs take a visible share of the bar.
    const QByteArray firmware = ProgrammerPattern(600000);
    m_programmer.SetFirmwareData(firmware);
    m_memory.SetCopyTiming(3, 200000);
    ASSERT_TRUE(m_programmer.WriteFirmwareToPelicaFlash(true));
    EXPECT_EQ(m_memory.ReadRam(0x10000000, 600000), firmware);
    ASSERT_EQ(m_memory.GetCopyCommands().size(), 1);
    // The copy is four bytes longer than the 600000 byte image.
    EXPECT_EQ(m_memory.GetCopyCommands()[0].length, 600004u);
    // 600000 / 4096 is 146.5, so reading one copy takes 147 requests. Twice that means that the
    // staged copy and the flash were both read.
    EXPECT_EQ(CountRequests(true, 0xA0), 2 * 147);
    ExpectRisingTo100();
    // Three pauses of one second while the copy starts and three while it runs.
    EXPECT_EQ(m_virtualMs, (3 + 3) * 1000);
}

TEST_F(TrellisProgrammerTest, PelicaFlashWithoutVerifyReadsNothingBack)
{
    m_programmer.SetFirmwareData(ProgrammerPattern(9000));
    ASSERT_TRUE(m_programmer.WriteFirmwareToPelicaFlash(false));
    // 0xA0 reads are the ones the verifying write uses for its read-back, so zero of them means
    // that nothing was compared.
    EXPECT_EQ(CountRequests(true, 0xA0), 0);
    EXPECT_EQ(m_memory.ReadRam(0x10000000, 9000), ProgrammerPattern(9000));
}

TEST_F(TrellisProgrammerTest, PelicaCopyPhasesFailWithTheirCodes)
{
    // faultPhase 0 makes the status negative while the copy starts and 1 while it runs; -1 sets no
    // fault. The code tells the phases apart for a negative status (7 and 10), but a timeout is 8
    // in both.
    struct Case
    {
        const char* name;
        int faultPhase;
        bool stalls;
        int startReads;
        int error;
    };
    // 1000 start reads are more than the programmer waits for, so that copy never seems to begin.
    // The stalled one begins after two reads and then makes no progress.
    const Case cases[] = {
        {"negative while starting", 0, false, 2, 7},
        {"negative while copying", 1, false, 2, 10},
        {"never starts", -1, false, 1000, 8},
        {"never finishes", -1, true, 2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_memory.SetCopyFault(c.faultPhase, -1);
        m_memory.SetCopyStalls(c.stalls);
        m_memory.SetCopyTiming(c.startReads, 4096);
        m_programmer.SetFirmwareData(ProgrammerPattern(9000));
        EXPECT_FALSE(m_programmer.WriteFirmwareToPelicaFlash(false));
        EXPECT_EQ(m_programmer.GetLastError(), c.error);
        // Fault and stall are switched off again because the fixture's memory serves all cases.
        // The timing needs no reset here, as each round sets it.
        m_memory.SetCopyFault(-1, 0);
        m_memory.SetCopyStalls(false);
    }
}

TEST_F(TrellisProgrammerTest, PelicaLogicAndPowerManagerGoThroughTheirCopyCommands)
{
    const struct
    {
        Operation operation;
        int sub;
        quint32 destination;
        int startPolls;
    } cases[] = {{&TrellisProgrammer::WriteFpgaConfigToPelicaFlash, 0x17, 0, 15},
                 {&TrellisProgrammer::WriteFirmwareToPelicaMsp430, 0x1B, 0x8000, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sub);
        // The sub-command is the seed, so the two images differ and data left by one case can't
        // pass for the other's.
        const QByteArray firmware = ProgrammerPattern(7000, c.sub);
        m_programmer.SetFirmwareData(firmware);
        // The recorder is shared, and the 100 left by the previous case would make the next one's
        // first value look like a step back.
        m_progress.clear();
        ASSERT_TRUE((m_programmer.*c.operation)());
        // Only the first 7000 bytes are compared, since more than the image may have been
        // programmed.
        EXPECT_EQ(m_memory.GetProgrammed(c.sub).left(7000), firmware);
        EXPECT_EQ(m_memory.GetCopyCommands().last().destination, c.destination);
        EXPECT_EQ(m_memory.GetCopyCommands().last().source, 0x20040000u);
        ExpectRisingTo100();

        // A copy that never reaches 0 has written nothing: no success.
        m_memory.SetCopyStalls(true);
        EXPECT_FALSE((m_programmer.*c.operation)());
        EXPECT_EQ(m_programmer.GetLastError(), 8);
        m_memory.SetCopyStalls(false);
        // A copy that needs 15 reads to start is already too slow, so this marks the end of the
        // programmer's patience in the start phase.
        m_memory.SetCopyTiming(c.startPolls, 4096);
        EXPECT_FALSE((m_programmer.*c.operation)());
        EXPECT_EQ(m_programmer.GetLastError(), 8);
        // Back to a quick start, or the next case's first write would time out as well.
        m_memory.SetCopyTiming(2, 4096);
    }
}

// ---- External flash images ---------------------------------------------------------------------

TEST_F(TrellisProgrammerTest, ArmImageCarriesItsSizeAndChecksumAndLeavesTheImageAlone)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("arm.bin"));
    const QByteArray firmware = ProgrammerPattern(300);
    {
        // The inner block closes the file, which flushes it to disk before LoadBinary reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(firmware);
    }
    FirmwareImage image;
    ASSERT_TRUE(image.LoadBinary(path));
    m_programmer.SetFirmware(image);
    ASSERT_TRUE(m_programmer.WriteFirmwareToArmDevice());
    // The size and checksum must go into a copy; the caller's image has to stay as it was loaded.
    EXPECT_EQ(image.GetData(), firmware);

    EXPECT_EQ(CountRequests(false, 0xFB, 0x06), 1);
    EXPECT_EQ(m_device.GetRequests(0xFB).first().value, 0x3000) << "the only sector";
    // 300 bytes need two pages of 256.
    EXPECT_EQ(CountRequests(false, 0xFB, 0x05), 2);
    QByteArray written = m_memory.ReadExtFlash(0x3000, 300);
    EXPECT_EQ(Word32At(written, 68), 300u);
    const quint32 stored = Word32At(written, 64);
    // The checksum was computed with its own field at zero, so the field is cleared before the
    // bytes are added up. The size at offset 68 is part of the sum.
    qToLittleEndian<quint32>(0, written.data() + 64);
    quint32 sum = 0;
    for (char byte : written)
        sum += uchar(byte);
    EXPECT_EQ(stored, ~sum);
    EXPECT_EQ(written.left(64), firmware.left(64));
    // Bytes 64 to 71 hold the checksum and the size; the image is unchanged on both sides of them.
    EXPECT_EQ(written.mid(72), firmware.mid(72));
    EXPECT_EQ(m_memory.GetControlWordWrites(), (QVector<quint32>{0}));
    ExpectRisingTo100();
}

TEST_F(TrellisProgrammerTest, UsbBridgeImageIsLengthenedAndItsWordsSumToAllOnes)
{
    // The bridge's read-back uses 0xA0 memory reads, so these have to show the external flash for
    // the comparison to succeed.
    m_memory.SetMemoryReadsExtFlash(true);
    m_programmer.SetFirmwareData(ProgrammerPattern(300));
    ASSERT_TRUE(m_programmer.WriteFirmwareToUsbBridge());
    EXPECT_EQ(CountRequests(false, 0xFB, 0x05), 2);
    EXPECT_EQ(CountRequests(true, 0xA0), 2);
    const QByteArray written = m_memory.ReadExtFlash(0x2000, 512);
    // 300 bytes are lengthened to 512, and the word at 196 holds the new length, not the original
    // one.
    EXPECT_EQ(Word32At(written, 196), 512u);
    quint32 sum = 0;
    for (int at = 0; at < 512; at += 4)
        sum += Word32At(written, at);
    // The sum wraps at 32 bits. One word of the image is chosen so that all 128 together give
    // 0xFFFFFFFF.
    EXPECT_EQ(sum, 0xFFFFFFFFu);
    ExpectRisingTo100();
}

TEST_F(TrellisProgrammerTest, ExternalFlashWritesFailWithTheirCodes)
{
    // A sub of 0 arms no failure and is used with corrupted reads, which give 6 for both
    // operations. The read-backs differ: the ARM write reads through sub-command 0x04, the bridge
    // through memory reads, armed here as -2.
    const struct
    {
        Operation operation;
        int sub;
        bool corrupt;
        int error;
    } cases[] = {
        {&TrellisProgrammer::WriteFirmwareToArmDevice, 0x06, false, 7},
        {&TrellisProgrammer::WriteFirmwareToArmDevice, 0x05, false, 11},
        {&TrellisProgrammer::WriteFirmwareToArmDevice, 0x04, false, 10},
        {&TrellisProgrammer::WriteFirmwareToArmDevice, 0, true, 6},
        {&TrellisProgrammer::WriteFirmwareToUsbBridge, 0x06, false, 7},
        {&TrellisProgrammer::WriteFirmwareToUsbBridge, 0x05, false, 11},
        {&TrellisProgrammer::WriteFirmwareToUsbBridge, -2, false, 10},
        {&TrellisProgrammer::WriteFirmwareToUsbBridge, 0, true, 6},
    };
    m_memory.SetMemoryReadsExtFlash(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sub << " " << c.error);
        m_memory.SetCorruptReads(c.corrupt);
        if (c.sub != 0)
            m_memory.FailSub(c.sub);
        m_programmer.SetFirmwareData(ProgrammerPattern(600));
        EXPECT_FALSE((m_programmer.*c.operation)());
        EXPECT_EQ(m_programmer.GetLastError(), c.error);
        // A count of 0 takes back whatever is left of the failure, so that the next case starts
        // without it.
        m_memory.FailSub(c.sub, 0);
    }
}

// ---- PSoC ---------------------------------------------------------------------------------------

TEST_F(TrellisProgrammerTest, PsocRowsStartAtRow96AndTheDeviceMustAcceptThem)
{
    // 576 bytes are two rows of 288. Each row takes three bulk writes, a start, the data and an
    // end, which makes the six expected below.
    const QByteArray firmware = ProgrammerPattern(576);
    m_programmer.SetFirmwareData(firmware);
    ASSERT_TRUE(m_programmer.WriteFirmwareToPsocDevice());
    const QVector<QByteArray> writes = m_device.GetBulkWrites(3);
    ASSERT_EQ(writes.size(), 6);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(Word32At(writes[3 * row], 0), 0xDECACAFEu);
        EXPECT_EQ(writes[3 * row + 1], firmware.mid(row * 288, 288));
        const QByteArray& end = writes[3 * row + 2];
        EXPECT_EQ(Word32At(end, 0), 0x0FACE0FFu);
        EXPECT_EQ(qFromLittleEndian<quint16>(end.constData() + 4), 0) << "array";
        // The row number in the end packet starts at 96, so the two rows are 96 and 97.
        EXPECT_EQ(qFromLittleEndian<quint16>(end.constData() + 6), 96 + row);
    }
    ExpectRisingTo100();

    m_memory.SetPsocImageValid(false);
    EXPECT_FALSE(m_programmer.WriteFirmwareToPsocDevice());
    EXPECT_EQ(m_programmer.GetLastError(), 6);
    // The image is still marked invalid, yet the result is 11 and not 6: a failed transfer ends
    // the write before the device is asked about the image.
    m_device.FailBulk(3, 3);
    EXPECT_FALSE(m_programmer.WriteFirmwareToPsocDevice());
    EXPECT_EQ(m_programmer.GetLastError(), 11);
}

// ---- USB controller boot EEPROM -----------------------------------------------------------------

TEST_F(TrellisProgrammerTest, UsbControllerEepromHoldsLoadRecordsAndTheBootMarkerLast)
{
    const QByteArray firmware = ProgrammerPattern(1000);
    m_programmer.SetFirmwareData(firmware);
    ASSERT_TRUE(m_programmer.WriteFirmwareToUsbControllerEeprom());
    // The sum follows the layout: 7 header bytes, a 4-byte record head with 512 bytes, another
    // head with the remaining 488, and 12 closing bytes.
    const QByteArray eeprom = m_memory.ReadEeprom(0, 7 + 4 + 512 + 4 + 488 + 12);
    EXPECT_EQ(uchar(eeprom[0]), 0xB2);
    // A record head is a length and an address, both high byte first: 0x0200 bytes at 0x0000. The
    // second head, 01e80200, is 0x01E8 = 488 bytes at 0x0200.
    EXPECT_EQ(eeprom.mid(7, 4), QByteArray::fromHex("02000000"));
    EXPECT_EQ(eeprom.mid(11, 512), firmware.left(512));
    EXPECT_EQ(eeprom.mid(523, 4), QByteArray::fromHex("01e80200"));
    EXPECT_EQ(eeprom.mid(527, 488), firmware.mid(512));
    // The closing record addresses 0x7F92, the same register the RAM write uses to hold and
    // release the CPU, and its data is 0, the release value.
    EXPECT_EQ(eeprom.mid(1015, 12), QByteArray::fromHex("80017f92") + QByteArray(8, '\0'));
    const auto writes = m_device.GetRequests(0xFB);
    // The last request is a read, so the contents are checked after everything has been written.
    EXPECT_EQ(writes.last().in, true);
    for (const EmulatedRequest& r : writes)
        EXPECT_LE(r.in ? r.length : int(r.data.size()), 32);
    EXPECT_EQ(m_virtualMs, 300);
}

TEST_F(TrellisProgrammerTest, UsbControllerEepromFailuresAndAnImagePastTheAddressRange)
{
    m_programmer.SetFirmwareData(ProgrammerPattern(100));
    // The first write passes and the second fails, which is a write error (4).
    m_memory.FailSub(0x10, 1, 1);
    EXPECT_FALSE(m_programmer.WriteFirmwareToUsbControllerEeprom());
    EXPECT_EQ(m_programmer.GetLastError(), 4);
    // 100 bytes with their header and records take 7 + 4 + 100 + 12 = 123 bytes, hence the four
    // writes. The failure then hits the first read-back and gives 6.
    m_memory.FailSub(0x10, 1, 4); // four 32-byte writes, then the first read
    EXPECT_FALSE(m_programmer.WriteFirmwareToUsbControllerEeprom());
    EXPECT_EQ(m_programmer.GetLastError(), 6);

    // 0xFFFF bytes need more than 64 KB with their records: the offsets
    // would wrap onto the header.
    m_device.ClearRequests();
    // This size is below the 0x10000 limit in kSizeCases, but 128 records add 512 bytes of heads
    // alone, so the refusal has to take the records into account.
    m_programmer.SetFirmwareData(ProgrammerPattern(0xFFFF));
    EXPECT_FALSE(m_programmer.WriteFirmwareToUsbControllerEeprom());
    EXPECT_EQ(m_programmer.GetLastError(), 3);
    EXPECT_TRUE(m_device.GetRequests().isEmpty());
}

// ---- Interrupted writes -------------------------------------------------------------------------

TEST_F(TrellisProgrammerTest, AnUnplugOrFailedRequestMidWriteIsAnErrorAndARetrySucceeds)
{
    struct Case
    {
        const char* name;
        Operation operation;
        bool unplug; // else one failed request of the sub-command
        int sub;
    };
    const Case cases[] = {
        {"roamer unplugged", &TrellisProgrammer::WriteFirmwareToRoamerFlash, true, 0},
        {"arm unplugged", &TrellisProgrammer::WriteFirmwareToArmDevice, true, 0},
        {"dynamo unplugged", &TrellisProgrammer::WriteFirmwareToDynamoConfigEeprom, true, 0},
        {"arm page refused", &TrellisProgrammer::WriteFirmwareToArmDevice, false, 0x05},
        {"roamer page refused", &TrellisProgrammer::WriteFirmwareToRoamerFlash, false, 0x05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool dynamo = c.operation == &TrellisProgrammer::WriteFirmwareToDynamoConfigEeprom;
        const QByteArray firmware = ProgrammerPattern(dynamo ? 0x18000 + 20000 : 20000);
        // Flash full of zeros is not blank, so the retry has to erase before its data can be
        // right.
        m_memory.FillExtFlash('\0');
        if (c.unplug) {
            m_onProgress = [this](int percent) {
                if (percent >= 40)
                    m_device.Unplug();
            };
        } else {
            // Three writes pass and the fourth fails, which leaves the flash partly written for
            // the retry.
            m_memory.FailSub(c.sub, 1, 3);
        }
        {
            TrellisProgrammer first;
            Attach(first);
            first.SetFirmwareData(firmware);
            EXPECT_FALSE((first.*c.operation)());
            // The exact code depends on which request the unplug hits, so just a failure is asked
            // for.
            EXPECT_NE(first.GetLastError(), 0);
        }
        // The retry reports to the same recorder, so a hook left in place would unplug the device
        // again at 40 percent.
        m_onProgress = nullptr;
        m_device.Replug();

        TrellisProgrammer retry;
        Attach(retry);
        retry.SetFirmwareData(firmware);
        ASSERT_TRUE((retry.*c.operation)());
        if (dynamo)
            EXPECT_EQ(m_memory.ReadStaging(0x18000, 20000), firmware.mid(0x18000));
        else if (c.operation == &TrellisProgrammer::WriteFirmwareToRoamerFlash)
            EXPECT_EQ(m_memory.ReadExtFlash(0, 20000), firmware);
        else
            EXPECT_EQ(m_memory.ReadExtFlash(0x3000 + 72, 1000), firmware.mid(72, 1000));
    }
}

// ---- Quartz -------------------------------------------------------------------------------------

class QuartzProgrammerTest : public ::testing::Test
{
protected:
    QuartzProgrammerTest()
    {
        m_driver.SetUsbDriver(&m_device);
        m_programmer.SetQuartzDriver(&m_driver);
        m_programmer.SetSleepFunction([this](int milliseconds) { m_virtualMs += milliseconds; });
    }
    ~QuartzProgrammerTest() override { m_driver.SetUsbDriver(nullptr); }

    QuartzEmulator m_device;
    QuartzDriver m_driver{false};
    TrellisProgrammer m_programmer;
    qint64 m_virtualMs = 0;
};

TEST_F(QuartzProgrammerTest, FirmwareIsPaddedCopiedWithItsChecksumAndTheInterfaceRestarted)
{
    // The length is passed explicitly and is not a multiple of four, so the write has to pad the
    // image to 8 bytes.
    m_programmer.SetFirmwareData(QByteArray("\x01\x02\x03\x04\x05", 5));
    m_device.SetCopyBusyReads(3);
    ASSERT_TRUE(m_programmer.WriteFirmwareToQuartzConfigEeprom());
    // 108 is the padded 8 bytes and 100 more.
    EXPECT_EQ(m_device.GetRamAllocations(), (QVector<quint32>{108}));
    // The size of 8 is needed here: without it the array would end at the first zero byte.
    EXPECT_EQ(m_device.GetConfigEeprom(), QByteArray("\x01\x02\x03\x04\x05\0\0\0", 8));
    // The emulator rejected no copy, so the checksum sent along was accepted.
    EXPECT_EQ(m_device.GetRejectedCopyCount(), 0);
    EXPECT_EQ(m_device.GetRestartCount(), 1);
    EXPECT_EQ(m_programmer.GetLastError(), 0);
    // One second for each of the three busy reads, and one second besides.
    EXPECT_EQ(m_virtualMs, 1000 + 3 * 1000);
}

TEST_F(QuartzProgrammerTest, TransientChunkFailuresAreRetriedFourTimes)
{
    // 9000 divides by eight, so no padding is added and the EEPROM can be compared with the image
    // directly.
    const QByteArray firmware = ProgrammerPattern(9000);
    m_programmer.SetFirmwareData(firmware);
    // Four failures in a row are made good by the fifth attempt. With five, as below, the attempts
    // run out and the write ends with error 4.
    m_device.FailRequests(0xA0, 4);
    ASSERT_TRUE(m_programmer.WriteFirmwareToQuartzConfigEeprom());
    EXPECT_EQ(m_device.GetConfigEeprom(), firmware);

    m_device.FailRequests(0xA0, 5);
    EXPECT_FALSE(m_programmer.WriteFirmwareToQuartzConfigEeprom());
    EXPECT_EQ(m_programmer.GetLastError(), 4);
}

TEST_F(QuartzProgrammerTest, ARefusedCopyNoRamOrABusyInterfaceIsNoSuccess)
{
    m_programmer.SetFirmwareData(ProgrammerPattern(64));
    m_device.FailRequests(0xA2);
    EXPECT_FALSE(m_programmer.WriteFirmwareToQuartzConfigEeprom());
    EXPECT_EQ(m_programmer.GetLastError(), 7);
    // No restart may follow a failed copy, as the interface would then start without the new
    // firmware having been confirmed.
    EXPECT_EQ(m_device.GetRestartCount(), 0);

    m_device.SetCopyBusyReads(-1);
    EXPECT_FALSE(m_programmer.WriteFirmwareToQuartzConfigEeprom());
    EXPECT_EQ(m_programmer.GetLastError(), 8);
    EXPECT_EQ(m_device.GetRestartCount(), 0);

    // The interface is still set to stay busy, yet the code is 15 and not 8: an address of 0 means
    // no RAM, and that ends the write before a copy is started.
    m_device.SetRamAddress(0);
    EXPECT_FALSE(m_programmer.WriteFirmwareToQuartzConfigEeprom());
    EXPECT_EQ(m_programmer.GetLastError(), 15);
}

} // namespace
