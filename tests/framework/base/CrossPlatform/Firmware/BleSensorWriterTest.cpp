// The writers that go through a wireless sensor's driver, with the real
// NorvaBLEDriver over an emulated sensor, on virtual time.
#include "Firmware/BleSensorWriter.h"
#include "Firmware/TrellisProgrammer.h"
#include "Transports/NorvaBLEBurstTransfer.h"
#include "Transports/NorvaBLEDriver.h"
#include "emulators/BleSensorFlashEmulator.h"
#include "emulators/WirelessSensorEmulator.h"
#include "support/MessageCapture.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Masking with 0x7F keeps 0xFF out of the pattern, so image bytes differ from the blank flash and
// padding that the tests look for. The i / 253 term breaks the 128-byte period of i * 7: with seed
// 1, byte 0 is 1 but byte 1024 is 5, so two full bursts written in the wrong order show up.
QByteArray SensorPattern(int size, int seed = 1)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed + i / 253) & 0x7F);
    return bytes;
}

// The connection information of a link with extended packets of this size.
QByteArray LinkInfo(int maxPacket)
{
    QByteArray info(10, '\0');
    info[0] = 1;
    // The size goes into a single byte, so it must stay below 256.
    info[4] = char(maxPacket);
    info[5] = char(maxPacket);
    info[6] = 24;
    return info;
}

class WriterProgress : public ZEventHandlerHost
{
public:
    void On(int percent)
    {
        values.push_back(percent);
        // The value is stored before the hook runs, so a hook that cuts the link still leaves its
        // own percentage in the list. An empty std::function throws when called, hence the test.
        if (hook)
            hook(percent);
    }
    std::vector<int> values;
    std::function<void(int)> hook;
};

class BleSensorWriterTest : public ::testing::Test
{
protected:
    // m_flash is built on m_sensor, so m_sensor has to stay declared before it. Connect runs in
    // the body, when the driver, programmer and progress members exist too.
    BleSensorWriterTest() : m_flash(m_sensor) { Connect(100); }
    // The driver is given a null sensor here in the body, while the driver and the emulator are
    // both still alive.
    ~BleSensorWriterTest() override { m_driver.SetBLEDriver(nullptr); }

    // Sets up the link and wires the programmer to it. A test may call it again to change the
    // packet size; 0 makes the reply to 39 empty. The reply is set before the driver gets the
    // sensor, so the driver finds the new size from the moment it is attached.
    void Connect(int maxPacket)
    {
        m_sensor.SetReply(
            39, WirelessSensorEmulator::Reply{0, maxPacket > 0 ? LinkInfo(maxPacket) : QByteArray()});
        m_driver.SetBLEDriver(&m_sensor);
        m_programmer.SetBleDriver(&m_driver);
        // Sleeping only adds to m_virtualMs, so waits cost no real time and a test can check their
        // sum.
        m_programmer.SetSleepFunction([this](int ms) { m_virtualMs += ms; });
        m_programmer.Progress.AddHandler(MakeDelegate(&m_progress, &WriterProgress::On));
    }

    WirelessSensorEmulator m_sensor;
    BleSensorFlashEmulator m_flash;
    // The callback hands out no sensor; the emulated one comes in through SetBLEDriver.
    NorvaBLEDriver m_driver{[](const QString&) { return nullptr; }};
    TrellisProgrammer m_programmer;
    WriterProgress m_progress;
    qint64 m_virtualMs = 0;
};

// ---- Bursts ---------------------------------------------------------------------------------------------

TEST(NorvaBLEBurstTransferTest, PacketSizesAndTheChecksumFollowTheLink)
{
    // Above 20 bytes the payload is the packet size less 2, capped at 128: 21 gives 19, 130 just
    // reaches the cap and 140 stays on it. A packet of 20 carries 16, not 18.
    const std::pair<int, int> sizes[] = {{20, 16}, {21, 19}, {100, 98}, {130, 128}, {140, 128}};
    for (const auto& size : sizes)
        EXPECT_EQ(NorvaBLEBurstTransfer::PacketPayload(size.first), size.second) << size.first;
    // The checksum is the inverted 16-bit sum: 1 + 2 + 3 = 6, and ~6 is 0xFFF9.
    const quint8 bytes[] = {1, 2, 3};
    EXPECT_EQ(NorvaBLEBurstTransfer::Checksum(bytes, 3), 0xFFF9);
}

TEST_F(BleSensorWriterTest, TheLargestBurstFollowsTheLinksPackets)
{
    EXPECT_EQ(m_driver.GetMaxTransferSize(), 1024);
    Connect(40);
    EXPECT_EQ(m_driver.GetMaxTransferSize(), 512);
    Connect(0); // no extended packets
    EXPECT_EQ(m_driver.GetMaxTransferSize(), 256);
}

TEST_F(BleSensorWriterTest, ABurstLosingAPacketSendsOnlyThatOneAgain)
{
    const QByteArray data = SensorPattern(300);
    // On the 100-byte link 300 bytes split into 98 + 98 + 98 + 6, so packets 0 to 3 fill the mask
    // 0xF. Counting from 0, the lost packet 2 is bit 2, which is the 0x4 in the expected line.
    m_flash.DropBurstPacket(2);
    MessageCapture log;
    ASSERT_TRUE(m_driver.DoBurstWriteTransfer(reinterpret_cast<const quint8*>(data.constData()), 300));
    EXPECT_TRUE(log.GetLines().contains(
        "Not all burst packets made it to the device.  Retrying: 0x00000004/0000000f"));
    // 4 packets of 98 bytes, then packet 2 again.
    int packets = 0;
    // Other messages travel over the same link, so only those starting with 0x0A are counted as
    // burst packets.
    for (const WirelessSensorEmulator::Sent& sent : m_sensor.GetSent())
        packets += sent.bytes.startsWith('\x0A') ? 1 : 0;
    EXPECT_EQ(packets, 5);

    // The burst just sent carried the pattern and this array starts as zeros, so reading back 0xFF
    // can come from neither; it has to be the blank flash loaded by XferBurstRam.
    QByteArray back(300, '\0');
    ASSERT_TRUE(m_driver.XferBurstRam(true, 1, 0, 300)); // the module flash is blank
    ASSERT_TRUE(m_driver.DoBurstReadTransfer(reinterpret_cast<quint8*>(back.data()), 300));
    EXPECT_EQ(back, QByteArray(300, '\xFF'));
    // Both ends of the range are refused: an empty burst, and 1025 bytes, one more than this
    // link's 1024.
    EXPECT_FALSE(m_driver.DoBurstWriteTransfer(reinterpret_cast<const quint8*>(data.constData()), 0));
    const QByteArray tooLong(1025, 'x');
    EXPECT_FALSE(m_driver.DoBurstWriteTransfer(reinterpret_cast<const quint8*>(tooLong.constData()), 1025));
}

// ---- The sensor's module
// ------------------------------------------------------------------------------------

TEST_F(BleSensorWriterTest, AModuleImageIsPaddedHeadedErasedAndWrittenInBursts)
{
    m_programmer.SetFirmwareData(SensorPattern(10));
    ASSERT_TRUE(m_programmer.WriteFirmwareToBleModule());
    // 16 bytes of header and the 10-byte image padded to 12 make 28. The header holds the magic at
    // 0, the padded length at 8 and the checksum at 12, all little-endian.
    const QByteArray written = m_flash.ReadModuleFlash(0, 28);
    EXPECT_EQ(qFromLittleEndian<quint32>(written.constData()), BleSensorWriter::kModuleMagic);
    EXPECT_EQ(qFromLittleEndian<quint32>(written.constData() + 8), 12u);
    EXPECT_EQ(written.mid(16, 10), SensorPattern(10));
    const QByteArray padded = SensorPattern(10) + QByteArray(2, '\xFF');
    // The checksum adds the padded image as three 32-bit words, wrapping on overflow, and is
    // stored inverted. The 0xFF padding is part of the sum, so summing the bare 10 bytes would not
    // match.
    quint32 sum = 0;
    for (int at = 0; at < 12; at += 4)
        sum += qFromLittleEndian<quint32>(padded.constData() + at);
    EXPECT_EQ(qFromLittleEndian<quint32>(written.constData() + 12), ~sum);
    ASSERT_EQ(m_flash.GetErases().size(), 1);
    // The 28 bytes written cost one whole 4096-byte erase.
    EXPECT_EQ(m_flash.GetErases()[0].count, 4096);
    EXPECT_EQ(m_flash.GetRestartCount(), 1);
    EXPECT_EQ(m_progress.values.back(), 100);
    EXPECT_EQ(m_virtualMs, 10000);
}

TEST_F(BleSensorWriterTest, TheBurstsAreTheLinksLargestAndTheRest)
{
    // Taking off the 16 header bytes makes the flash content exactly 2500 bytes, which splits into
    // 1024 + 1024 + 452. 2484 is a multiple of 4, so no padding is added to the last burst.
    m_programmer.SetFirmwareData(SensorPattern(2500 - 16));
    ASSERT_TRUE(m_programmer.WriteFirmwareToBleModule());
    EXPECT_EQ(m_flash.GetBurstWriteSizes(), (QVector<int>{1024, 1024, 452}));
    QVector<quint32> addresses;
    for (const BleSensorFlashEmulator::Transfer& t : m_flash.GetTransfers())
        addresses.append(t.address);
    EXPECT_EQ(addresses, (QVector<quint32>{0, 1024, 2048}));
    EXPECT_EQ(m_flash.ReadModuleFlash(16, 2484), SensorPattern(2484));
}

TEST_F(BleSensorWriterTest, AModuleWriteFailsWithItsCodeAndASecondRunCompletes)
{
    // Each refusal has its own code: 2 for a programmer without a driver, 3 for an empty image,
    // and 7 below for a failed erase.
    TrellisProgrammer lonely;
    EXPECT_FALSE(lonely.WriteFirmwareToBleModule());
    EXPECT_EQ(lonely.GetLastError(), 2);
    m_programmer.SetFirmwareData(QByteArray());
    EXPECT_FALSE(m_programmer.WriteFirmwareToBleModule());
    EXPECT_EQ(m_programmer.GetLastError(), 3);

    m_programmer.SetFirmwareData(SensorPattern(3000));
    // One erase fails; the next run gets past erasing and on to its bursts without the fault being
    // reset here.
    m_flash.FailErases(1);
    MessageCapture log;
    EXPECT_FALSE(m_programmer.WriteFirmwareToBleModule());
    EXPECT_EQ(m_programmer.GetLastError(), 7);
    EXPECT_TRUE(log.GetLines().contains("WriteFirmwareToBleModule: Erase failed at addr 0x00000000"));

    // The link goes away during the bursts.
    m_progress.hook = [this](int percent) {
        // The window skips the first and last reports, so the link drops with bursts still to
        // send.
        if (percent > 10 && percent < 90)
            m_sensor.SetSendFails(true);
    };
    EXPECT_FALSE(m_programmer.WriteFirmwareToBleModule());
    EXPECT_FALSE(log.GetLines().filter("Failed to send burst of").isEmpty());

    // The hook has to go before the link is restored, or it would cut the link again during the
    // next run.
    m_progress.hook = nullptr;
    m_sensor.SetSendFails(false);
    ASSERT_TRUE(m_programmer.WriteFirmwareToBleModule());
    EXPECT_EQ(m_flash.ReadModuleFlash(16, 3000), SensorPattern(3000));

    // A burst is first sent and then copied to flash. Here the sending works and the first copy
    // fails, so the message names the full 1024 bytes and address 0.
    m_flash.FailFlashCopies(1);
    EXPECT_FALSE(m_programmer.WriteFirmwareToBleModule());
    EXPECT_FALSE(
        log.GetLines().filter("Failed to copy burst of 1024 bytes of data to flash addr 0x000000").isEmpty());
}

// ---- Fan cart
// ------------------------------------------------------------------------------------------------

TEST_F(BleSensorWriterTest, AFanCartImageIsWrittenAbove0xF200Only)
{
    // One byte short of the 4096 needed. The size is checked before the cart is switched to
    // program mode, so a refused image leaves the cart as it was.
    m_programmer.SetFirmwareData(SensorPattern(4095));
    EXPECT_FALSE(m_programmer.WriteFirmwareToFanCart());
    EXPECT_EQ(m_programmer.GetLastError(), 3);
    EXPECT_FALSE(m_flash.IsCartInProgramMode());

    const QByteArray image = SensorPattern(4096, 9);
    m_programmer.SetFirmwareData(image);
    // 0xF300 lies inside the written range, at image offset 0x300, so the verify reaches it. The
    // fault lasts for one pass, and the second pass gets through.
    m_flash.SetCartStuckByte(0xF300, 1); // the first pass fails its verify
    MessageCapture log;
    ASSERT_TRUE(m_programmer.WriteFirmwareToFanCart());
    EXPECT_TRUE(log.GetLines().contains("Accessory found: ID=7, bootloader version=1.2"));
    EXPECT_TRUE(log.GetLines().contains("WriteFirmwareToFanCart: Updating firmware - Pass 2"));
    EXPECT_TRUE(
        log.GetLines().contains("WriteFirmwareToFanCart: Failed due to validation failure at addr 0xf300"));
    // The image maps to 0xF000 onwards, so its first 0x200 bytes are left out and offset 0x200
    // lands at 0xF200, leaving 0xE00 bytes.
    EXPECT_EQ(m_flash.ReadCartFlash(0xF200, 0xE00), image.mid(0x200));
    EXPECT_EQ(m_flash.ReadCartFlash(0xF000, 0x200), QByteArray(0x200, '\0')); // never touched
    for (const quint32 address : m_flash.GetCartWrites())
        ASSERT_GE(address, 0xF200u);
    EXPECT_TRUE(m_flash.IsCartRunning());
}

// ---- Winsen probe
// ------------------------------------------------------------------------------------------

TEST_F(BleSensorWriterTest, AWinsenImageGoesAsAHeaderBlockAndPaddedKilobyteBlocks)
{
    // 1500 bytes fill one block of 1024 and 476 bytes of a second, which is padded with 548 bytes
    // of 0xFF. With the header as block 0 this gives blocks 0, 1 and 2.
    const QByteArray image = SensorPattern(1500);
    m_programmer.SetFirmwareData(image);
    ASSERT_TRUE(m_programmer.WriteFirmwareToWinsenProbe());
    EXPECT_EQ(m_flash.GetBlockAttempts(), (QVector<int>{0, 1, 2}));
    // The name and its zero take 14 bytes, the size and its zero 5, so the length 19 is passed to
    // keep the embedded zeros. The literal is split because "\01500" in one piece would be read as
    // the octal escape \015.
    EXPECT_TRUE(m_flash.GetHeaderBlock().startsWith(QByteArray("WinsenCO2.bin\0"
                                                               "1500\0",
                                                               19)));
    EXPECT_EQ(m_flash.GetReceivedFile(), image + QByteArray(548, '\xFF'));
}

TEST_F(BleSensorWriterTest, ANakIsReadAgainAtOnceUntilTwentyReadsThenTheBlockGoesAgain)
{
    m_programmer.SetFirmwareData(SensorPattern(1500));
    // Block 1 is refused on its first attempt. The Nak is read 20 times before the block goes out
    // again, hence the second 1 in the attempts; the received file must still hold that block only
    // once.
    m_flash.NakFirstAttempt(1);
    MessageCapture log;
    ASSERT_TRUE(m_programmer.WriteFirmwareToWinsenProbe());
    EXPECT_EQ(m_flash.GetBlockAttempts(), (QVector<int>{0, 1, 1, 2}));
    EXPECT_EQ(log.GetLines().filter("ymodem response 0x15 (Nak)").size(), 20);
    EXPECT_EQ(m_flash.GetReceivedFile().left(1500), SensorPattern(1500));
}

TEST_F(BleSensorWriterTest, AReceiverAnsweringGarbageFailsTheTransfer)
{
    m_programmer.SetFirmwareData(SensorPattern(100));
    m_flash.AnswerGarbage(true);
    MessageCapture log;
    EXPECT_FALSE(m_programmer.WriteFirmwareToWinsenProbe());
    EXPECT_TRUE(log.GetLines().contains("Failed to detect bootloader"));
}

// ---- AS7262
// --------------------------------------------------------------------------------------------------

TEST_F(BleSensorWriterTest, AnAS7262ImageIsWrittenTopDownSkippingBlankPages)
{
    // This image is both shorter than 0x80000 and without the leading "ams".
    m_programmer.SetFirmwareData(SensorPattern(0x1000));
    EXPECT_FALSE(m_programmer.WriteFirmwareToAS7262());
    EXPECT_EQ(m_programmer.GetLastError(), 3);

    QByteArray image = SensorPattern(0x80000, 5);
    image.replace(0, 3, "ams");
    image.replace(0x7F000, 0x1000, QByteArray(0x1000, '\xFF'));
    m_programmer.SetFirmwareData(image);
    ASSERT_TRUE(m_programmer.WriteFirmwareToAS7262());
    EXPECT_EQ(m_flash.ReadChipFlash(0, 0x80000), image);
    EXPECT_FALSE(m_flash.IsChipHeldOff());
    // 0x80000 bytes are 128 pages of 0x1000, so the blank top page counts among the erases
    // although no data is written to it.
    EXPECT_EQ(m_flash.GetErases().size(), 128);
    quint32 previous = 0x80000;
    for (const BleSensorFlashEmulator::Transfer& t : m_flash.GetTransfers()) {
        // The transfer list also holds reads, which would break the check for falling addresses.
        if (t.read)
            continue;
        EXPECT_LT(t.address, 0x7F000u);
        // Strictly falling addresses put the start of the image, with its "ams" marker, last, so a
        // run that is cut short does not leave the marker in front of an incomplete image.
        EXPECT_LT(t.address, previous);
        previous = t.address;
    }
    EXPECT_TRUE(m_programmer.DoesAS7262HaveFirmware());

    // Replacing the three marker bytes at address 0 is enough for the firmware to count as absent.
    m_flash.WriteChipFlash(0, "xyz");
    MessageCapture log;
    EXPECT_FALSE(m_programmer.DoesAS7262HaveFirmware());
    EXPECT_TRUE(log.GetLines().contains("DoesAS7262HaveFirmware: Firmware not detected in flash"));
}

// ---- A link lost mid-transfer ----------------------------------------------------------------

TEST_F(BleSensorWriterTest, ALinkLostMidTransferFailsEachWriterAndASecondRunCompletes)
{
    QByteArray chipImage = SensorPattern(0x80000, 3);
    chipImage.replace(0, 3, "ams");
    const struct
    {
        const char* name;
        QByteArray image;
        bool (TrellisProgrammer::*write)();
        // How many sends get through before the link drops. The count has to end after the loader
        // is entered and before the image is complete, or leftInLoader would not hold; changes to
        // a writer's traffic may call for a new value.
        int writesBeforeLoss;
        std::function<bool(BleSensorFlashEmulator&)> leftInLoader;
        std::function<bool(BleSensorFlashEmulator&, const QByteArray&)> written;
    } cases[] = {
        {"fan cart", SensorPattern(4096, 4), &TrellisProgrammer::WriteFirmwareToFanCart, 100,
         [](BleSensorFlashEmulator& f) { return f.IsCartInProgramMode() && !f.IsCartRunning(); },
         [](BleSensorFlashEmulator& f, const QByteArray& image) {
             return f.ReadCartFlash(0xF200, 0xE00) == image.mid(0x200) && f.IsCartRunning();
         }},
        {"Winsen probe", SensorPattern(1500, 6), &TrellisProgrammer::WriteFirmwareToWinsenProbe, 150,
         // The probe's receiver has not had the whole file.
         [](BleSensorFlashEmulator& f) { return f.GetReceivedFile().size() < 2048; },
         [](BleSensorFlashEmulator& f, const QByteArray& image) {
             return f.GetReceivedFile() == image + QByteArray(548, '\xFF');
         }},
        {"AS7262", chipImage, &TrellisProgrammer::WriteFirmwareToAS7262, 300,
         [](BleSensorFlashEmulator& f) { return f.IsChipHeldOff(); },
         [](BleSensorFlashEmulator& f, const QByteArray& image) {
             return f.ReadChipFlash(0, 0x80000) == image && !f.IsChipHeldOff();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_programmer.SetFirmwareData(c.image);
        m_sensor.FailSendsAfter(c.writesBeforeLoss);
        EXPECT_FALSE((m_programmer.*c.write)());
        EXPECT_TRUE(c.leftInLoader(m_flash)) << "left in its loader";

        // The link is back: the same writer starts over and completes.
        m_sensor.SetSendFails(false);
        // Only the sensor is attached again; the programmer keeps its driver, sleep function and
        // progress handler from Connect.
        m_driver.SetBLEDriver(&m_sensor);
        ASSERT_TRUE((m_programmer.*c.write)());
        EXPECT_TRUE(c.written(m_flash, c.image));
    }
}

} // namespace
