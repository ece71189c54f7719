// The CC26xx ROM bootloader's packets and the programming run through it,
// against the emulated chip behind its USB relay and on a pseudo-terminal.
#include "Firmware/CC26xxBootloader.h"
#include "Firmware/TrellisProgrammer.h"
#include "Transports/SerialPort.h"
#include "Transports/TrellisDriver.h"
#include "emulators/CC26xxRomEmulator.h"
#include "emulators/TrellisEmulator.h"
#include "support/MessageCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The mask keeps bytes below 0x80, so no image byte looks like erased flash, which reads 0xFF.
QByteArray CC26xxImage(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + 5) & 0x7F);
    return bytes;
}

// Two digits make one byte, so "032020" stands for the three bytes 03 20 20.
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

class CC26xxProgress : public ZEventHandlerHost
{
public:
    void On(int percent)
    {
        values.push_back(percent);
        // The hook is called from within the programming run, after its value is recorded, so it
        // can unplug the device between two chunks.
        if (hook)
            hook(percent);
    }
    std::vector<int> values;
    std::function<void(int)> hook;
};

class CC26xxBootloaderTest : public ::testing::Test
{
protected:
    // The driver must have the device before it can reset the chip, and the chip must be in its
    // bootloader before AutoBaud. The requests are cleared last, so tests can count and index
    // their own from 0.
    CC26xxBootloaderTest() : m_chip(m_device)
    {
        m_driver.SetUsbDriver(&m_device);
        m_programmer.SetTrellisDriver(&m_driver);
        m_programmer.SetSleepFunction([this](int milliseconds) { m_virtualMs += milliseconds; });
        m_programmer.Progress.AddHandler(MakeDelegate(&m_progress, &CC26xxProgress::On));
        // This bootloader talks to the device directly, for the packet tests; the programming runs
        // go through m_programmer and the driver.
        m_bootloader.SetDriver(&m_device);
        // The chip sits in its bootloader with the baud rate found.
        m_driver.ResetModule(2);
        m_bootloader.AutoBaud();
        m_device.ClearRequests();
    }
    ~CC26xxBootloaderTest() override { m_driver.SetUsbDriver(nullptr); }

    // The packets relayed to the chip, in order.
    QVector<QByteArray> RelayedPackets() const
    {
        QVector<QByteArray> packets;
        // Request 0xFB also carries resets and other commands; outgoing ones with index 0x3200
        // hold packets for the chip.
        for (const EmulatedRequest& r : m_device.GetRequests(0xFB))
            if (!r.in && r.index == 0x3200)
                packets.append(r.data);
        return packets;
    }

    // The data packets' sizes of the last run.
    std::vector<int> DataPacketSizes() const
    {
        std::vector<int> sizes;
        // A packet is its size, its checksum, the command and then the contents, so byte 2 tells
        // data packets (0x24) from the rest. The sizes include those three leading bytes: 128
        // bytes of data count as 131.
        for (const QByteArray& packet : m_chip.GetPackets())
            if (uchar(packet[2]) == 0x24)
                sizes.push_back(packet.size());
        return sizes;
    }

    bool LogHas(const MessageCapture& log, const QString& line) const
    {
        // The whole line has to match; a part of it is not enough.
        return log.GetLines().contains(line);
    }

    TrellisEmulator m_device{4, 4};
    CC26xxRomEmulator m_chip;
    TrellisDriver m_driver{false};
    CC26xxBootloader m_bootloader;
    TrellisProgrammer m_programmer;
    CC26xxProgress m_progress;
    qint64 m_virtualMs = 0;
};

// ---- Packets ----------------------------------------------------------------------------------

TEST_F(CC26xxBootloaderTest, CommandsGoOutAsSizedChecksummedPacketsOnTheRelayRequest)
{
    // 252 bytes is the largest data packet: with the three leading bytes it is 255 long, the most
    // the size byte can say.
    const QByteArray data252(252, '\x01');
    struct
    {
        const char* name;
        // Each packet's second byte is the low byte of the sum from the command onwards. For the
        // download this is 0x21 + 0x10 + 0x02 = 0x33, and its size byte 0x0B counts all 11 bytes.
        std::function<bool()> send;
        QByteArray packet;
    } cases[] = {
        {"Ping", [&] { return m_bootloader.Ping(); }, Hex("032020")},
        {"Download", [&] { return m_bootloader.Download(0x1000, 0x20000); }, Hex("0b33210000100000020000")},
        {"BankErase", [&] { return m_bootloader.BankErase(); }, Hex("032c2c")},
        {"SendData252", [&] { return m_bootloader.SendData(data252.constData(), 252); },
         Hex("ff2024") + data252},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_device.ClearRequests();
        m_chip.FillFlash('\xFF');
        ASSERT_TRUE(c.send());
        const QVector<EmulatedRequest> requests = m_device.GetRequests();
        // Exactly one request: sending a command does not fetch its status, which takes a separate
        // GetStatus.
        ASSERT_EQ(requests.size(), 1);
        EXPECT_FALSE(requests[0].in);
        EXPECT_EQ(requests[0].request, 0xFB);
        EXPECT_EQ(requests[0].value, 0); // no answer wanted
        EXPECT_EQ(requests[0].index, 0x3200);
        EXPECT_EQ(requests[0].data.toHex(), c.packet.toHex());
    }
    // The 255-byte packet's checksum: 252 × 1 + 0x24 = 0x120.
    EXPECT_EQ(uchar(RelayedPackets().constLast()[1]), 0x20);
}

TEST_F(CC26xxBootloaderTest, DataPastTheLimitIsRefusedWithoutAnyRequest)
{
    // 253 bytes would make a packet of 256, which does not fit the size byte.
    const QByteArray data(253, '\x02');
    EXPECT_FALSE(m_bootloader.SendData(data.constData(), 253));
    EXPECT_TRUE(m_device.GetRequests().isEmpty());
}

TEST_F(CC26xxBootloaderTest, AnswersAreCheckedByTheirChecksumOnlyPastTwoBytes)
{
    QByteArray full(256, '\0');
    full[0] = char(0xFF);
    full[2] = 0x40;
    // Byte 2 has to be set before this sum is taken. The other summed bytes are zero, so the
    // checksum equals the status, 0x40.
    full[1] = char(CC26xxBootloader::Checksum(reinterpret_cast<const uchar*>(full.constData()) + 2, 254));
    struct
    {
        const char* name;
        QByteArray answer;
        // -1 stands for no usable answer. Two bytes hold a size and a checksum but no status, so
        // they give -1 as well.
        int status;
    } cases[] = {
        {"good", Hex("032424"), 0x24},
        {"bad checksum", Hex("032524"), -1},
        {"nothing", QByteArray(), -1},
        {"two bytes", Hex("0200"), -1},
        {"whole buffer", full, 0x40},
        {"longer than the buffer", full + Hex("00"), 0x40}, // the relay delivers at most 256
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_chip.ReplaceNextAnswer(c.answer);
        MessageCapture log;
        EXPECT_EQ(m_bootloader.GetStatus(), c.status);
        // The line gives the computed sum first and the received one second: 0x24 from the status
        // byte against 0x25 in the packet.
        if (c.answer == Hex("032524")) {
            EXPECT_TRUE(LogHas(log, "CC26xxBootloader::DoCmd: Checksum failed: 0024/0025"));
        }
    }
    // A status read asks for the answer (wValue 1) and reads it at wValue 0.
    const QVector<EmulatedRequest> requests = m_device.GetRequests(0xFB);
    ASSERT_GE(requests.size(), 2);
    EXPECT_EQ(requests[0].value, 1);
    EXPECT_TRUE(requests[1].in);
    EXPECT_EQ(requests[1].value, 0);
    EXPECT_EQ(requests[1].length, 256);
}

TEST_F(CC26xxBootloaderTest, MemoryReadTakesOnlyAnAnswerOfExactlyItsCount)
{
    m_chip.FillFlash('\x5A');
    uchar bytes[8] = {};
    ASSERT_TRUE(m_bootloader.MemoryRead(0x100, bytes, 8));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes), 8), QByteArray(8, '\x5A'));
    // After the command 0x2A come the four address bytes, a zero and the count 8. The checksum is
    // 0x2A + 0x01 + 0x08 = 0x33.
    EXPECT_EQ(RelayedPackets().constLast().toHex(), Hex("09332a0000010000"
                                                        "08")
                                                        .toHex());

    // The checksum is right, 3 × 0x5A = 0x10E with low byte 0x0E, so only the wrong count can make
    // the read fail.
    m_chip.ReplaceNextAnswer(Hex("050e5a5a5a")); // three bytes for eight
    EXPECT_FALSE(m_bootloader.MemoryRead(0x100, bytes, 8));
    EXPECT_FALSE(m_bootloader.MemoryRead(0x100, bytes, 253));
}

TEST_F(CC26xxBootloaderTest, WithoutADriverNothingIsSent)
{
    // No driver and no port are set; a command then returns false and a status read -1.
    CC26xxBootloader lonely;
    MessageCapture log;
    EXPECT_FALSE(lonely.Ping());
    EXPECT_EQ(lonely.GetStatus(), -1);
    EXPECT_TRUE(LogHas(log, "CC26xxBootloader::DoCmd: No driver specified"));
}

// ---- The programming run ------------------------------------------------------------------------

TEST_F(CC26xxBootloaderTest, AnImageGoesIn128ByteChunksIsReadBackAndTheChipRestarts)
{
    m_chip.FillFlash('\0'); // the bank erase must clear the old firmware
    m_programmer.SetFirmwareData(CC26xxImage(300));
    ASSERT_TRUE(m_programmer.WriteFirmwareToBleModuleViaBootloader(false));

    // 300 bytes split into 128 + 128 + 44, each with three bytes in front.
    EXPECT_EQ(DataPacketSizes(), (std::vector<int>{131, 131, 47}));
    EXPECT_EQ(m_chip.ReadFlash(0, 300), CC26xxImage(300));
    // The flash was filled with zeros, so 0xFF behind the image shows that the erase covered more
    // than the image's own bytes.
    EXPECT_EQ(m_chip.ReadFlash(300, 4), QByteArray(4, '\xFF'));
    EXPECT_TRUE(m_chip.IsRunningFirmware());
    // The percentages are rounded down: 128 of 300 is 42 and 256 of 300 is 85. Both zeros come
    // before the first chunk is done.
    EXPECT_EQ(m_progress.values, (std::vector<int>{0, 0, 42, 85, 100}));

    // Reset into the bootloader (mode 2), then the download of the image's size at 0.
    const QVector<EmulatedRequest> requests = m_device.GetRequests(0xFB);
    EXPECT_EQ(requests.first().index, 0x2100);
    EXPECT_EQ(requests.first().value, 2);
    EXPECT_EQ(requests.last().index, 0x1200);
    const QVector<QByteArray> packets = m_chip.GetPackets();
    EXPECT_EQ(packets[0].toHex(), Hex("032020").toHex());
    EXPECT_EQ(packets[1].toHex(), Hex("032c2c").toHex());
    // Without size and checksum, this is command 0x21, address 0 and the length 0x12C, which is
    // 300.
    EXPECT_EQ(packets[2].mid(2).toHex(), Hex("21000000000000012c").toHex());
    EXPECT_EQ(m_virtualMs, 500);
}

TEST_F(CC26xxBootloaderTest, ABlankChipResetsInMode1AndAFailedAutoBaudRecoversAfterAPlainRestart)
{
    // Only the first try fails, so the restart that follows can recover the run.
    m_chip.FailAutoBaud(1);
    m_programmer.SetFirmwareData(CC26xxImage(40));
    MessageCapture log;
    ASSERT_TRUE(m_programmer.WriteFirmwareToBleModuleViaBootloader(true));
    EXPECT_TRUE(LogHas(log, "Warning: could not auto-set baud rate after blank device reset"));
    EXPECT_EQ(m_device.GetRequests(0xFB).first().value, 1);
    EXPECT_EQ(m_chip.GetRestartCount(), 2); // the recovery, then the new firmware
    EXPECT_EQ(m_chip.ReadFlash(0, 40), CC26xxImage(40));
    // Twice the 500 ms of a run without the recovery.
    EXPECT_EQ(m_virtualMs, 1000);
}

TEST_F(CC26xxBootloaderTest, EachStepThatFailsEndsTheRunWithItsLine)
{
    struct
    {
        const char* name;
        std::function<void()> fault;
        QString line;
    } cases[] = {
        {"reset", [&] { m_device.FailRequests(0xFB, 1); }, "Failed to reset BLE module"},
        {"second auto-baud", [&] { m_chip.FailAutoBaud(2); }, "Failed to auto-set baud rate"},
        {"refused chunk", [&] { m_chip.RejectDataPacket(1); },
         "Status 0x44 after 128 bytes of data to addr 0x00000080"},
        {"flash differs", [&] { m_chip.SetStuckBit(262); }, "Verify failed near addr 0x000000fc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter keeps growing over the cases, so each one is measured by its difference.
        const int restartsBefore = m_chip.GetRestartCount();
        c.fault();
        m_programmer.SetFirmwareData(CC26xxImage(300));
        MessageCapture log;
        EXPECT_FALSE(m_programmer.WriteFirmwareToBleModuleViaBootloader(false));
        EXPECT_TRUE(LogHas(log, c.line)) << log.GetLines().join('|').toStdString();
        // The chip is never started on a failed run.
        EXPECT_TRUE(m_chip.IsInBootloader());
        EXPECT_EQ(m_chip.GetRestartCount() - restartsBefore,
                  c.line == "Failed to auto-set baud rate" ? 1 : 0);
        // The value 100 is kept for a completed run. back() needs at least one report, even from a
        // run that fails at its reset.
        EXPECT_NE(m_progress.values.back(), 100);
        m_progress.values.clear();
        // Each fault is switched off again, so the next case fails through its own fault alone; -1
        // stands for no packet and for an address far outside the image.
        m_chip.FailAutoBaud(0);
        m_chip.RejectDataPacket(-1);
        m_chip.SetStuckBit(quint32(-1));
    }
}

TEST_F(CC26xxBootloaderTest, AnUnplugMidTransferFailsAndLeavesTheChipInItsBootloaderForASecondRun)
{
    m_programmer.SetFirmwareData(CC26xxImage(600));
    // The first chunk of 600 bytes reports 128 × 100 / 600 = 21, so the device goes away with four
    // chunks still to send.
    m_progress.hook = [&](int percent) {
        if (percent > 0 && percent < 100)
            m_device.Unplug();
    };
    EXPECT_FALSE(m_programmer.WriteFirmwareToBleModuleViaBootloader(false));
    EXPECT_TRUE(m_chip.IsInBootloader());

    // The hook is removed before the device returns, or the second run would be cut off as well.
    m_progress.hook = nullptr;
    m_device.Replug();
    ASSERT_TRUE(m_programmer.WriteFirmwareToBleModuleViaBootloader(false));
    EXPECT_EQ(m_chip.ReadFlash(0, 600), CC26xxImage(600));
    EXPECT_TRUE(m_chip.IsRunningFirmware());
}

// ---- The chip's own UART on a pseudo-terminal -----------------------------------------------------

TEST_F(CC26xxBootloaderTest, TheSameRunPassesOverTheChipsSerialLine)
{
    const QString path = m_chip.OpenTerminal();
    ASSERT_FALSE(path.isEmpty());
    SerialPort port;
    ASSERT_TRUE(port.OpenPort(path));
    ASSERT_TRUE(port.SetParams(115200, 0, 8, 1));
    // From here on the programmer's packets take the serial line and not the USB relay, which the
    // empty relay list below confirms.
    m_programmer.SetBootloaderPort(&port, 300);

    m_chip.FailAutoBaud(1); // recovered by a restart of the blank chip
    m_programmer.SetFirmwareData(CC26xxImage(300));
    MessageCapture log;
    ASSERT_TRUE(m_programmer.WriteFirmwareToBleModuleViaBootloader(true));
    EXPECT_TRUE(LogHas(log, "Warning: could not auto-set baud rate after blank device reset"));
    EXPECT_EQ(DataPacketSizes(), (std::vector<int>{131, 131, 47}));
    EXPECT_EQ(m_chip.ReadFlash(0, 300), CC26xxImage(300));
    EXPECT_TRUE(m_chip.IsRunningFirmware());
    // No packet went through the USB relay.
    EXPECT_TRUE(RelayedPackets().isEmpty());

    // The single commands on the line, answers acknowledged.
    m_driver.ResetModule(2);
    // The run above left the chip running its firmware, so it had to be reset into its bootloader,
    // and the baud rate has to be found again before the first command.
    CC26xxBootloader direct;
    direct.SetSerialPort(&port, 300);
    ASSERT_TRUE(direct.AutoBaud());
    EXPECT_TRUE(direct.Ping());
    EXPECT_EQ(direct.GetStatus(), 0x40);
    uchar bytes[4] = {};
    // Reads back the start of the image programmed above, 05 12 1F 2C, so this also shows that the
    // reset kept the flash contents.
    ASSERT_TRUE(direct.MemoryRead(0, bytes, 4));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes), 4), CC26xxImage(4));
}

} // namespace
