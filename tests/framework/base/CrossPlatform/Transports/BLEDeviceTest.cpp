/*
 * Checks the parts of the BLE code that need no radio: short ids made from UUID bytes, advertised
 * names parsed into a type, colour and flags, and the bookkeeping in the device and scanner base
 * classes. A small device class and a scanner over a list filled by hand stand in for real ones.
 * In each test that has a scanner, it and its devices read time from one fake clock, so a time-out
 * can pass without waiting. A static count of live devices shows when the scanner has deleted what
 * it owns.
 */
#include "Transports/BLEAdvertisedName.h"
#include "Transports/BLEShortId.h"
#include "Transports/IBLEDevice.h"
#include "Transports/IBLEDeviceEvents.h"
#include "Transports/ZBLEScanner.h"

#include "fakes/FakeMonotonicClock.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QMutexLocker>
#include <QStringList>

#include <cmath>

#include <vector>

namespace {

// The dashes go before decoding, so "180D" becomes the two bytes 18 0D and a full UUID becomes
// sixteen bytes in written order.
QByteArray UuidBytes(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace('-', ""));
}

quint32 BleShortIdOf(const QByteArray& bytes)
{
    return GetShortId(reinterpret_cast<const quint8*>(bytes.constData()), bytes.size());
}

struct BleShortIdCase
{
    const char* uuid;
    quint32 id;
};

TEST(BLEShortId, UuidsGiveTheIdsTheDriversLookFor)
{
    // A two-byte UUID is read low byte first, so 18 0D gives 0x0D18, and the full form on the base
    // UUID gives the same id. In the 4A row the first byte stays on top while bytes 3 and 5 fill
    // the low half: 02 and 07 give 0x4A000207. The next row has only five bytes, so byte 5 does
    // not exist and the id is 0.
    const BleShortIdCase cases[] = {
        {"0000180D-0000-1000-8000-00805F9B34FB", 0x0D18},
        {"180D", 0x0D18},
        {"2A37", 0x372A},
        // The maker's UUIDs: channel byte 3, role byte 5.
        {"4A5C0002-0007-0000-0000-000000000000", 0x4A000207},
        {"4A5C0000-01", 0},
        {"4A", 0},
        {"18", 0},
        {"", 0},
        // Off the base UUID: the complement of the sum of the four words.
        {"01000000-0200-0000-0300-000004000000", ~quint32(1 + 2 + 3 + 4)},
    };
    for (const BleShortIdCase& c : cases)
        EXPECT_EQ(BleShortIdOf(UuidBytes(c.uuid)), c.id) << c.uuid;
}

TEST(BLEShortId, TheSumOfWordsWrapsAround)
{
    // The first two words read as 0xFFFFFFFF and 2. Their 32-bit sum wraps to 1, so the id is the
    // complement of 1, 0xFFFFFFFE.
    const QByteArray uuid = UuidBytes("FFFFFFFF-0200-0000-0000-000000000000");
    EXPECT_EQ(BleShortIdOf(uuid), ~quint32(0xFFFFFFFFu + 2u));
}

// Stands in for the program's text lookup: the parser passes a key and puts the returned word into
// the display name. Any key but the red one gives "blue".
QString BleQualifierText(const QString& key)
{
    return key == QLatin1String("RollerkitRedQualifier") ? QStringLiteral("red") : QStringLiteral("blue");
}

struct AdvertisedNameCase
{
    const char* name;
    bool accepted;
    const char* display;
    int type;
    int colour;
    bool flagA;
    bool flagB;
};

TEST(BLEAdvertisedName, NamesGiveTypeColourAndFlags)
{
    // The symbol after '>' is added to 1024 for the type: '5' gives 1029, 'b' gives 1025, and '?',
    // which decodes to -1, gives 1023. A second symbol carries the options: 0 is red, 1 adds
    // flagA, 4 ('E') is blue, and 6 is blue with flagB. Polar and OHBT names need no serial
    // number, but the match is case-sensitive, so "polar" is refused.
    const AdvertisedNameCase cases[] = {
        {"Motion Cart 123-456>5", true, "Motion Cart, blue 123-456", 1029, 2, false, false},
        {"Motion Cart 123-456>50", true, "Motion Cart, red 123-456", 1029, 1, false, false},
        {"Motion Cart 123-456>51", true, "Motion Cart, red 123-456", 1029, 1, true, false},
        {"Motion Cart 123-456>5E", true, "Motion Cart, blue 123-456", 1029, 2, false, false},
        {"Motion Cart 123-456>56", true, "Motion Cart, blue 123-456", 1029, 2, false, true},
        // "Cart" at the start gets no qualifier text, only the colour.
        {"Cart 123-456>5", true, "Cart 123-456", 1029, 2, false, false},
        {"WDSS 123-456>1", true, "WDSS 123-456", 1025, 0, false, false},
        {"Temp 123-456>b1", true, "Temp 123-456", 1025, 0, true, false},
        {"Odd 123-456>?", true, "Odd 123-456", 1023, 0, false, false},
        {"Chest Polar H10", true, "Chest Polar H10", 24, 0, false, false},
        {"OHBT_Scout", true, "OHBT_Scout", 18, 0, false, false},
        {"OHBT_Polar", true, "OHBT_Polar", 24, 0, false, false},
        {"Motion X23-456>5", false, "", 0, 0, false, false},
        {"Motion 123-45X>5", false, "", 0, 0, false, false},
        {"Motion 123-456", false, "", 0, 0, false, false},
        {"Motion 123456>5", false, "", 0, 0, false, false},
        {"Motion 123-456>", false, "", 0, 0, false, false},
        {"polar", false, "", 0, 0, false, false},
        // Too short on the left of '-' for a serial number: must not read before the text.
        {"-456>5", false, "", 0, 0, false, false},
        {"1-456>5", false, "", 0, 0, false, false},
        {"12-456>5", false, "", 0, 0, false, false},
        {"", false, "", 0, 0, false, false},
    };
    for (const AdvertisedNameCase& c : cases) {
        // A fresh result for each row, because a name with one symbol does not write the flags and
        // values from the row before would show through.
        BLEAdvertisedName result;
        const bool accepted = ParseAdvertisedName(QString::fromUtf8(c.name), result, &BleQualifierText);
        ASSERT_EQ(accepted, c.accepted) << c.name;
        if (!accepted)
            continue;
        EXPECT_EQ(result.displayName, QString::fromUtf8(c.display)) << c.name;
        EXPECT_EQ(result.deviceTypeId, c.type) << c.name;
        EXPECT_EQ(result.colour, c.colour) << c.name;
        EXPECT_EQ(result.flagA, c.flagA) << c.name;
        EXPECT_EQ(result.flagB, c.flagB) << c.name;
    }
}

// A name without a second symbol says nothing about the flags, so the parser leaves them alone. A
// caller that reuses a result must reset them itself.
TEST(BLEAdvertisedName, ASingleSymbolLeavesTheCallersFlags)
{
    BLEAdvertisedName result;
    result.flagA = true;
    result.flagB = true;
    ASSERT_TRUE(ParseAdvertisedName(QStringLiteral("Force 123-456>3"), result, &BleQualifierText));
    EXPECT_TRUE(result.flagA);
    EXPECT_TRUE(result.flagB);
}

TEST(BLEAdvertisedName, SymbolsDecodeCaseBlind)
{
    // Upper and lower case letters both count from 0, so 'A' and 'a' share a value with '0'. A
    // symbol that is not in the set gives -1.
    const std::pair<char, int> cases[] = {{'0', 0},  {'9', 9},  {'A', 0},  {'Z', 25}, {'a', 0},
                                          {'z', 25}, {'*', 62}, {'#', 63}, {'-', -1}, {' ', -1}};
    for (const auto& c : cases)
        EXPECT_EQ(DecodeNameSymbol(QLatin1Char(c.first)), c.second) << c.first;
    // U+0663 is a digit in Unicode but not in ASCII, so a test with QChar::isDigit alone would
    // wrongly let it through.
    EXPECT_EQ(DecodeNameSymbol(QChar(0x0663)), -1);
}

// The smallest concrete device: it is connected exactly when its mark says so, and it counts its
// live instances.
class PlainBleDevice : public IBLEDevice
{
public:
    PlainBleDevice(const QString& name, const IMonotonicClock* clock) : IBLEDevice(name, 1025, clock)
    {
        ++s_alive;
    }
    ~PlainBleDevice() override { --s_alive; }
    bool IsConnected() const override { return GetConnectedMark(); }
    // Shared by all tests in this file, so a device that one test leaks would upset the counts
    // checked in a later one.
    static int s_alive;
};
int PlainBleDevice::s_alive = 0;

TEST(BLEDeviceRssi, TheWindowKeepsTheLastFiveSamples)
{
    FakeMonotonicClock clock;
    PlainBleDevice device(QStringLiteral("d"), &clock);
    // Before the first sample the figures fall back to -64 while the count stays 0, so only the
    // count tells a real reading from the default.
    EXPECT_EQ(device.GetRssi(), -64);
    EXPECT_EQ(device.GetRssiStats().count, 0);
    EXPECT_EQ(device.GetRssiStats().minimum, -64);

    // Six samples go into a window of five, so -90 drops out. The rest sum to -270, which gives
    // the average -54; had -90 stayed, it would be the minimum.
    for (int rssi : {-90, -50, -52, -54, -56, -58})
        device.AddRssiSample(rssi, -40);
    // A reading of 127 is ignored together with its reference. Otherwise the maximum would be 127
    // and the distance below would be worked out from reference 0 instead of -40.
    device.AddRssiSample(127, 0);
    const IBLEDevice::RssiStats stats = device.GetRssiStats();
    EXPECT_EQ(stats.count, 5);
    EXPECT_EQ(stats.average, -54);
    EXPECT_EQ(stats.minimum, -58);
    EXPECT_EQ(stats.maximum, -50);
    EXPECT_EQ(device.GetRssi(), -54);
    // Reference -40 against -54: 10^(14/20).
    EXPECT_NEAR(device.GetRelativeDistance(), 5.0119, 1e-3);
}

// The mean of -60 and -61 is -60.5, which integer division turns into -60; rounding down would
// give -61.
TEST(BLEDeviceRssi, AveragesTruncateTowardsZero)
{
    FakeMonotonicClock clock;
    PlainBleDevice device(QStringLiteral("d"), &clock);
    device.AddRssiSample(-60, 0);
    device.AddRssiSample(-61, 0);
    EXPECT_EQ(device.GetRssi(), -60);
}

TEST(BLEDeviceRssi, ResetKeepsTheNewestSample)
{
    FakeMonotonicClock clock;
    // The counts cover a window partly filled, exactly full, and wrapped once or more, since the
    // newest sample sits in a different place each time.
    for (int samples : {1, 3, 5, 6, 10}) {
        PlainBleDevice device(QStringLiteral("d"), &clock);
        for (int i = 1; i <= samples; ++i)
            device.AddRssiSample(-i, -i * 2);
        device.ResetRssi();
        const IBLEDevice::RssiStats stats = device.GetRssiStats();
        EXPECT_EQ(stats.count, 1) << samples;
        EXPECT_EQ(stats.average, -samples) << samples;
        // The reference came along too: 10^((-2n + n) / 20).
        EXPECT_NEAR(device.GetRelativeDistance(), std::pow(10.0, -samples / 20.0), 1e-9) << samples;
    }
    // With no samples there is nothing to keep, so the reset must not invent one.
    PlainBleDevice empty(QStringLiteral("e"), &clock);
    empty.ResetRssi();
    EXPECT_EQ(empty.GetRssiStats().count, 0);
}

// The limit is 2000 ms and is itself still fresh. The caller passes in the time, and a connected
// device is not stale however long it has been silent.
TEST(BLEDevice, StaleAfterItsTimeOutUnlessConnected)
{
    FakeMonotonicClock clock;
    PlainBleDevice device(QStringLiteral("d"), &clock);
    const qint64 seen = device.GetLastSeen();
    EXPECT_FALSE(device.IsStale(seen + 2000));
    EXPECT_TRUE(device.IsStale(seen + 2001));
    device.SetConnectedMark(true);
    EXPECT_FALSE(device.IsStale(seen + 100000));
}

// The base class has no link to close, so it returns false, yet it still clears all three marks
// and renews the last-seen time. The 700 ms step makes the renewed time differ from the time of
// creation.
TEST(BLEDevice, BaseDisconnectClearsTheMarks)
{
    FakeMonotonicClock clock;
    PlainBleDevice device(QStringLiteral("d"), &clock);
    device.SetConnectedMark(true);
    device.SetInUse(true);
    device.SetDiscovered(true);
    clock.AdvanceMs(700);
    EXPECT_FALSE(device.Disconnect());
    EXPECT_FALSE(device.GetConnectedMark());
    EXPECT_FALSE(device.IsInUse());
    EXPECT_FALSE(device.IsDiscovered());
    EXPECT_EQ(device.GetLastSeen(), device.NowMs());
}

// A scanner over the shared base with a list the test fills.
class ListedBleScanner : public ZBLEScanner
{
public:
    explicit ListedBleScanner(const IMonotonicClock* clock) : ZBLEScanner(clock) {}
    bool AdvertiseSyncName(const QString&) override { return false; }
    // Asking for the list also prunes it, so a test can lose a stale device just by looking. One
    // lock covers the pruning and the copying.
    void GetDevices(QVector<BLEDeviceRecord>& records) override
    {
        QMutexLocker lock(&m_mutex);
        PruneStaleDevices();
        records.clear();
        for (IBLEDevice* device : m_devices) {
            BLEDeviceRecord record;
            record.name = device->GetName();
            records.append(record);
        }
        SortByName(records);
    }
    // Counts the call and passes it on. Sleep and Resume reach these overrides too, which is how
    // the tests can see what they did.
    bool StartScan() override
    {
        ++starts;
        return ZBLEScanner::StartScan();
    }
    bool StopScan() override
    {
        ++stops;
        return ZBLEScanner::StopScan();
    }
    // The scanner owns the device; the returned pointer is good only until the device is pruned or
    // removed, or the scanner goes.
    PlainBleDevice* Add(const QString& name)
    {
        auto* device = new PlainBleDevice(name, m_clock);
        QMutexLocker lock(&m_mutex);
        m_devices.push_back(device);
        return device;
    }
    int starts = 0;
    int stops = 0;
};

QStringList ListedBleNames(ListedBleScanner& scanner)
{
    QVector<BLEDeviceRecord> records;
    scanner.GetDevices(records);
    QStringList names;
    for (const BLEDeviceRecord& record : records)
        names << record.name;
    return names;
}

TEST(ZBLEScanner, PruningSparesConnectedAndInUseDevices)
{
    FakeMonotonicClock clock;
    {
        // The inner scope destroys the scanner before the last check, which shows that it deletes
        // its remaining devices.
        ListedBleScanner scanner(&clock);
        scanner.Add(QStringLiteral("stale"));
        PlainBleDevice* connected = scanner.Add(QStringLiteral("connected"));
        connected->SetConnectedMark(true);
        PlainBleDevice* inUse = scanner.Add(QStringLiteral("in use"));
        inUse->SetInUse(true);
        // 2500 ms is past the 2000 ms limit for the three devices added so far. The one added next
        // starts at the new time.
        clock.AdvanceMs(2500);
        scanner.Add(QStringLiteral("fresh"));

        EXPECT_EQ(ListedBleNames(scanner), QStringList({"connected", "fresh", "in use"}));
        // Pruning renews the last-seen time of a connected device, so it does not go stale the
        // moment it disconnects.
        EXPECT_EQ(connected->GetLastSeen(), scanner.NowMs());
        EXPECT_EQ(PlainBleDevice::s_alive, 3);
    }
    EXPECT_EQ(PlainBleDevice::s_alive, 0);
}

// The whole name has to match, so "Temp" finds neither device. A successful find marks the device
// as in use, which protects it from pruning.
TEST(ZBLEScanner, FindMarksInUseAndRemoveDeletesOne)
{
    FakeMonotonicClock clock;
    ListedBleScanner scanner(&clock);
    scanner.Add(QStringLiteral("Temp 1"));
    PlainBleDevice* second = scanner.Add(QStringLiteral("Temp 2"));
    EXPECT_EQ(scanner.FindDevice(QStringLiteral("Temp")), nullptr);
    IBLEDevice* found = scanner.FindDevice(QStringLiteral("Temp 2"));
    ASSERT_EQ(found, second);
    EXPECT_TRUE(found->IsInUse());

    scanner.RemoveDevice(found);
    EXPECT_EQ(scanner.GetDeviceCount(), 1);
    EXPECT_EQ(scanner.FindDevice(QStringLiteral("Temp 2")), nullptr);
    // A null pointer does not mean "nothing" here: it removes the devices that are left.
    scanner.RemoveDevice(nullptr);
    EXPECT_EQ(scanner.GetDeviceCount(), 0);
    EXPECT_EQ(PlainBleDevice::s_alive, 0);
}

TEST(ZBLEScanner, StartScanRefreshesDevicesAndSleepResumesOnlyARunningScan)
{
    FakeMonotonicClock clock;
    ListedBleScanner scanner(&clock);
    PlainBleDevice* device = scanner.Add(QStringLiteral("d"));
    device->AddRssiSample(-70, 0);
    device->AddRssiSample(-50, 0);
    // 1900 ms stays below the stale limit, so the device is still listed when the scan starts.
    // Starting renews its last-seen time and cuts its samples to the newest.
    clock.AdvanceMs(1900);
    EXPECT_TRUE(scanner.StartScan());
    EXPECT_EQ(device->GetLastSeen(), scanner.NowMs());
    EXPECT_EQ(device->GetRssiStats().count, 1);
    EXPECT_TRUE(scanner.IsScanning());

    scanner.Sleep();
    EXPECT_FALSE(scanner.IsScanning());
    EXPECT_EQ(scanner.stops, 1);
    scanner.Resume();
    EXPECT_TRUE(scanner.IsScanning());
    EXPECT_EQ(scanner.starts, 2);
    // Resume without a sleep starts nothing; a sleep while stopped remembers nothing.
    scanner.Resume();
    // Once the scan has been stopped by request, Sleep has no running scan to remember, so the
    // Resume after it must leave the count of starts at 2.
    scanner.StopScan();
    scanner.Sleep();
    scanner.Resume();
    EXPECT_EQ(scanner.starts, 2);
    EXPECT_FALSE(scanner.IsScanning());
}

// An idle device keeps its handler, so whoever set it must clear it separately.
TEST(ZBLEScanner, DetachClearsTheSinksOfConnectedDevicesOnly)
{
    FakeMonotonicClock clock;
    ListedBleScanner scanner(&clock);
    IBLEDeviceEvents sink;
    PlainBleDevice* connected = scanner.Add(QStringLiteral("a"));
    PlainBleDevice* idle = scanner.Add(QStringLiteral("b"));
    connected->SetConnectedMark(true);
    connected->SetEventHandler(&sink);
    idle->SetEventHandler(&sink);
    scanner.DetachConnectedDevices();
    EXPECT_EQ(connected->GetEventHandler(), nullptr);
    EXPECT_EQ(idle->GetEventHandler(), &sink);
}

} // namespace
