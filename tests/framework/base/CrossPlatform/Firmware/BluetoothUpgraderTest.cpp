// The Bluetooth module's upgrade: the BCSP framing on its own, then whole
// upgrades against the emulated iWRAP module on virtual time.
#include "Firmware/BluetoothUpgrader.h"
#include "Firmware/BcspCodec.h"
#include "Firmware/DfuFileSuffix.h"
#include "Transports/TrellisDriver.h"
#include "emulators/BluetoothModuleEmulator.h"
#include "emulators/TrellisEmulator.h"
#include "support/MessageCapture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Because 31 is odd, 256 bytes in a row take each value once. 0xC0 first appears at index 39 and
// 0xDB at 172, so a payload needs at least 173 bytes to put both special framing bytes through the
// escaping.
QByteArray ModulePayload(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 31 + 7); // holds 0xC0 and 0xDB
    return bytes;
}

// The sequence 3 and acknowledge 5 are fixed, and the tests look for them in the encoded header
// and after decoding. The payload is copied straight into the packet, so it must not exceed
// BcspPacket::kMaxPayload.
BcspPacket MakeBcspPacket(const QByteArray& payload, int channel, bool reliable, bool crc)
{
    BcspPacket packet;
    std::memcpy(packet.payload, payload.constData(), size_t(payload.size()));
    packet.length = int(payload.size());
    packet.channel = channel;
    packet.reliable = reliable;
    packet.crcPresent = crc;
    packet.sequence = 3;
    packet.acknowledge = 5;
    return packet;
}

// Every packet the bytes complete.
std::vector<BcspPacket> Receive(const QByteArray& bytes)
{
    std::vector<BcspPacket> packets;
    // One receiver takes all the bytes, so what a damaged frame leaves behind in it is still there
    // when the next frame begins.
    BcspReceiver receiver;
    BcspPacket packet;
    for (char byte : bytes)
        if (receiver.Take(uchar(byte), packet))
            packets.push_back(packet);
    return packets;
}

TEST(BcspCodecTest, TheCrcIsTheReflectedCcittSentBitReversed)
{
    // The reflected 0x8408 CRC from 0xFFFF without a final inversion (as
    // crcmod's 0x11021, reversed, init 0xFFFF, xorOut 0 gives it) of the
    // usual check text.
    EXPECT_EQ(BcspCodec::Crc(reinterpret_cast<const uchar*>("123456789"), 9), 0x6F91);
    // 0x6F91 is 0110 1111 1001 0001; read from the other end it is 1000 1001 1111 0110, or 0x89F6.
    EXPECT_EQ(BcspCodec::ReverseBits(0x6F91), 0x89F6);

    const QByteArray frame = BcspCodec::Encode(MakeBcspPacket(QByteArray("\x01\x02", 2), 12, true, true));
    // Header: 0x80|0x40|5<<3|3, channel 12 with length 2, 0, check byte.
    ASSERT_EQ(frame.size(), 1 + 4 + 2 + 2 + 1);
    // The first byte is 0x80 + 0x40 + 0x28 + 3 = 0xEB, and the second holds length 2 in its high
    // half and channel 12 in its low half, 0x2C. The check byte inverts the low byte of their sum:
    // 0xEB + 0x2C + 0 = 0x117, and ~0x17 is 0xE8.
    const QByteArray header = frame.mid(1, 4);
    EXPECT_EQ(header.toHex(), QByteArray("eb2c00e8"));
    // The CRC covers the 4 header and 2 payload bytes but not the opening delimiter, so it starts
    // at index 1. It follows the payload at indexes 7 and 8, high byte first.
    const quint16 crc =
        BcspCodec::ReverseBits(BcspCodec::Crc(reinterpret_cast<const uchar*>(frame.constData() + 1), 6));
    EXPECT_EQ(uchar(frame[7]), crc >> 8);
    EXPECT_EQ(uchar(frame[8]), crc & 0xFF);
}

TEST(BcspCodecTest, FrameBytesInsideAPacketAreEscapedAndReadBack)
{
    const QByteArray payload("\xC0\x11\xDB\xC0", 4);
    const QByteArray frame = BcspCodec::Encode(MakeBcspPacket(payload, 12, true, true));
    // 0xC0 becomes DB DC and 0xDB becomes DB DD, so the four payload bytes grow to seven.
    EXPECT_TRUE(frame.contains(QByteArray("\xDB\xDC\x11\xDB\xDD\xDB\xDC", 7)));
    EXPECT_EQ(frame.count(char(0xC0)), 2); // only the two delimiters

    const std::vector<BcspPacket> packets = Receive(frame);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(packets[0].payload), packets[0].length), payload);
    EXPECT_EQ(packets[0].sequence, 3);
    EXPECT_EQ(packets[0].acknowledge, 5);
    EXPECT_TRUE(packets[0].reliable);

    // One byte over the limit gives an empty frame, not a shortened one.
    BcspPacket tooLong;
    tooLong.length = BcspPacket::kMaxPayload + 1;
    EXPECT_TRUE(BcspCodec::Encode(tooLong).isEmpty());
}

TEST(BcspCodecTest, DamagedAndUnframedInputIsDroppedAndTheNextPacketStillComes)
{
    const QByteArray good = BcspCodec::Encode(MakeBcspPacket("ok", 12, true, true));
    QByteArray badHeader = good;
    // Index 4 is the header's check byte, after the delimiter and three header bytes, so the
    // header no longer matches its own check.
    badHeader[4] = char(badHeader[4] ^ 0x10);
    QByteArray badCrc = good;
    // The last byte before the closing delimiter belongs to the CRC, so the header still passes
    // and only the CRC check can catch this frame.
    badCrc[badCrc.size() - 2] = char(badCrc[badCrc.size() - 2] ^ 0x01);
    // A header announcing 4095 bytes, checked right.
    QByteArray huge("\xC0\x40\xF0\xFF", 4);
    // Length 4095 is 0xF from the second byte plus 0xFF << 4 from the third. The sum 0x22F gives
    // the check byte 0xD0, so the receiver has to refuse this header for its length and not for a
    // wrong check.
    huge.append(char(~(0x40 + 0xF0 + 0xFF)));
    huge.append(QByteArray(20, 'x'));
    const QByteArray noCrc = BcspCodec::Encode(MakeBcspPacket("no", 12, false, false));
    // The delimiter and header only: the receiver is left waiting for a payload when the delimiter
    // of the good frame arrives.
    const QByteArray truncated = good.left(5);

    struct
    {
        const char* name;
        QByteArray bytes;
        bool logsCrc;
    } cases[] = {
        {"noise", QByteArray("line noise\x01\x02"), false},
        {"bad header", badHeader, false},
        {"bad crc", badCrc, true},
        {"length 4095", huge, false},
        {"without crc", noCrc, false},
        {"truncated", truncated, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessageCapture log;
        // The good frame follows the damaged bytes directly, so receiving exactly one packet shows
        // both that the damage was dropped and that the receiver found the next frame.
        const std::vector<BcspPacket> packets = Receive(c.bytes + good);
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(packets[0].payload), packets[0].length), "ok");
        const QStringList lines = log.GetLines();
        EXPECT_EQ(lines.size(), c.logsCrc ? 1 : 0) << lines.join('|').toStdString();
        if (c.logsCrc) {
            EXPECT_TRUE(lines.first().startsWith("Pkt Failed CRC: "));
        }
    }
}

TEST(DfuFileSuffixTest, OnlyAFileEndingInAWellFormedSuffixPasses)
{
    const QByteArray file = DfuFileSuffix::Append(ModulePayload(40), 0x0A12, 0x0001, 0x0100);
    EXPECT_TRUE(DfuFileSuffix::Check(file));
    // The suffix is 16 bytes long. Eight bytes from its end stand the signature "UFD" and its
    // length 0x10, followed by the 4-byte CRC.
    EXPECT_EQ(file.mid(file.size() - 8, 4), QByteArray("UFD\x10"));

    QByteArray flipped = file;
    flipped[3] = char(flipped[3] ^ 0x40);
    QByteArray unsigned_ = file;
    unsigned_[file.size() - 8] = 'X';
    // In order: one byte less than a suffix, a file with no suffix, a changed payload byte under
    // the old CRC, a broken signature, and nothing at all. Each must also give a reason.
    for (const QByteArray& bad : {file.left(15), ModulePayload(40), flipped, unsigned_, QByteArray()}) {
        QString why;
        EXPECT_FALSE(DfuFileSuffix::Check(bad, &why));
        EXPECT_FALSE(why.isEmpty());
    }
}

// ---- Whole upgrades --------------------------------------------------------------------------------

class UpgradeProgress : public ZEventHandlerHost
{
public:
    void On(int percent)
    {
        values.push_back(percent);
        // The hook runs inside the upgrade, so a test can pull the plug between two steps of a
        // transfer.
        if (hook)
            hook(percent);
    }
    std::vector<int> values;
    std::function<void(int)> hook;
};

class BluetoothUpgraderTest : public ::testing::Test
{
protected:
    // The module emulator is attached to m_device, which therefore has to be declared, and so
    // built, before it.
    BluetoothUpgraderTest() : m_module(m_device) { m_driver.SetUsbDriver(&m_device); }
    ~BluetoothUpgraderTest() override { m_driver.SetUsbDriver(nullptr); }

    // The counter gives each call its own file name. The QFile closes when the function returns,
    // so the bytes are on disk before a test opens the path.
    QString WriteFile(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("module%1.dfu").arg(++m_files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    void Prepare(BluetoothUpgrader& upgrader)
    {
        // Time moves on only when the upgrader sleeps, which lets timeouts and the 100 s finish
        // run through at once. The clock is set before Init, so Init already works with it.
        upgrader.SetClock([this] { return m_nowMs; }, [this](int ms) { m_nowMs += ms; });
        upgrader.Init(&m_driver);
        upgrader.Progress.AddHandler(MakeDelegate(&m_progress, &UpgradeProgress::On));
    }

    // Appends a valid suffix to the payload and runs the whole upgrade. Each call has a new
    // upgrader, so a second run takes over nothing from the first but the module's state. False
    // means either a refused file or a failed upgrade.
    bool Upgrade(const QByteArray& payload)
    {
        BluetoothUpgrader upgrader;
        Prepare(upgrader);
        if (!upgrader.OpenFile(WriteFile(DfuFileSuffix::Append(payload, 0x0A12, 1, 1))))
            return false;
        return upgrader.DoUpgrade();
    }

    TrellisEmulator m_device{32, 4};
    BluetoothModuleEmulator m_module;
    TrellisDriver m_driver{false};
    QTemporaryDir m_dir;
    int m_files = 0;
    qint64 m_nowMs = 0;
    UpgradeProgress m_progress;
};

TEST_F(BluetoothUpgraderTest, AFileGoesIn1023ByteBlocksEndedByAnEmptyOneAndTheModuleReturnsToItsFirmware)
{
    MessageCapture log;
    // 2046 bytes are exactly two blocks of 1023, so no short block marks the end of the data. The
    // suffix is not sent, as the stored image shows.
    ASSERT_TRUE(Upgrade(ModulePayload(2062 - 16)));
    EXPECT_EQ(m_module.GetDownloadBlocks(), (QVector<int>{0, 1}));
    EXPECT_EQ(m_module.GetDownloadLengths(), (QVector<int>{1023, 1023}));
    EXPECT_EQ(m_module.GetStoredImage(), ModulePayload(2046));
    EXPECT_FALSE(m_module.IsInBootMode());
    EXPECT_TRUE(m_module.IsIapOn());
    EXPECT_TRUE(m_module.GetReceivedLines().contains("BOOT 0001"));
    const QStringList lines = log.GetLines();
    EXPECT_TRUE(lines.contains("Switching device into DFU mode ..."));
    EXPECT_TRUE(lines.contains("Link established, beginning download"));
    EXPECT_TRUE(lines.contains("BT Upgrade Complete!"));
    EXPECT_EQ(m_progress.values.front(), 0);
    EXPECT_EQ(m_progress.values.back(), 100);
    EXPECT_TRUE(std::is_sorted(m_progress.values.begin(), m_progress.values.end()));
    // The finish waits 100 s.
    EXPECT_GE(m_nowMs, 100000);
    // The upper bound leaves less than 10 s for everything besides the finish.
    EXPECT_LT(m_nowMs, 110000);

    // Parity none, even, iAP off at the start; parity none and iAP on at the end.
    QVector<int> moduleSettings;
    // The high byte of the index tells the setting, 0x28 for parity and 0x27 for iAP. It is joined
    // with the value, so parity even, value 2, becomes 0x2802 and one list checks both settings
    // and their order.
    for (const EmulatedRequest& r : m_device.GetRequests(0xFB))
        if ((r.index >> 8) == 0x27 || (r.index >> 8) == 0x28)
            moduleSettings.append((r.index >> 8) << 8 | r.value);
    EXPECT_EQ(moduleSettings, (QVector<int>{0x2800, 0x2802, 0x2700, 0x2800, 0x2701}));
}

TEST_F(BluetoothUpgraderTest, AFileOfOnlyItsSuffixGoesStraightToTheFinish)
{
    BluetoothUpgrader upgrader;
    Prepare(upgrader);
    ASSERT_TRUE(upgrader.OpenFile(WriteFile(DfuFileSuffix::Append(QByteArray(), 0x0A12, 1, 1))));
    // The size leaves out the 16 suffix bytes, so nothing remains to download.
    EXPECT_EQ(upgrader.GetFileSize(), 0);
    ASSERT_TRUE(upgrader.DoUpgrade());
    EXPECT_TRUE(m_module.GetDownloadBlocks().isEmpty());
    EXPECT_EQ(upgrader.GetState(), 4);
}

TEST_F(BluetoothUpgraderTest, AFileWithoutAValidSuffixIsRefusedBeforeTheModuleIsTouched)
{
    QByteArray badCrc = DfuFileSuffix::Append(ModulePayload(100), 0x0A12, 1, 1);
    badCrc[0] = char(badCrc[0] ^ 1);
    for (const QByteArray& bytes : {QByteArray(15, 'x'), ModulePayload(100), badCrc}) {
        BluetoothUpgrader upgrader;
        Prepare(upgrader);
        // Clears what Prepare caused, so the loop below sees only requests made by OpenFile and
        // DoUpgrade.
        m_device.ClearRequests();
        EXPECT_FALSE(upgrader.OpenFile(WriteFile(bytes)));
        // A refused file must also stop an upgrade that is started regardless.
        EXPECT_FALSE(upgrader.DoUpgrade());
        for (const EmulatedRequest& r : m_device.GetRequests())
            EXPECT_TRUE(r.in) << "nothing is written to the module";
        EXPECT_FALSE(m_module.IsInBootMode());
    }
    BluetoothUpgrader upgrader;
    Prepare(upgrader);
    EXPECT_FALSE(upgrader.OpenFile(m_dir.filePath("missing.dfu")));
}

TEST_F(BluetoothUpgraderTest, ARepeatedAnswerIsAcknowledgedTwiceAndHandledOnce)
{
    m_module.RepeatNextAnswer();
    m_module.SetNoise(QByteArray("\x00\xFFnoise", 7)); // between every two frames
    ASSERT_TRUE(Upgrade(ModulePayload(1500)));
    EXPECT_EQ(m_module.GetStoredImage(), ModulePayload(1500));
    // One acknowledgement per answer, and one for the repeat.
    EXPECT_EQ(m_module.GetAcksReceived(), m_module.GetDfuRequestsHandled() + 1);
}

TEST_F(BluetoothUpgraderTest, AModuleInItsErrorStateIsClearedBeforeTheDownload)
{
    m_module.SetDfuState(10);
    MessageCapture log;
    ASSERT_TRUE(Upgrade(ModulePayload(100)));
    // The module already answers in DFU mode, so the switch must be skipped.
    EXPECT_FALSE(log.GetLines().contains("Switching device into DFU mode ..."));
    EXPECT_EQ(m_module.GetStoredImage(), ModulePayload(100));
}

TEST_F(BluetoothUpgraderTest, AStatusAnswerLongerThanAskedIsNotTakenAndTheRequestTimesOut)
{
    // A status answer has 6 bytes; these 8 must not be cut down and used.
    m_module.SetStatusLength(8);
    MessageCapture log;
    EXPECT_FALSE(Upgrade(ModulePayload(100)));
    const QStringList lines = log.GetLines();
    EXPECT_TRUE(lines.contains("!!! Error: Packet response timeout"));
    EXPECT_TRUE(lines.filter("Can't get status: ").size() >= 1);
    EXPECT_TRUE(lines.contains("Error!!!: Init failed"));
    EXPECT_TRUE(m_module.GetStoredImage().isEmpty());
}

TEST_F(BluetoothUpgraderTest, AStatusAnswerThatIsNotExactlyAskedForTimesOutAfterTwoSeconds)
{
    // The upgrader is stepped by hand and not through DoUpgrade, so that a single status request
    // can be timed on an established link.
    BluetoothUpgrader upgrader;
    Prepare(upgrader);
    ASSERT_TRUE(upgrader.OpenFile(WriteFile(DfuFileSuffix::Append(ModulePayload(10), 0x0A12, 1, 1))));
    // Up to the established link with the module in DFU idle.
    while (upgrader.GetState() < 2 && m_nowMs < 10000)
        ASSERT_TRUE(upgrader.ProcessPackets());
    // The loop also ends after 10 s of virtual time, so this check tells a link that came up from
    // one that did not.
    ASSERT_EQ(upgrader.GetState(), 2);

    struct
    {
        const char* name;
        int carried;
        int announced;
    } cases[] = {
        {"longer than asked", 8, -1},
        {"announcing more than it carries", 2, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_module.SetStatusLength(c.carried);
        m_module.SetAnnouncedStatusLength(c.announced);
        MessageCapture log;
        const qint64 start = m_nowMs;
        BluetoothUpgrader::DfuStatus status;
        EXPECT_FALSE(upgrader.DfuGetStatus(&status));
        EXPECT_GE(m_nowMs - start, 2000);
        // The timeout is 2 s; the extra 20 ms leave room for the last polling step.
        EXPECT_LE(m_nowMs - start, 2020);
        EXPECT_TRUE(log.GetLines().contains("!!! Error: Packet response timeout"));
    }
    m_module.SetStatusLength(6);
    m_module.SetAnnouncedStatusLength(-1);
    BluetoothUpgrader::DfuStatus status;
    // After two timeouts the same link must still take a proper answer. State 2 here is the
    // module's DFU idle, not the upgrader's own state 2 from above.
    ASSERT_TRUE(upgrader.DfuGetStatus(&status));
    EXPECT_EQ(status.state, 2);
}

TEST_F(BluetoothUpgraderTest, AModuleThatNeverAnswersFailsTheInitAfterTenSeconds)
{
    m_module.SetSilent(true);
    MessageCapture log;
    EXPECT_FALSE(Upgrade(ModulePayload(100)));
    EXPECT_TRUE(log.GetLines().contains("Error!!!: Init failed"));
    EXPECT_GE(m_nowMs, 10000);
    // The run ends at the 10 s limit and does not go through the 100 s finish.
    EXPECT_LT(m_nowMs, 10100);
}

TEST_F(BluetoothUpgraderTest, AnUnplugMidTransferFailsAndASecondRunCompletesFromBootMode)
{
    m_progress.hook = [&](int percent) {
        // Leaving out 0 makes sure the download has begun, and stopping below 50 leaves blocks
        // unsent.
        if (percent > 0 && percent < 50)
            m_device.Unplug();
    };
    EXPECT_FALSE(Upgrade(ModulePayload(5000)));
    EXPECT_TRUE(m_module.IsInBootMode());

    // With the hook still set, the second run would be unplugged as well.
    m_progress.hook = nullptr;
    m_device.Replug();
    ASSERT_TRUE(Upgrade(ModulePayload(5000)));
    EXPECT_EQ(m_module.GetStoredImage(), ModulePayload(5000));
    EXPECT_FALSE(m_module.IsInBootMode());
}

} // namespace
