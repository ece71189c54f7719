/*
 * Tests WinBLEScanner with a fake clock and a scripted backend. Each test starts with a scan
 * running; advertisements come in through the backend, on a thread that is joined before the call
 * returns, or straight through OnAdvertisementReceived. The scanner looks a new address up in the
 * backend before listing it, so a test adds the device there first. Results are read from the
 * GetDevices snapshot, which also drops stale devices, and time passes only when a test moves the
 * clock.
 */
#include "FakeBleBackend.h"
#include "RecordingBleSink.h"
#include "WinBLEDevice.h"
#include "WinBLEScanner.h"

#include "fakes/FakeMonotonicClock.h"
#include "support/TestTimeScale.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// A sensor with one notifying characteristic (0x2A37 on heart rate).
FakeBleBackend::Profile ScannedProfile(const QString& name)
{
    FakeBleBackend::Profile profile;
    profile.name = name;
    FakeBleBackend::Characteristic characteristic;
    characteristic.uuid = FakeBleBackend::BaseUuid(0x2A37);
    characteristic.handle = 5;
    profile.services.append({FakeBleBackend::BaseUuid(0x180D), {characteristic}, false});
    return profile;
}

IBleBackend::Advertisement Advert(quint64 address, const QString& name, qint16 rssi = -60)
{
    IBleBackend::Advertisement advertisement;
    advertisement.address = address;
    advertisement.localName = name;
    advertisement.rssi = rssi;
    return advertisement;
}

} // namespace

class WinBLEScannerTest : public ::testing::Test
{
protected:
    void SetUp() override { scanner.StartScan(); }

    // Lists a sensor named name at address.
    void List(quint64 address, const QString& name, qint16 rssi = -60)
    {
        // The backend must know the device before it is advertised, or the scanner's look-up finds
        // nothing to list. Advertise returns after its thread has ended, so the outcome is settled
        // when List returns.
        backend.AddDevice(address, ScannedProfile(name));
        backend.Advertise(Advert(address, name, rssi));
    }
    QStringList Names()
    {
        QVector<BLEDeviceRecord> records;
        // This is more than a read: taking the snapshot also removes stale devices, so calling
        // Names after moving the clock can shorten the list.
        scanner.GetDevices(records);
        QStringList names;
        for (const BLEDeviceRecord& record : records)
            names.append(record.name);
        return names;
    }

    // The scanner is declared last because it uses the clock and the backend: it is built after
    // them and destroyed before them.
    FakeMonotonicClock clock;
    FakeBleBackend backend;
    WinBLEScanner scanner{backend, &clock, 100};
};

TEST_F(WinBLEScannerTest, PolarBeltIsNamedByItsAddressThenByTheSystem)
{
    backend.AddDevice(0x0011A1B2C3D4ull, ScannedProfile(QStringLiteral("Polar H10 1A2B3C")));
    IBleBackend::Advertisement advertisement = Advert(0x0011A1B2C3D4ull, QStringLiteral("H10"));
    advertisement.hasCompanyId = true;
    advertisement.companyId = 107;
    backend.Advertise(advertisement);
    QVector<BLEDeviceRecord> records;
    scanner.GetDevices(records);
    ASSERT_EQ(records.size(), 1);
    // The system's name wins over the advertised "H10".
    EXPECT_EQ(records[0].name, QStringLiteral("Polar H10 1A2B3C"));
    EXPECT_EQ(records[0].deviceTypeId, 24);
    EXPECT_EQ(records[0].averageRssi, -60);
    EXPECT_EQ(records[0].relativeDistance, 0.0);
    EXPECT_FALSE(records[0].connected);

    // Without a name of its own the system gives, the address names it.
    backend.AddDevice(0x00FF0000ABCDull, ScannedProfile(QString()));
    // The advertisement is reused, so the company id is still set. With neither an advertised nor
    // a system name left, the low 32 bits of the address become eight hex digits: 0x00FF0000ABCD
    // gives "0000abcd".
    advertisement.address = 0x00FF0000ABCDull;
    advertisement.localName.clear();
    backend.Advertise(advertisement);
    EXPECT_TRUE(Names().contains(QStringLiteral("Polar 0000abcd")));
}

TEST_F(WinBLEScannerTest, DeviceTheSystemHoldsIsNotListed)
{
    FakeBleBackend::Profile profile = ScannedProfile(QStringLiteral("x"));
    // The advertised name would be accepted, so the status reported before any service is read is
    // the one thing that keeps the device off the list.
    profile.statusBefore = IBleBackend::Connected;
    backend.AddDevice(1, profile);
    backend.Advertise(Advert(1, QStringLiteral("Motion 123-456>1")));
    EXPECT_TRUE(Names().isEmpty());
}

TEST_F(WinBLEScannerTest, NamelessOrRejectedAdvertisementsChangeNothing)
{
    List(1, QStringLiteral("Motion 123-456>1"), -50);
    ASSERT_TRUE(scanner.HasDevice(1));
    IBLEDevice* device = scanner.FindDevice(QStringLiteral("Motion 123-456"));
    ASSERT_NE(device, nullptr);
    const qint64 seen = device->GetLastSeen();
    // Moving the clock makes an unwanted refresh visible, as the last-seen time would change.
    clock.AdvanceMs(1000);
    const QString rejected[] = {QString(), QStringLiteral("AB-123>1"), QStringLiteral("-12>3"),
                                QStringLiteral("Motion 123-456"), QStringLiteral("Something else")};
    for (const QString& name : rejected) {
        backend.Advertise(Advert(1, name, -90));
        backend.Advertise(Advert(2, name, -90));
    }
    // The signal strength tells as well: if one -90 were counted, the average with -50 would be
    // -70.
    EXPECT_EQ(device->GetLastSeen(), seen);
    EXPECT_EQ(device->GetRssi(), -50);
    EXPECT_EQ(scanner.GetDeviceCount(), 1);
}

TEST_F(WinBLEScannerTest, RepeatRefreshesOnlyLastSeenAndRssi)
{
    List(1, QStringLiteral("Motion 123-456>1"), -50);
    IBLEDevice* device = scanner.FindDevice(QStringLiteral("Motion 123-456"));
    ASSERT_NE(device, nullptr);
    clock.AdvanceMs(1000);
    // The address decides which device is meant, so the new name and type are ignored. The
    // strength is averaged: -50 and -70 give -60.
    backend.Advertise(Advert(1, QStringLiteral("Force 999-888>2"), -70));
    EXPECT_EQ(device->GetName(), QStringLiteral("Motion 123-456"));
    // The ">1" at the end of the advertised name is cut off and shows up as type 1025.
    EXPECT_EQ(device->GetDeviceTypeId(), 1025);
    EXPECT_EQ(device->GetLastSeen(), scanner.NowMs());
    EXPECT_EQ(device->GetRssi(), -60);
    EXPECT_EQ(scanner.GetDeviceCount(), 1);
}

TEST_F(WinBLEScannerTest, StartScanKeepsOnlyConnectedDevices)
{
    List(1, QStringLiteral("Motion 123-456>1"));
    List(2, QStringLiteral("Force 111-222>2"));
    IBLEDevice* kept = scanner.FindDevice(QStringLiteral("Force 111-222"));
    ASSERT_TRUE(kept->Connect(0));
    // A new scan clears the list but keeps connected devices: Motion was only listed and goes,
    // Force was connected and stays.
    EXPECT_TRUE(scanner.StartScan());
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Force 111-222")});
    // False is also the answer when a running scan is stopped, so it must not be read as a
    // failure.
    EXPECT_FALSE(scanner.StopScan());
    EXPECT_FALSE(scanner.IsScanning());
    EXPECT_FALSE(backend.IsWatching());
    // Stopped: advertisements no longer list anything.
    List(3, QStringLiteral("Light 333-444>3"));
    EXPECT_EQ(scanner.GetDeviceCount(), 1);
}

TEST_F(WinBLEScannerTest, SnapshotPrunesStaleDevicesSparingThoseInUseAndSortsByName)
{
    List(1, QStringLiteral("Zeta 123-456>1"));
    List(2, QStringLiteral("Alpha 123-456>1"));
    List(3, QStringLiteral("Mid 123-456>1"));
    List(4, QStringLiteral("Beta 123-456>1"));
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Alpha 123-456"), QStringLiteral("Beta 123-456"),
                                     QStringLiteral("Mid 123-456"), QStringLiteral("Zeta 123-456")}));
    // Looking a device up by name counts as using it, so Zeta is spared later without ever being
    // connected. Mid is spared as well; Alpha and Beta were never asked for and go.
    ASSERT_NE(scanner.FindDevice(QStringLiteral("Zeta 123-456")), nullptr);
    ASSERT_TRUE(scanner.FindDevice(QStringLiteral("Mid 123-456"))->Connect(0));
    // 15000 ms is the last age that still counts as fresh; the adapter test below uses 15001 to
    // step over it.
    clock.AdvanceMs(15000);
    EXPECT_EQ(Names().size(), 4) << "15 000 ms is not yet stale";
    // The clock jumps far ahead.
    clock.AdvanceMs(3600000);
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Mid 123-456"), QStringLiteral("Zeta 123-456")}));
}

// Two advertisements of one new address, the second handled while the first
// waits for the system: one device.
TEST_F(WinBLEScannerTest, OneDeviceForAnAddressAdvertisedTwiceAtOnce)
{
    backend.AddDevice(7, ScannedProfile(QStringLiteral("x")));
    bool nested = false;
    backend.onOpen = [&](quint64 address) {
        // The inner advertisement opens the device too and so calls this again; the flag stops the
        // recursion after one level.
        if (nested)
            return;
        nested = true;
        // This runs on the same thread, inside the outer call's look-up. A scanner that held a
        // non-recursive lock during the look-up would deadlock here.
        scanner.OnAdvertisementReceived(Advert(address, QStringLiteral("Motion 123-456>1"), -40));
    };
    scanner.OnAdvertisementReceived(Advert(7, QStringLiteral("Motion 123-456>1"), -80));
    EXPECT_EQ(scanner.GetDeviceCount(), 1);
    // The inner call lists the device with -40 and the outer one then finds it there and adds its
    // -80, which averages to -60. A second device would have kept a strength of its own.
    EXPECT_EQ(scanner.FindDevice(QStringLiteral("Motion 123-456"))->GetRssi(), -60);
}

TEST_F(WinBLEScannerTest, ThousandNewAddressesInASecond)
{
    QElapsedTimer timer;
    timer.start();
    for (quint64 address = 1; address <= 1000; ++address) {
        // The number is padded to four digits so that sorting by text matches sorting by number:
        // without it "S1000" would come before "S2".
        const QString name = QStringLiteral("S%1 123-456>1").arg(address, 4, 10, QLatin1Char('0'));
        backend.AddDevice(address, ScannedProfile(name));
        scanner.OnAdvertisementReceived(Advert(address, name));
    }
    const QStringList names = Names();
    ASSERT_EQ(names.size(), 1000);
    EXPECT_EQ(names.first(), QStringLiteral("S0001 123-456"));
    EXPECT_EQ(names.last(), QStringLiteral("S1000 123-456"));
    EXPECT_LT(timer.elapsed(), ScaledMs(10000));
}

TEST_F(WinBLEScannerTest, HungLookUpOfANewAddressIsCancelled)
{
    backend.AddDevice(1, ScannedProfile(QStringLiteral("x")));
    backend.SetCompletion(FakeBleBackend::Completion::Hang);
    QElapsedTimer timer;
    timer.start();
    backend.Advertise(Advert(1, QStringLiteral("Motion 123-456>1")));
    // Advertise waits for its thread, so the measured time includes the scanner's whole wait for
    // the hung look-up.
    EXPECT_LT(timer.elapsed(), ScaledMs(3000));
    EXPECT_EQ(backend.CancelCount(), 1);
    EXPECT_EQ(scanner.GetDeviceCount(), 0);
}

TEST_F(WinBLEScannerTest, NoAdapterListsNothing)
{
    FakeBleBackend absent;
    absent.adapterPresent = false;
    WinBLEScanner lonely(absent, &clock, 100);
    EXPECT_TRUE(lonely.StartScan());
    absent.Advertise(Advert(1, QStringLiteral("Motion 123-456>1")));
    // Called directly as well, so the look-up is tried even if the backend delivers no
    // advertisement without an adapter.
    lonely.OnAdvertisementReceived(Advert(1, QStringLiteral("Motion 123-456>1")));
    QVector<BLEDeviceRecord> records;
    lonely.GetDevices(records);
    EXPECT_TRUE(records.isEmpty());
    EXPECT_FALSE(lonely.StopScan());
}

// A connected device streaming notifications into a sink that looks devices
// up, while the device is removed (the sanitizers see any use after deletion).
TEST_F(WinBLEScannerTest, RemovalWhileNotificationsStream)
{
    struct LookingSink : RecordingBleSink
    {
        WinBLEScanner* scanner = nullptr;
        void OnRecvData(int id, const quint8* bytes, int length) override
        {
            // Runs on the streaming thread during the removal. If RemoveDevice waited for this
            // callback while holding a lock that HasDevice needs, both threads would be stuck.
            scanner->HasDevice(1);
            RecordingBleSink::OnRecvData(id, bytes, length);
        }
    } sink;
    sink.scanner = &scanner;
    // 5 is the handle of the 0x2A37 characteristic in ScannedProfile; SetNotify below names the
    // same one as 0x372A and starts the stream.
    backend.SetStream(5, 300, 0);
    List(1, QStringLiteral("Motion 123-456>1"));
    IBLEDevice* device = scanner.FindDevice(QStringLiteral("Motion 123-456"));
    ASSERT_TRUE(device->Connect(0));
    device->SetEventHandler(&sink);
    ASSERT_TRUE(device->SetNotify(0x372A, true));
    scanner.RemoveDevice(device);
    // The device is deleted by now and its pointer must not be used. The count may be anything
    // from 0 to 300, but it must not grow any more.
    const int delivered = sink.GetData().size();
    backend.WaitForStreams();
    EXPECT_EQ(sink.GetData().size(), delivered);
    EXPECT_EQ(scanner.GetDeviceCount(), 0);
}

// The adapter is removed while a device is connected and others are listed.
TEST_F(WinBLEScannerTest, AdapterRemovedMidScan)
{
    RecordingBleSink sink;
    List(1, QStringLiteral("Motion 123-456>1"));
    List(2, QStringLiteral("Force 111-222>2"));
    IBLEDevice* connected = scanner.FindDevice(QStringLiteral("Motion 123-456"));
    ASSERT_TRUE(connected->Connect(0));
    connected->SetEventHandler(&sink);

    backend.adapterPresent = false;
    backend.StopWatching();
    backend.Drop(1);
    EXPECT_EQ(sink.GetDisconnections(), (QVector<int>{-1}));
    EXPECT_FALSE(connected->Connect(0));
    List(3, QStringLiteral("Light 333-444>3"));
    // Motion and Force stay listed although the adapter is gone; Light can't be looked up and
    // isn't added.
    EXPECT_EQ(scanner.GetDeviceCount(), 2);
    // Not seen any more: gone after the stale time, but the one a command named.
    clock.AdvanceMs(15001);
    // Motion is no longer connected, yet it stays because FindDevice named it. Force was only
    // advertised, so one millisecond past the limit removes it.
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Motion 123-456")});
}
