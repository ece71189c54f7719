/*
 * Checks QuartzDriver against a QuartzEmulator that records the control requests and register
 * writes it receives, so a test can compare what a call returned with what went out. Register
 * writes go out directly as request 0x61 or gather in a batch that leaves as request 0x62. In the
 * stream tests a thread moves queued device bytes into the driver's ring, ReadData empties it, and
 * WaitUntil bridges the gap between that thread and the test. The emulator is handed over with
 * SetUsbDriver before use and declared ahead of the driver, so the driver is destroyed first.
 */
#include "Transports/QuartzDriver.h"
#include "emulators/EmulatedBytes.h"
#include "emulators/QuartzEmulator.h"
#include "support/MessageCapture.h"
#include "support/TestTimeScale.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using QuartzRequest = QuartzEmulator::Request;

// Packs an address the way the batched entries carry it, with the register in the upper half and
// the sub-address in the lower: QuartzKey(3, 0xC9) is 0xC90003.
int QuartzKey(int subAddress, int reg)
{
    // The parts stay apart only while subAddress lies between 0 and 0xFFFF; a larger or negative
    // one would overwrite the register bits.
    return (reg << 16) | subAddress;
}

// A driver whose stop waits are safety nets unless a test shortens them.
QuartzDriver::Timing QuartzTestTiming(int drainWaitMs = 20000)
{
    // Fields not set here keep the defaults of Timing.
    QuartzDriver::Timing timing;
    timing.pollMs = 2;
    // The wait is scaled for slow machines, so a test that compares elapsed time with it has to
    // scale its own bound as well.
    timing.drainWaitMs = ScaledMs(drainWaitMs);
    return timing;
}

TEST(QuartzRegisters, BatchedWritesWaitForTheFlushAndTravelAsOneRequestInOrder)
{
    QuartzEmulator device;
    QuartzDriver driver(false);
    driver.SetUsbDriver(&device);
    driver.SetBatchMode(true);
    EXPECT_TRUE(driver.WriteRegister(1, 5, 0x11223344));
    EXPECT_TRUE(driver.WriteRegister(4, 11, 7));
    // Half a second is below one second, so it is queued as nanoseconds for register 4: 0.5 s
    // becomes 500000000. The conversion happens before queueing, which makes this an ordinary
    // entry in the batch.
    EXPECT_TRUE(driver.SetSamplePeriod(2, 0.5));
    EXPECT_TRUE(device.GetRequests().isEmpty()) << "nothing goes out in batch mode";

    // Leaving batch mode does not discard the queued writes; the explicit flush below still finds
    // all three.
    driver.SetBatchMode(false);
    EXPECT_TRUE(driver.FlushBatch());
    const QVector<QuartzRequest> sent = device.GetRequests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].request, 0x62);
    EXPECT_EQ(sent[0].value, 0);
    EXPECT_EQ(sent[0].index, 0);
    // Each entry is eight bytes, the key word followed by the value word, so three writes make 24
    // bytes. Comparing the whole payload also pins the order of the calls.
    const QByteArray expected =
        EmulatedBytes::Word32(quint32(QuartzKey(1, 5))) + EmulatedBytes::Word32(0x11223344) +
        EmulatedBytes::Word32(quint32(QuartzKey(4, 11))) + EmulatedBytes::Word32(7) +
        EmulatedBytes::Word32(quint32(QuartzKey(2, 4))) + EmulatedBytes::Word32(500000000);
    EXPECT_EQ(sent[0].data.toHex(), expected.toHex());
    EXPECT_EQ(driver.GetBatchedWriteCount(), 0);
    EXPECT_TRUE(driver.FlushBatch()) << "an empty batch sends nothing";
    EXPECT_EQ(device.GetRequests().size(), 1);
}

TEST(QuartzRegisters, ADirectWriteSendsTheBatchedOnesFirst)
{
    QuartzEmulator device;
    QuartzDriver driver(false);
    driver.SetUsbDriver(&device);
    driver.SetBatchMode(true);
    driver.WriteRegister(0, 7, 1);
    driver.WriteRegister(0, 9, 2);
    driver.SetBatchMode(false);
    EXPECT_TRUE(driver.WriteRegister(3, 0xC9, 0xABCD));
    const QVector<QuartzRequest> sent = device.GetRequests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].request, 0x62);
    // Two queued writes of eight bytes each.
    EXPECT_EQ(sent[0].data.size(), 16);
    EXPECT_EQ(sent[1].request, 0x61);
    // A direct write carries its address in the request itself, the sub-address in wValue and the
    // register in wIndex, and leaves only the value word as data.
    EXPECT_EQ(sent[1].value, 3);
    EXPECT_EQ(sent[1].index, 0xC9);
    EXPECT_EQ(sent[1].data.toHex(), EmulatedBytes::Word32(0xABCD).toHex());
    // The order matters to the device: had the direct write overtaken the batch, register 0xC9
    // would be set before the two writes that the caller made earlier.
    const QVector<QPair<int, quint32>> applied{
        {QuartzKey(0, 7), 1}, {QuartzKey(0, 9), 2}, {QuartzKey(3, 0xC9), 0xABCD}};
    EXPECT_EQ(device.GetRegisterWrites(), applied);
}

TEST(QuartzRegisters, ABatchBeyondOneControlTransferIsSplitIntoWholeWrites)
{
    QuartzEmulator device;
    QuartzDriver driver(false);
    driver.SetUsbDriver(&device);
    driver.SetBatchMode(true);
    // At eight bytes a write, one transfer of at most 65535 bytes holds 8191 whole writes (65528
    // bytes), so 10000 writes need a second transfer.
    constexpr int kWrites = 10000; // 80000 bytes
    for (int i = 0; i < kWrites; ++i)
        driver.WriteRegister(i % 16, 5, quint32(i));
    // Batch mode is still on here, so a flush does not depend on the mode having been switched
    // off.
    EXPECT_TRUE(driver.FlushBatch());
    const QVector<QuartzRequest> batches = device.GetRequests(0x62);
    ASSERT_EQ(batches.size(), 2);
    for (const QuartzRequest& batch : batches) {
        EXPECT_LE(batch.data.size(), 0xFFFF);
        // A remainder would mean that a key and its value were torn apart between two transfers.
        EXPECT_EQ(batch.data.size() % 8, 0);
    }
    // The values count up from 0, so a write that was lost, doubled or moved at the split shows up
    // at its index.
    const QVector<QPair<int, quint32>> applied = device.GetRegisterWrites();
    ASSERT_EQ(applied.size(), kWrites);
    for (int i = 0; i < kWrites; ++i)
        ASSERT_EQ(applied[i], qMakePair(QuartzKey(i % 16, 5), quint32(i))) << i;
}

TEST(QuartzRegisters, AFailedFlushFailsTheDirectWriteAndEmptiesTheBatch)
{
    QuartzEmulator device;
    QuartzDriver driver(false);
    driver.SetUsbDriver(&device);
    driver.SetBatchMode(true);
    driver.WriteRegister(0, 7, 1);
    driver.SetBatchMode(false);
    // Only the batch request fails; a direct write would still be accepted, so the false result
    // below can come only from the flush that precedes it.
    device.FailRequests(0x62);
    EXPECT_FALSE(driver.WriteRegister(0, 9, 2));
    // The queued write is dropped, not kept for a retry, so a caller that sees false has to issue
    // it again itself.
    EXPECT_EQ(driver.GetBatchedWriteCount(), 0);
    EXPECT_TRUE(device.GetRequests(0x61).isEmpty());
}

struct QuartzConversionCase
{
    const char* name;
    int kind; // 0 sample period, 1 microseconds, 2 phase
    // Seconds for kinds 0 and 1, thousandths of a degree for kind 2, where 90000 is a quarter
    // turn.
    double argument;
    // The register expected in wIndex, which for a sample period depends on its length.
    int reg;
    quint32 value;
};

class QuartzConversionTest : public ::testing::TestWithParam<QuartzConversionCase>
{
};

TEST_P(QuartzConversionTest, SendsTheRegisterAndValue)
{
    const QuartzConversionCase& c = GetParam();
    QuartzEmulator device;
    QuartzDriver driver(false);
    driver.SetUsbDriver(&device);
    bool ok = false;
    // All three setters use sub-address 6, so the check of wValue below holds for each kind.
    if (c.kind == 0)
        ok = driver.SetSamplePeriod(6, c.argument);
    else if (c.kind == 1)
        ok = driver.WriteMicroseconds(6, c.argument);
    else
        ok = driver.WritePhase(6, qint64(c.argument));
    ASSERT_TRUE(ok);
    const QVector<QuartzRequest> sent = device.GetRequests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].request, 0x61);
    EXPECT_EQ(sent[0].value, 6);
    EXPECT_EQ(sent[0].index, c.reg);
    EXPECT_EQ(qFromLittleEndian<quint32>(sent[0].data.constData()), c.value);
}

// Periods from one second up go to register 3 in milliseconds, shorter ones to register 4 in
// nanoseconds. Rounding is to the nearest unit: 2.0006 s is 2000.6 ms and is sent as 2001, where
// truncation would give 2000. Phases are negated within a turn of 360000 and scaled so that a turn
// spans about 2^32: 90000 becomes 270000 and is sent as 3221225471, -90000 becomes 90000 and is
// sent as 1073741823, and two full turns reduce to 0.
INSTANTIATE_TEST_SUITE_P(Registers, QuartzConversionTest,
                         ::testing::Values(QuartzConversionCase{"OneSecondInMs", 0, 1.0, 3, 1000},
                                           QuartzConversionCase{"QuarterSecondInNs", 0, 0.25, 4, 250000000},
                                           QuartzConversionCase{"LongPeriodRounded", 0, 2.0006, 3, 2001},
                                           QuartzConversionCase{"ShortPeriodRounded", 0, 1e-6, 4, 1000},
                                           QuartzConversionCase{"Microseconds", 1, 0.0015, 17, 1500},
                                           QuartzConversionCase{"PhaseNinetyDegrees", 2, 90000, 0x76,
                                                                quint32(std::trunc(270000 * 11930.46471))},
                                           QuartzConversionCase{"PhaseMinusNinety", 2, -90000, 0x76,
                                                                quint32(std::trunc(90000 * 11930.46471))},
                                           QuartzConversionCase{"PhaseFullTurnIsZero", 2, 720000, 0x76, 0}),
                         [](const ::testing::TestParamInfo<QuartzConversionCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // the names must differ within the suite.
                             return std::string(info.param.name);
                         });

TEST(QuartzRegisters, PeriodsTheRegistersCannotHoldAreRefusedUnsent)
{
    QuartzEmulator device;
    QuartzDriver driver(false);
    driver.SetUsbDriver(&device);
    // NaN compares false with everything, so a test for seconds <= 0 alone would let it through.
    // 1e12 s is 1e15 ms, far beyond 32 bits even in the coarser unit.
    for (double seconds : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1e12})
        EXPECT_FALSE(driver.SetSamplePeriod(1, seconds)) << seconds;
    EXPECT_FALSE(driver.WriteMicroseconds(1, -0.5));
    EXPECT_TRUE(device.GetRequests().isEmpty());
}

TEST(QuartzRegisters, ReadsAnswerTheRegisterOrZeroOnFailure)
{
    QuartzEmulator device;
    QuartzDriver driver(false);
    driver.SetUsbDriver(&device);
    device.SetRegister(0, 2, 0x0A05);
    device.SetRegister(0x23, 0x75, 1);
    // The connection mask is register 2 of sub-address 0.
    EXPECT_EQ(driver.ReadConnectionMask(), 0x0A05u);
    EXPECT_TRUE(driver.ReadRegisterFlag(0x23, 0x75));
    EXPECT_FALSE(driver.ReadRegisterFlag(0x24, 0x75));
    // Reads and direct writes share request number 0x61, so failing it reaches the reads too.
    device.FailRequests(0x61);
    // Zero is also a legal mask, so the return value alone does not tell a failed read from an
    // empty mask.
    EXPECT_EQ(driver.ReadConnectionMask(), 0u);
    driver.SetUsbDriver(nullptr);
    EXPECT_EQ(driver.ReadRegister(0, 2), 0u) << "the null driver refuses every request";
    EXPECT_FALSE(driver.WriteRegister(0, 7, 1));
}

TEST(QuartzBlocks, CalibrationAndConfigurationBlocksAreTakenOnlyWhole)
{
    QuartzEmulator device;
    QuartzDriver driver(false);
    driver.SetUsbDriver(&device);
    // Every byte gets a different value, 0 to 103, so a shifted or partly copied block cannot
    // compare equal.
    QByteArray calibration(104, '\0');
    for (int i = 0; i < calibration.size(); ++i)
        calibration[i] = char(i);
    device.SetAdcCalibration(calibration);
    QByteArray block;
    EXPECT_TRUE(driver.ReadAdcCalibration(&block));
    EXPECT_EQ(block, calibration);
    // Four bytes short of the full 104, which is refused as a whole instead of being returned in
    // part.
    device.SetAdcCalibration(calibration.left(100));
    EXPECT_FALSE(driver.ReadAdcCalibration(&block));

    const QByteArray config = QuartzEmulator::MakeConfigBlock(QByteArray("payload"));
    device.SetConfigBlock(config);
    EXPECT_TRUE(driver.ReadConfigBlock(&block));
    EXPECT_EQ(block, config);
    const QVector<QuartzRequest> reads = device.GetRequests(0xA1);
    ASSERT_FALSE(reads.isEmpty());
    EXPECT_EQ(reads.last().value, 0xF000);
    EXPECT_EQ(reads.last().index, 0xD41F);

    QByteArray badMagic = config;
    badMagic[0] = 0;
    QByteArray badSize = config;
    badSize[4] = 47;
    // The three bad blocks each break one rule: the leading byte, the size byte (47 where a block
    // has 48 bytes) and the length actually delivered. On the first pass the buffer still holds
    // the good block read above, so finding zeros proves that the refusal cleared it.
    for (const QByteArray& bad : {badMagic, badSize, config.left(40)}) {
        device.SetConfigBlock(bad);
        EXPECT_FALSE(driver.ReadConfigBlock(&block));
        EXPECT_EQ(block, QByteArray(48, '\0')) << "a refused block is zeroed";
    }
}

TEST(QuartzBlocks, ResetScanListAndInterfaceInformationReachTheDevice)
{
    QuartzEmulator device;
    QuartzDriver driver(false);
    driver.SetUsbDriver(&device);
    // The negative third value checks that the sign survives the transfer.
    device.SetInterfaceInfo(13, 2, -3);
    int id = 0, revision = 0, third = 0;
    EXPECT_TRUE(driver.ReadInterfaceInfo(&id, &revision, &third));
    EXPECT_EQ(id, 13);
    EXPECT_EQ(revision, 2);
    EXPECT_EQ(third, -3);
    EXPECT_TRUE(driver.ResetConfiguration());
    EXPECT_EQ(device.GetResetCount(), 1);
    EXPECT_TRUE(driver.WriteScanList({11, 14, 4, 22}));
    // One byte per channel in the order given: 11, 14, 4, 22 are 0b, 0e, 04, 16.
    EXPECT_EQ(device.GetScanList(), QByteArray::fromHex("0b0e0416"));
    device.FailRequests(0x60);
    EXPECT_FALSE(driver.ResetConfiguration());
}

TEST(QuartzBlocks, FirmwareRequestsCarryTheirCountsAndWords)
{
    QuartzEmulator device;
    QuartzDriver driver(false);
    driver.SetUsbDriver(&device);
    device.SetRamAddress(0x20004000);
    EXPECT_EQ(driver.AllocateRam(0x12345), 0x20004000u);
    // The count is 32 bits wide and is split over two 16-bit fields: 0x12345 puts 0x2345 in wValue
    // and the remaining 0x1 in wIndex.
    EXPECT_EQ(device.GetRequests(0xA3).last().value, 0x2345);
    EXPECT_EQ(device.GetRequests(0xA3).last().index, 0x1);
    device.FailRequests(0xA3);
    // Address 0 stands for a failed allocation, so callers have to test for it before writing.
    EXPECT_EQ(driver.AllocateRam(8), 0u);

    // Two little-endian words, 1 and 2. Their sum is 3, and its complement 0xFFFFFFFC is the
    // checksum accepted below.
    const QByteArray words = QByteArray::fromHex("0100000002000000");
    EXPECT_TRUE(driver.WriteMemory(false, 0x20004000, words.constData(), 8));
    EXPECT_FALSE(driver.CopyRamToConfigEeprom(0x20004000, 0, 8, 0)) << "wrong checksum";
    EXPECT_TRUE(driver.CopyRamToConfigEeprom(0x20004000, 0, 8, ~3u));
    // Four little-endian words in the order source address, destination, length and checksum.
    EXPECT_EQ(device.GetRequests(0xA2).last().data, QByteArray::fromHex("004000200000000008000000fcffffff"));
    EXPECT_EQ(device.GetConfigEeprom(), words);
    EXPECT_TRUE(driver.RestartInterface());
    EXPECT_EQ(device.GetRestartCount(), 1);
    driver.SetUsbDriver(nullptr);
}

TEST(QuartzSensors, AStableIdNeedsFourEqualReadsAndAnAlternatingOneGivesZero)
{
    QuartzEmulator device;
    QuartzDriver driver(false);
    driver.SetUsbDriver(&device);
    // The first 7 breaks no rule but starts a run of only one, so the count begins again at the
    // first 9 and the fifth read completes four in a row.
    device.SetSensorIdSequence(3, {7, 9, 9, 9, 9});
    EXPECT_EQ(driver.ReadStableSensorId(3), 9);
    const QVector<QuartzRequest> reads = device.GetRequests(0x01);
    EXPECT_EQ(reads.size(), 5);
    EXPECT_EQ(reads[0].value, 3) << "the channel travels in wValue";
    EXPECT_EQ(reads[0].index, 0);

    // Without this the five reads of the first channel would be counted with those of the second.
    device.ClearRequests();
    // No value ever repeats, so the driver gives up after ten reads and leaves the last two
    // entries unused.
    device.SetSensorIdSequence(2, {5, 6, 5, 6, 5, 6, 5, 6, 5, 6, 5, 6});
    EXPECT_EQ(driver.ReadStableSensorId(2), 0);
    EXPECT_EQ(device.GetRequests(0x01).size(), 10);
}

TEST(QuartzStream, SamplesReachTheRingInOrderAndStartReturnsTheDevicesAnswer)
{
    QuartzEmulator device;
    // With 5000 bytes queued, this forces at least five bulk reads.
    device.SetMaxReadSize(1000);
    QuartzDriver driver(true, QuartzTestTiming());
    driver.SetUsbDriver(&device);
    QByteArray samples(5000, '\0');
    // The pattern repeats every 256 bytes, and 1000 is no multiple of that, so two swapped bulk
    // reads would be noticed.
    for (int i = 0; i < samples.size(); ++i)
        samples[i] = char(i * 7);
    device.QueueStream(samples);
    ASSERT_TRUE(driver.StartSampling(0x1234));
    EXPECT_EQ(device.GetStartCode(), 0x1234);
    EXPECT_EQ(device.GetResetPipeCount(), 1);
    QByteArray received;
    ASSERT_TRUE(WaitUntil([&] {
        // 700 does not divide 1000, so the reads from the ring straddle the borders of the bulk
        // reads.
        char chunk[700];
        int got = 0;
        // While the stream runs, an empty ring is no failure: ReadData answers true with a count
        // of 0 and the poll goes on.
        EXPECT_TRUE(driver.ReadData(chunk, sizeof chunk, &got));
        received.append(chunk, got);
        return received.size() >= samples.size();
    }));
    EXPECT_EQ(received, samples);
    EXPECT_TRUE(driver.StopSampling());
    EXPECT_FALSE(driver.IsStreaming());

    device.FailRequests(0x82);
    EXPECT_FALSE(driver.StartSampling(1)) << "a refused start is reported";
    EXPECT_FALSE(driver.IsStreaming());
    // Starts at -1 so that the 0 below shows the count is written even when the read is refused.
    int got = -1;
    char byte;
    EXPECT_FALSE(driver.ReadData(&byte, 1, &got));
    EXPECT_EQ(got, 0);
}

TEST(QuartzStream, StopEndsAtTheFirstEmptyReadAfterTheLastBytes)
{
    QuartzEmulator device;
    QuartzDriver driver(true, QuartzTestTiming());
    driver.SetUsbDriver(&device);
    ASSERT_TRUE(driver.StartSampling(1));
    // Queued only after the start, so the thread has to pick up data that appears while it is
    // already polling.
    device.QueueStream(QByteArray(3000, 'x'));
    ASSERT_TRUE(WaitUntil([&] { return driver.AvailableSampleBytes() == 3000; }));
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(driver.StopSampling());
    // The same bound as the driver's drain wait: finishing sooner means that the empty read ended
    // the stop, not the timeout.
    EXPECT_LT(timer.elapsed(), ScaledMs(20000));
    EXPECT_FALSE(driver.IsStreaming()) << "the thread saw the stream end";
    EXPECT_GE(device.GetEmptyReadCount(), 1);
    EXPECT_EQ(driver.AvailableSampleBytes(), 0) << "stop empties the ring";
    EXPECT_EQ(device.GetRequests(0x83).size(), 1);
}

TEST(QuartzStream, StopGivesUpAfterItsWaitWhenTheStreamNeverRunsDry)
{
    QuartzEmulator device;
    // The emulator goes on sending after the stop request, so an empty read never comes and only
    // the drain wait can end StopSampling.
    device.SetIgnoresStop(true);
    device.SetEndlessStream(64);
    QuartzDriver shortStop(true, [] {
        QuartzDriver::Timing timing = QuartzTestTiming();
        // Set after QuartzTestTiming returns so that it stays unscaled and matches the plain 300
        // checked below.
        timing.drainWaitMs = 300;
        return timing;
    }());
    shortStop.SetUsbDriver(&device);
    ASSERT_TRUE(shortStop.StartSampling(1));
    ASSERT_TRUE(WaitUntil([&] { return shortStop.AvailableSampleBytes() > 0; }));
    QElapsedTimer timer;
    timer.start();
    // Running out of time still counts as a successful stop.
    EXPECT_TRUE(shortStop.StopSampling());
    EXPECT_GE(timer.elapsed(), 300);
    shortStop.SetUsbDriver(nullptr);
}

TEST(QuartzStream, TheRingKeepsItsMarginThenFlagsOverflowAndEndsTheStream)
{
    QuartzEmulator device;
    QuartzDriver driver(true, QuartzTestTiming());
    driver.SetUsbDriver(&device);
    ASSERT_TRUE(driver.StartSampling(1));
    // The largest fill the ring accepts. One byte stays unused besides the margin, so a single
    // further byte is enough to overflow it.
    const int fits = QuartzDriver::kRingSize - QuartzDriver::kRingMargin - 1;
    device.QueueStream(QByteArray(fits, 'a'));
    ASSERT_TRUE(WaitUntil([&] { return driver.AvailableSampleBytes() == fits; }));
    EXPECT_FALSE(driver.HasOverflowed());
    device.QueueStream(QByteArray(1, 'b'));
    // The overflow ends the stream by itself, with no StopSampling involved.
    ASSERT_TRUE(WaitUntil([&] { return !driver.IsStreaming(); }));
    EXPECT_TRUE(driver.HasOverflowed());
    EXPECT_EQ(driver.AvailableSampleBytes(), fits) << "the byte past the margin is dropped";
    // Ten bytes larger than the content, so the count returned is limited by the ring and not by
    // the buffer.
    QByteArray all(fits + 10, '\0');
    int got = 0;
    // Bytes received before the overflow stay readable after the stream has ended; ReadData turns
    // false only once they are gone.
    EXPECT_TRUE(driver.ReadData(all.data(), all.size(), &got));
    EXPECT_EQ(got, fits);
    EXPECT_FALSE(driver.ReadData(all.data(), all.size(), &got))
        << "the stream has ended and the ring is empty";

    ASSERT_TRUE(driver.StartSampling(1));
    EXPECT_FALSE(driver.HasOverflowed()) << "a new start clears the flag";
}

TEST(QuartzStream, AFailedOrUnpluggedReadEndsTheStreamWithTheReadErrorFlag)
{
    for (bool unplug : {false, true}) {
        SCOPED_TRACE(unplug ? "unplugged" : "failed read");
        MessageCapture messages;
        QuartzEmulator device;
        QuartzDriver driver(true, QuartzTestTiming());
        driver.SetUsbDriver(&device);
        device.SetEndlessStream(32);
        ASSERT_TRUE(driver.StartSampling(1));
        // Waits for data first, so the error strikes a stream that was running and not its start.
        ASSERT_TRUE(WaitUntil([&] { return driver.AvailableSampleBytes() > 0; }));
        if (unplug)
            device.Unplug();
        else
            device.FailBulkReads(1);
        ASSERT_TRUE(WaitUntil([&] { return !driver.IsStreaming(); }));
        EXPECT_TRUE(driver.HasReadError());
        EXPECT_TRUE(
            messages.GetLines().join(QString()).contains(QStringLiteral("Sample thread bulk read error")));
        // Stopping is still allowed and succeeds after the thread has ended on its own.
        EXPECT_TRUE(driver.StopSampling());
        // A single failed read leaves the device usable for another start, while an unplugged one
        // stays gone.
        if (!unplug) {
            ASSERT_TRUE(driver.StartSampling(1));
            EXPECT_FALSE(driver.HasReadError()) << "a new start clears the flag";
        }
    }
}

} // namespace
