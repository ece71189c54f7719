// The PIC writer of SPI sensors against an emulated sensor on a Trellis
// interface's channel, on virtual time.
#include "Firmware/SpiSensorWriter.h"
#include "Firmware/TrellisProgrammer.h"
#include "Transports/TrellisDriver.h"
#include "emulators/SpiPicSensorEmulator.h"
#include "emulators/TrellisEmulator.h"
#include "support/MessageCapture.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Runs TrellisProgrammer's SPI PIC write against an emulated sensor and checks the sensor's
// memory, the writes it saw, the log and the error code. PicWords makes an image as words,
// PicImage turns it into the bytes the programmer takes, and the fixture loads the sensor with
// older words to be replaced. Programmer, driver and emulated interface are chained by pointers,
// so a test can put a fault at the sensor or at the interface. The sleep function only adds to a
// counter, which lets tests check pauses without waiting.
constexpr int kChannel = 2;
constexpr int kStart = 0x100;

// An image of wordCount words: a boot loader below kStart the sensor holds
// already, the header markers and version 7 at kStart, then a pattern.
QVector<quint16> PicWords(int wordCount)
{
    // wordCount must be at least kStart + 7 (263), because the markers and the version are stored
    // by index without growing the vector.
    QVector<quint16> words(wordCount);
    // The 14-bit mask keeps each pattern word below 0xFFFF, so the pattern can't be mistaken for
    // padding. Word 5, for example, is 5 * 37 + 11 = 196 = 0x00C4.
    for (int i = 0; i < wordCount; ++i)
        words[i] = quint16((i * 37 + 11) & 0x3FFF);
    words[kStart + 2] = 0x0123;
    words[kStart + 3] = 0x0ABC;
    words[kStart + 6] = 7;
    return words;
}

// Stores each word low byte first on any host, so 0x0123 becomes the bytes 23 01.
QByteArray PicImage(const QVector<quint16>& words)
{
    QByteArray bytes(words.size() * 2, '\0');
    for (int i = 0; i < words.size(); ++i)
        qToLittleEndian<quint16>(words[i], bytes.data() + 2 * i);
    return bytes;
}

class SpiSensorWriterTest : public ::testing::Test
{
protected:
    SpiSensorWriterTest() : m_sensor(m_device, kChannel, kStart)
    {
        m_driver.SetUsbDriver(&m_device);
        m_programmer.SetTrellisDriver(&m_driver);
        m_programmer.SetSleepFunction([this](int ms) { m_virtualMs += ms; });
        // The sensor's boot loader and its old firmware of the same version.
        const QVector<quint16> old = PicWords(kStart + 64);
        m_sensor.SetWords(0, old.mid(0, kStart));
        QVector<quint16> oldMain = old.mid(kStart);
        // The pattern word here would be 0x267D. The changed value makes the old firmware differ
        // from the new image even inside the first 64 words, so a write that did nothing would be
        // noticed.
        oldMain[10] = 0x1111;
        m_sensor.SetWords(kStart, oldMain);
    }
    ~SpiSensorWriterTest() override { m_driver.SetUsbDriver(nullptr); }

    bool BootRequested() const { return m_sensor.GetCommands().contains(QByteArray(1, char(0xF3))); }

    // Must stay above m_sensor, which is constructed with a reference to it; members are
    // initialized in the order of declaration.
    TrellisEmulator m_device{4, 4};
    SpiPicSensorEmulator m_sensor;
    TrellisDriver m_driver{false};
    TrellisProgrammer m_programmer;
    qint64 m_virtualMs = 0;
};

TEST_F(SpiSensorWriterTest, AnImageIsWrittenPaddedToEightWordsVerifiedAndTheSensorRebooted)
{
    // 1003 - 256 leaves 747 words to write, which is 93 groups of eight and 3 more, so 5 words of
    // padding are needed to reach 1008.
    const QVector<quint16> words = PicWords(1003);
    m_programmer.SetFirmwareData(PicImage(words));
    MessageCapture log;
    ASSERT_TRUE(m_programmer.WriteFirmwareToSpiPicDevice(kChannel));
    EXPECT_EQ(m_programmer.GetLastError(), 0);
    EXPECT_TRUE(BootRequested());
    // The one pause expected here belongs to the switch to boot mode; the next test starts in that
    // mode and sees 0 ms.
    EXPECT_EQ(m_virtualMs, 500);
    EXPECT_EQ(m_sensor.GetWords(kStart, 1003 - kStart), words.mid(kStart));
    EXPECT_EQ(m_sensor.GetRebootCount(), 1);
    EXPECT_EQ(m_sensor.GetMode(), 'F');

    const auto writes = m_sensor.GetWrites();
    ASSERT_FALSE(writes.isEmpty());
    EXPECT_EQ(writes.first().first, kStart);
    EXPECT_EQ(writes.first().second.size(), 128);
    // The padding arrives as a write of its own, starting right behind the last image word.
    EXPECT_EQ(writes.last().first, 1003);
    EXPECT_EQ(writes.last().second, QVector<quint16>(5, 0xFFFF));
    EXPECT_TRUE(log.GetLines().contains("Sensor version 2.7(F)"));
    EXPECT_TRUE(log.GetLines().contains("Successfully wrote firmware to SPI sensor"));
    EXPECT_TRUE(log.GetLines().filter("Warning: Bootloader differs").isEmpty());
}

TEST_F(SpiSensorWriterTest, ASensorAlreadyInBootModeIsNotAskedAgainAndAWholeRowNeedsNoPadding)
{
    m_sensor.SetMode('B');
    // 256 words from kStart make two full writes of 128, which is why exactly two writes are
    // expected below.
    m_programmer.SetFirmwareData(PicImage(PicWords(kStart + 256)));
    ASSERT_TRUE(m_programmer.WriteFirmwareToSpiPicDevice(kChannel));
    EXPECT_FALSE(BootRequested());
    EXPECT_EQ(m_virtualMs, 0);
    EXPECT_EQ(m_sensor.GetWrites().size(), 2);
}

TEST_F(SpiSensorWriterTest, AnImageTheSensorCannotTakeIsRefusedWithItsErrorCode)
{
    QVector<quint16> otherVersion = PicWords(600);
    otherVersion[kStart + 6] = 8;
    QVector<quint16> noMarker = PicWords(600);
    noMarker[kStart + 3] = 0x0ABD;
    // Each row pairs an image with a fault set on the sensor just before the write, and gives the
    // expected error code and log line. The kStart + 7 image has valid markers and version 7 but
    // ends right after the version word, and is still refused.
    struct
    {
        const char* name;
        QByteArray image;
        std::function<void(SpiPicSensorEmulator&)> fault;
        int error;
        QString line;
    } cases[] = {
        {"version", PicImage(otherVersion), [](SpiPicSensorEmulator&) {}, 6,
         "Failed because file version 8 does not match sensor version 7"},
        {"marker", PicImage(noMarker), [](SpiPicSensorEmulator&) {}, 6, "Failed to validate new firmware"},
        {"start past the image", PicImage(PicWords(kStart + 7)), [](SpiPicSensorEmulator&) {}, 6,
         "Failed to validate new firmware"},
        {"no boot mode", PicImage(PicWords(600)),
         [](SpiPicSensorEmulator& sensor) { sensor.RefuseBootMode(); }, 16, "Failed to go into boot mode"},
        {"not blank", PicImage(PicWords(600)),
         [](SpiPicSensorEmulator& sensor) { sensor.SetUnerasableWord(kStart + 10); }, 5,
         "Blank check failed at addr 0x10a"},
        {"request fails", PicImage(PicWords(600)),
         [this](SpiPicSensorEmulator&) { m_device.FailRequests(0xC6, 1); }, 16,
         "Failed to request sensor version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sensor for each row keeps a fault such as the refused boot mode from reaching the
        // next one.
        SpiPicSensorEmulator sensor(m_device, kChannel, kStart);
        const QVector<quint16> old = PicWords(kStart + 64);
        sensor.SetWords(0, old);
        c.fault(sensor);
        TrellisProgrammer programmer;
        programmer.SetTrellisDriver(&m_driver);
        programmer.SetSleepFunction([](int) {});
        programmer.SetFirmwareData(c.image);
        MessageCapture log;
        EXPECT_FALSE(programmer.WriteFirmwareToSpiPicDevice(kChannel));
        EXPECT_EQ(programmer.GetLastError(), c.error);
        EXPECT_TRUE(log.GetLines().contains(c.line)) << log.GetLines().join('|').toStdString();
        EXPECT_EQ(sensor.GetRebootCount(), 0);
    }
    // Without a driver the result is 16, the same code as for a sensor that can't be asked or
    // won't enter boot mode.
    TrellisProgrammer lonely;
    EXPECT_FALSE(lonely.WriteFirmwareToSpiPicDevice(kChannel));
    EXPECT_EQ(lonely.GetLastError(), 16);
}

TEST_F(SpiSensorWriterTest, ADifferingBootLoaderIsOnlyAWarning)
{
    // Word 5 lies below kStart. The warning gives the sensor's value first and the image's second,
    // here 0055:00c4, and the write still succeeds.
    m_sensor.SetWords(5, {0x0055});
    m_programmer.SetFirmwareData(PicImage(PicWords(600)));
    MessageCapture log;
    ASSERT_TRUE(m_programmer.WriteFirmwareToSpiPicDevice(kChannel));
    EXPECT_TRUE(
        log.GetLines().contains(QStringLiteral("Warning: Bootloader differs at flash addr 0x5 (0055:%1)")
                                    .arg((5 * 37 + 11) & 0x3FFF, 4, 16, QLatin1Char('0'))));
}

TEST_F(SpiSensorWriterTest, AnUnplugMidTransferFailsAndTheSensorInBootModeTakesASecondRun)
{
    m_programmer.SetFirmwareData(PicImage(PicWords(1003)));
    int transfers = 0;
    // Unplugged in the pause after the sensor was sent to its boot loader.
    m_programmer.SetSleepFunction([&](int) {
        ++transfers;
        m_device.Unplug();
    });
    EXPECT_FALSE(m_programmer.WriteFirmwareToSpiPicDevice(kChannel));
    // Counts pauses: a single one shows that the run gave up after the unplug without waiting
    // again.
    EXPECT_EQ(transfers, 1);
    EXPECT_EQ(m_sensor.GetMode(), 'B');

    m_device.Replug();
    // The unplugging sleep function is still installed. This run passes because a sensor already
    // in mode 'B' needs no request and so no pause.
    ASSERT_TRUE(m_programmer.WriteFirmwareToSpiPicDevice(kChannel));
    EXPECT_EQ(m_sensor.GetWords(kStart, 1003 - kStart), PicWords(1003).mid(kStart));
}

} // namespace
