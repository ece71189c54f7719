/*
 * Exercises the BLE bridge server against a fake backend at two levels. The first fixture runs the
 * server without its own thread or sockets: command frames go in through ReceiveBytes, act on the
 * scanner and its devices, and the frames written back are collected by an observer and decoded or
 * compared byte for byte. The second fixture uses real loopback sockets, with the test as the main
 * program: it connects to the server, which connects back to the test's command port. The server
 * works on the fixture's scanner and backend, so both must outlive it.
 */
#include "WinBLEServer.h"
#include "BridgeServerHarness.h"
#include "FakeBleBackend.h"
#include "WinBLEScanner.h"

#include "BridgeProtocol/BridgeMessageType.h"
#include "BridgeProtocol/BridgeMessageWriter.h"
#include "BridgeProtocol/BridgePeerCheck.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Transports/IBLEDevice.h"

#include "fakes/ScopedResourceFolder.h"
#include "support/MessageCapture.h"
#include "support/TestTimeScale.h"
#include "support/WaitUntil.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>

#include <atomic>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace BridgeServerKit;

namespace {

// A frame of the given type whose body is written by body (count fixed up).
template <class Body> QByteArray HandMadeFrame(quint16 type, Body body)
{
    // The count is written as 0 first and patched once the body's size is known. A frame of only
    // type 99 ends up as 00000002 0063.
    QByteArray frame;
    QDataStream stream(&frame, QIODevice::WriteOnly);
    stream.setVersion(kBridgeStreamVersion);
    stream << qint32(0) << type;
    body(stream);
    // The count covers the type and the body but not its own four bytes.
    const qint32 count = qint32(frame.size() - 4);
    // Most significant byte first, the order QDataStream uses by default for the rest of the
    // frame.
    frame[0] = char(count >> 24);
    frame[1] = char(count >> 16);
    frame[2] = char(count >> 8);
    frame[3] = char(count);
    return frame;
}

// A bare count with no frame behind it, for lengths a real writer would not produce. Going through
// quint32 keeps the shifts well defined for negative values: -1 becomes FF FF FF FF.
QByteArray LengthField(qint32 length)
{
    QByteArray bytes(4, '\0');
    bytes[0] = char(quint32(length) >> 24);
    bytes[1] = char(quint32(length) >> 16);
    bytes[2] = char(quint32(length) >> 8);
    bytes[3] = char(quint32(length));
    return bytes;
}

// The address a listening IPv4 socket of this port is bound to, as the
// kernel's socket table writes it (0100007F is 127.0.0.1).
QByteArray ListeningAddressOf(quint16 port)
{
    // An unreadable table and a port nobody listens on both give an empty result, which fails the
    // caller's comparison with 0100007F.
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return QByteArray();
    // The table writes ports as four upper-case hex digits after a colon, so port 8080 is looked
    // for as ":1F90".
    const QByteArray suffix = ":" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Field 1 is the local address with its port and field 3 the socket state, where 0A means
        // listening. The size check skips the empty piece after the last newline.
        if (fields.size() > 3 && fields[3] == "0A" && fields[1].endsWith(suffix))
            return fields[1].left(fields[1].size() - suffix.size());
    }
    return QByteArray();
}

} // namespace

// The dispatcher and the framing, on the test's thread with no sockets: each
// frame the server writes is collected.
class WinBLEServerDispatchTest : public ::testing::Test
{
protected:
    WinBLEServerDispatchTest()
    {
        // With neither a thread nor a listener, a command runs inside the ReceiveBytes call that
        // completes its frame. The 30 ms scan interval lets tests see repeated device records
        // quickly.
        WinBLEServer::Settings settings;
        settings.scanner = &scanner;
        settings.ownThread = false;
        settings.listen = false;
        settings.scanIntervalMs = 30;
        server = std::make_unique<WinBLEServer>(settings);
        server->SetFrameObserver([this](const QByteArray& frame) { written.append(frame); });
    }
    // Members are destroyed in reverse order, so the collecting vector would go before the server.
    // Resetting the server first keeps a frame written during its shutdown from reaching a
    // destroyed vector.
    ~WinBLEServerDispatchTest() override { server.reset(); }

    // Feeds one command and answers its reply; -1 when there was none.
    int Run(const QByteArray& frame)
    {
        // Replies are searched among the frames this call added, newest first, so one left from an
        // earlier command is not mistaken for the answer. A disconnect adds an event and then a
        // reply, and the reply is what counts.
        const int before = written.size();
        server->ReceiveBytes(frame);
        for (int i = written.size() - 1; i >= before; --i) {
            bool result = false;
            if (BridgeMessageReader::ReadReply(written[i], result))
                return result ? 1 : 0;
        }
        return -1;
    }

    // Scans and lists the sensor.
    void ListSensor(const QString& advertised = AdvertisedSensorName())
    {
        // The scan has to run before the advertisement arrives, and the profile is given to the
        // backend before the device is advertised. The device is expected in the scanner as soon
        // as Advertise returns.
        ASSERT_EQ(Run(BridgeMessageWriter::StartScan()), 1);
        backend.AddDevice(kSensorAddress, ServedProfile(advertised));
        backend.Advertise(SensorAdvert(kSensorAddress, advertised));
        ASSERT_TRUE(scanner.HasDevice(kSensorAddress));
    }
    IBLEDevice* Sensor() { return scanner.FindDevice(SensorName()); }

    // Keeps the order of writing, so first() is the oldest frame of that type.
    QVector<QByteArray> OfType(BridgeMessageType type) const
    {
        QVector<QByteArray> frames;
        for (const QByteArray& frame : written)
            if (TypeOf(frame) == type)
                frames.append(frame);
        return frames;
    }

    // The scanner holds on to the backend and the server to the scanner, hence this order of
    // declaration.
    FakeBleBackend backend;
    WinBLEScanner scanner{backend, nullptr, 200};
    std::unique_ptr<WinBLEServer> server;
    QVector<QByteArray> written;
};

// The reply 00000003 0003 01 reads as a count of 3, type 3 in two bytes, and one byte for true;
// the last byte is 00 for false.
TEST_F(WinBLEServerDispatchTest, ScanRepliesAreByteExact)
{
    EXPECT_EQ(Run(BridgeMessageWriter::StartScan()), 1);
    EXPECT_EQ(written.last(), QByteArray::fromHex("00000003000301"));
    EXPECT_TRUE(scanner.IsScanning());
    // Stopping is answered false even when it ends a running scan, so the scanner's own state is
    // what shows that it worked.
    EXPECT_EQ(Run(BridgeMessageWriter::StopScan()), 0);
    EXPECT_EQ(written.last(), QByteArray::fromHex("00000003000300"));
    EXPECT_FALSE(scanner.IsScanning());
    // A stop without a running scan still stops the scanner and answers false.
    EXPECT_EQ(Run(BridgeMessageWriter::StopScan()), 0);
}

// One frame that must be answered false, with a label that is printed when the check fails.
struct FalseCase
{
    const char* what;
    QByteArray frame;
};

class WinBLEServerFalseReplyTest : public WinBLEServerDispatchTest,
                                   public ::testing::WithParamInterface<FalseCase>
{
};

// The sensor is listed but not connected, so cases that use its name get past the lookup and fail
// for another reason than an unknown device. Seven bytes are a whole reply: four of count, two of
// type, one of result.
TEST_P(WinBLEServerFalseReplyTest, IsAnsweredFalse)
{
    ListSensor();
    EXPECT_EQ(Run(GetParam().frame), 0) << GetParam().what;
    EXPECT_EQ(written.last().size(), 7) << "one reply, nothing else";
}

const QString kNobody = QStringLiteral("Nobody 999-999");

// Three groups of frames: well-formed commands whose device is unknown or not connected, message
// types the server sends rather than obeys, and unknown or cut-off bodies. The handmade ones carry
// a correct frame count, so they pass the framing and fail when the body is read. In "string count
// past the frame" the string claims 0x7FFFFFFF bytes while ten follow.
INSTANTIATE_TEST_SUITE_P(
    CommandsAndStrayTypes, WinBLEServerFalseReplyTest,
    ::testing::Values(
        FalseCase{"connect unknown", BridgeMessageWriter::Connect(kNobody)},
        FalseCase{"disconnect unknown", BridgeMessageWriter::Disconnect(kNobody)},
        FalseCase{"notify unknown", BridgeMessageWriter::SetNotify(kNobody, 0x372A, true)},
        FalseCase{"send to unknown", BridgeMessageWriter::SendData(kNobody, 0x392A, "ab", true)},
        FalseCase{"send to a device not connected",
                  BridgeMessageWriter::SendData(SensorName(), 0x392A, "ab", true)},
        FalseCase{"reply type", BridgeMessageWriter::Reply(true)},
        FalseCase{"record type", BridgeMessageWriter::DeviceRecord(BridgeDeviceRecord())},
        FalseCase{"disconnected event", BridgeMessageWriter::DisconnectedEvent(SensorName(), 0)},
        FalseCase{"data event", BridgeMessageWriter::DataEvent(SensorName(), 1, "x")},
        FalseCase{"error event", BridgeMessageWriter::ErrorEvent(SensorName(), 1, 2)},
        FalseCase{"request failed event", BridgeMessageWriter::RequestFailedEvent(SensorName(), 1)},
        FalseCase{"unknown type", HandMadeFrame(99, [](QDataStream&) {})},
        FalseCase{"connect of only the type", HandMadeFrame(5, [](QDataStream&) {})},
        FalseCase{
            "string count past the frame",
            HandMadeFrame(5, [](QDataStream& s) { s << quint32(0x7FFFFFFF) << quint64(0) << quint16(0); })},
        FalseCase{"notify cut after the name",
                  HandMadeFrame(8, [](QDataStream& s) { s << SensorName() << quint16(0); })},
        FalseCase{"send data length over its data", HandMadeFrame(9,
                                                                  [](QDataStream& s) {
                                                                      // The array itself holds two bytes, but the separate
                                                                      // length after it claims 40.
                                                                      s << SensorName() << quint32(0x392A)
                                                                        << QByteArray("ab") << qint32(40)
                                                                        << true;
                                                                  })},
        FalseCase{"send data cut before reply wanted", HandMadeFrame(9, [](QDataStream& s) {
                      // Both the length and the reply-wanted flag are absent. The sender's wish
                      // cannot be read, and the answer is still false.
                      s << SensorName() << quint32(0x392A) << QByteArray("ab");
                  })}));

// A repeated connect is answered true, yet the device must keep the same handler object, which the
// pointer comparison shows.
TEST_F(WinBLEServerDispatchTest, ConnectTwiceKeepsTheFirstSink)
{
    ListSensor();
    EXPECT_EQ(Run(BridgeMessageWriter::Connect(SensorName())), 1);
    IBLEDevice* device = Sensor();
    ASSERT_NE(device, nullptr);
    IBLEDeviceEvents* sink = device->GetEventHandler();
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(Run(BridgeMessageWriter::Connect(SensorName())), 1);
    EXPECT_EQ(device->GetEventHandler(), sink);
}

TEST_F(WinBLEServerDispatchTest, DisconnectSendsCodeZeroBeforeItsReply)
{
    ListSensor();
    ASSERT_EQ(Run(BridgeMessageWriter::Connect(SensorName())), 1);
    // Drops the frames of listing and connecting, so index 0 and 1 below are those of the
    // disconnect.
    written.clear();
    EXPECT_EQ(Run(BridgeMessageWriter::Disconnect(SensorName())), 1);
    ASSERT_EQ(written.size(), 2);
    QString name;
    // Starts at a value the server does not send here, so a reader that left it unset could not
    // pass for code 0.
    qint32 code = -5;
    ASSERT_TRUE(BridgeMessageReader::ReadDisconnectedEvent(written[0], name, code));
    EXPECT_EQ(name, SensorName());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(TypeOf(written[1]), BridgeMessageType::Reply);
}

TEST_F(WinBLEServerDispatchTest, SendDataRepliesOnlyWhenAskedAndReachesTheDevice)
{
    ListSensor();
    ASSERT_EQ(Run(BridgeMessageWriter::Connect(SensorName())), 1);
    // Without a reply wanted, Run finds none and gives -1. The list of writes below shows that the
    // data still reached the device, ahead of the second write.
    EXPECT_EQ(Run(BridgeMessageWriter::SendData(SensorName(), WriteId(), QByteArray("\x01\x02", 2), false)),
              -1);
    EXPECT_EQ(Run(BridgeMessageWriter::SendData(SensorName(), WriteId(), QByteArray("\x03", 1), true)), 1);
    EXPECT_EQ(backend.Writes(), (QVector<QByteArray>{QByteArray("\x01\x02", 2), QByteArray("\x03", 1)}));

    // A failed write answers false and reports the failure as message 12.
    backend.SetWriteStatus(IBleBackend::AccessDenied);
    EXPECT_EQ(Run(BridgeMessageWriter::SendData(SensorName(), WriteId(), QByteArray("\x04", 1), true)), 0);
    // The event is waited for, since it need not have been written by the time the reply is.
    EXPECT_TRUE(WaitUntil([this] { return !OfType(BridgeMessageType::RequestFailedEvent).isEmpty(); }, 2000));
}

TEST_F(WinBLEServerDispatchTest, NotifyAnswersTheDevicesOutcomeAndForwardsNotifications)
{
    ListSensor();
    ASSERT_EQ(Run(BridgeMessageWriter::Connect(SensorName())), 1);
    // The first attempt makes the backend refuse the configuration, to show that the reply carries
    // the device's outcome and not merely that the command was understood.
    backend.SetConfigurationStatus(IBleBackend::ProtocolError);
    EXPECT_EQ(Run(BridgeMessageWriter::SetNotify(SensorName(), NotifyId(), true)), 0);
    backend.SetConfigurationStatus(IBleBackend::Success);
    EXPECT_EQ(Run(BridgeMessageWriter::SetNotify(SensorName(), NotifyId(), true)), 1);

    // The explicit length keeps the leading zero byte, which would otherwise end the literal; the
    // data event must carry all three bytes.
    const QByteArray value("\x00\xFF\x10", 3);
    backend.Notify(kSensorAddress, kNotifyHandle, value);
    ASSERT_TRUE(WaitUntil([this] { return !OfType(BridgeMessageType::DataEvent).isEmpty(); }, 2000));
    QString name;
    quint32 id = 0;
    QByteArray data;
    ASSERT_TRUE(
        BridgeMessageReader::ReadDataEvent(OfType(BridgeMessageType::DataEvent).first(), name, id, data));
    EXPECT_EQ(name, SensorName());
    EXPECT_EQ(id, NotifyId());
    EXPECT_EQ(data, value);

    // A drop by the device reaches the main program as code -1.
    backend.Drop(kSensorAddress);
    ASSERT_TRUE(WaitUntil([this] { return !OfType(BridgeMessageType::DisconnectedEvent).isEmpty(); }, 2000));
    // Preset to 0, the code of a disconnect the client asked for, so that -1 has to come from the
    // frame.
    qint32 code = 0;
    ASSERT_TRUE(BridgeMessageReader::ReadDisconnectedEvent(
        OfType(BridgeMessageType::DisconnectedEvent).first(), name, code));
    EXPECT_EQ(code, -1);
}

TEST_F(WinBLEServerDispatchTest, EventsOfADeviceNoLongerListedAreDropped)
{
    ListSensor();
    ASSERT_EQ(Run(BridgeMessageWriter::Connect(SensorName())), 1);
    // Two errors are sent, one for a name that is not listed and one for the sensor. Only the
    // second may become a frame.
    server->SendDeviceError(kNobody, 1, 2);
    server->SendDeviceError(SensorName(), 3, 4);
    // The server has no thread of its own here, so events queued for it are handled when the
    // test's thread processes them.
    QCoreApplication::processEvents();
    ASSERT_EQ(OfType(BridgeMessageType::ErrorEvent).size(), 1);
    QString name;
    qint32 a = 0;
    qint32 b = 0;
    ASSERT_TRUE(
        BridgeMessageReader::ReadErrorEvent(OfType(BridgeMessageType::ErrorEvent).first(), name, a, b));
    EXPECT_EQ(name, SensorName());
    // Checks both numbers and their order at once: 3 and 4 give 34, swapped they would give 43.
    EXPECT_EQ(a * 10 + b, 34);
}

TEST_F(WinBLEServerDispatchTest, HungBackendFailsTheConnectWithinItsWaitAndLaterCommandsAreAnswered)
{
    ListSensor();
    // From here on the fake does not complete its operations, so the connect can end only by the
    // wait running out.
    backend.SetCompletion(FakeBleBackend::Completion::Hang);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Run(BridgeMessageWriter::Connect(SensorName())), 0);
    EXPECT_LT(timer.elapsed(), ScaledMs(3000));
    // False is the normal answer to a stop. That it comes at all shows the hung connect has not
    // blocked the dispatcher.
    EXPECT_EQ(Run(BridgeMessageWriter::StopScan()), 0);
    EXPECT_EQ(Run(BridgeMessageWriter::StartScan()), 1);
}

TEST_F(WinBLEServerDispatchTest, RecordsGoOutWhileScanningOnly)
{
    ListSensor();
    // Two records from one advertisement show that listed devices are reported repeatedly while
    // the scan runs.
    ASSERT_TRUE(WaitUntil([this] { return OfType(BridgeMessageType::DeviceRecord).size() >= 2; }, 2000));
    BridgeDeviceRecord record;
    ASSERT_TRUE(
        BridgeMessageReader::ReadDeviceRecord(OfType(BridgeMessageType::DeviceRecord).first(), record));
    EXPECT_EQ(record.name, SensorName());
    EXPECT_EQ(record.deviceTypeId, 1025);

    // A second start does not add a second timer: records come at one pace.
    ASSERT_EQ(Run(BridgeMessageWriter::StartScan()), 1);
    // One stop must end the records although start was sent twice; a second timer left running
    // would show up below.
    ASSERT_EQ(Run(BridgeMessageWriter::StopScan()), 0);
    written.clear();
    // Five times the fixture's scan interval of 30, long enough for a surviving timer to write a
    // record.
    SpinEventLoop(150);
    EXPECT_TRUE(OfType(BridgeMessageType::DeviceRecord).isEmpty());
}

TEST_F(WinBLEServerDispatchTest, FramesAreCutFromTheStreamInOrder)
{
    // Two frames in one read: both, in order.
    server->ReceiveBytes(BridgeMessageWriter::StartScan() + BridgeMessageWriter::StopScan());
    // Two commands in one chunk must give two replies, true for the start and then false for the
    // stop.
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0], QByteArray::fromHex("00000003000301"));
    EXPECT_EQ(written[1], QByteArray::fromHex("00000003000300"));

    // Byte by byte: dispatched on the last byte.
    written.clear();
    // An unlisted name keeps the outcome simple: the finished frame yields a single false reply.
    const QByteArray frame = BridgeMessageWriter::Connect(kNobody);
    // Stops one byte short, so nothing may be dispatched before the last byte is fed in below.
    for (int i = 0; i < frame.size() - 1; ++i)
        server->ReceiveBytes(frame.mid(i, 1));
    EXPECT_TRUE(written.isEmpty());
    server->ReceiveBytes(frame.right(1));
    EXPECT_EQ(written, (QVector<QByteArray>{QByteArray::fromHex("00000003000300")}));
}

TEST_F(WinBLEServerDispatchTest, ImpossibleCountsAreRefusedAndTheBufferStartsAfresh)
{
    // 0 and 1 are too small for the two-byte type, -1 is negative, and the other two are too
    // large: the last is 65537, one more than 64 KiB.
    for (const qint32 count : {0, -1, 1, 0x7FFFFFFF, 64 * 1024 + 1}) {
        written.clear();
        // Unlike a malformed body, an impossible count gets no reply at all. If these six bytes
        // stayed in the buffer, the StartScan below would be read from the wrong offset.
        server->ReceiveBytes(LengthField(count) + QByteArray("\x00\x01", 2));
        EXPECT_TRUE(written.isEmpty()) << count;
        // The next well-formed command is read from a clean buffer.
        EXPECT_EQ(Run(BridgeMessageWriter::StartScan()), 1) << count;
    }
}

// The fixtures' string tables of the qualifier texts for the length of a
// test, then English and empty tables again.
struct BridgeStringTables
{
    BridgeStringTables()
    {
        ZHWResourceInfo::Instance()->SetDatasheetFolder(
            QStringLiteral(KINETRA_FIXTURES_DIR "/BridgeStrings"));
    }
    // The body runs before the resource folder member is destroyed, so English is loaded again
    // while the fixtures' folder is still in place.
    ~BridgeStringTables()
    {
        ZLocaleSettings::GetInstance().LoadAvailableLanguages(QStringLiteral("enu"), true);
        ZHWResourceInfo::Instance()->ResetForTests();
    }
    // As a member it is set up before the constructor's body, so the fixtures' folder is already
    // active when the datasheet folder is set.
    ScopedResourceFolder resources{ScopedResourceFolder::Fixtures()};
};

TEST_F(WinBLEServerDispatchTest, LanguageAnswersFalseAndSwitchesTheQualifierTexts)
{
    // Has to stand before the first language command, which reads the tables it puts in place.
    const BridgeStringTables tables;

    // The ending ">50" is not shown in the listed name; it selects a qualifier text, giving
    // "Motion Cart, red 123-456" in English and "Motion Cart, rot 123-456" in German.
    const QString cart = QStringLiteral("Motion Cart 123-456>50");
    // The reply is false although the switch takes effect, so success is judged by the name the
    // cart is listed under.
    EXPECT_EQ(Run(BridgeMessageWriter::SetResources(QStringLiteral("/elsewhere"), QStringLiteral("enu"))), 0);
    ListSensor(cart);
    EXPECT_NE(scanner.FindDevice(QStringLiteral("Motion Cart, red 123-456")), nullptr);

    EXPECT_EQ(Run(BridgeMessageWriter::SetResources(QStringLiteral("/elsewhere"), QStringLiteral("dex"))), 0);
    // A new scan lists the cart again, under the German qualifier.
    ASSERT_EQ(Run(BridgeMessageWriter::StartScan()), 1);
    // The name is put together when an advertisement is handled, so the cart has to advertise
    // again to be listed in the new language.
    backend.Advertise(SensorAdvert(kSensorAddress, cart));
    EXPECT_NE(scanner.FindDevice(QStringLiteral("Motion Cart, rot 123-456")), nullptr);
    EXPECT_EQ(scanner.FindDevice(QStringLiteral("Motion Cart, red 123-456")), nullptr);
}

// The stack's thread parses advertised names while the main program switches
// the language: the reload of the resource tables and the parsing take turns
// (a sanitized build reports it otherwise).
TEST_F(WinBLEServerDispatchTest, ALanguageSwitchDuringAdvertisementsLeavesTheNamesReadable)
{
    const BridgeStringTables tables;
    const QString cart = QStringLiteral("Motion Cart 123-456>50");
    EXPECT_EQ(Run(BridgeMessageWriter::SetResources(QStringLiteral("/elsewhere"), QStringLiteral("enu"))), 0);
    ListSensor(cart);

    // Atomic because the test's thread sets it while the advertising thread reads it.
    std::atomic<bool> stop{false};
    std::thread stack([&] {
        while (!stop.load())
            backend.Advertise(SensorAdvert(kSensorAddress, cart));
    });
    // Alternates between the two languages and ends with i = 39, which is odd and selects German.
    // The English name found at the end is therefore the one given at listing, not one rebuilt
    // from the current tables.
    for (int i = 0; i < 40; ++i)
        Run(BridgeMessageWriter::SetResources(QStringLiteral("/elsewhere"),
                                              i % 2 ? QStringLiteral("dex") : QStringLiteral("enu")));
    stop = true;
    // The thread uses local variables by reference, so it must have ended before the test returns.
    stack.join();
    // The listed device keeps the name it was listed under.
    EXPECT_NE(scanner.FindDevice(QStringLiteral("Motion Cart, red 123-456")), nullptr);
}

TEST_F(WinBLEServerDispatchTest, DestructionDisconnectsTheConnectedDevices)
{
    ListSensor();
    ASSERT_EQ(Run(BridgeMessageWriter::Connect(SensorName())), 1);
    // Fetched before the server goes. The device belongs to the scanner's side, which the fixture
    // keeps, so the pointer can still be used after the reset.
    IBLEDevice* device = Sensor();
    ASSERT_TRUE(device->IsConnected());
    server.reset();
    EXPECT_FALSE(device->IsConnected());
    EXPECT_EQ(device->GetEventHandler(), nullptr);
}

// Each connection hands the device a sink of its own; a session of
// reconnects keeps one at most, whether the client disconnects the device or
// the device drops by itself, also while notifications are under way.
TEST_F(WinBLEServerDispatchTest, ADevicesSinkIsFreedWhenItDisconnects)
{
    ListSensor();
    backend.SetStream(kNotifyHandle, 20, 0);
    // Even cycles end with a disconnect by the client and odd ones with a drop by the device, 20
    // of each. The driver count must go from 1 back to 0 every time.
    for (int cycle = 0; cycle < 40; ++cycle) {
        ASSERT_EQ(Run(BridgeMessageWriter::Connect(SensorName())), 1) << cycle;
        EXPECT_EQ(server->GetDriverCount(), 1) << cycle;
        ASSERT_EQ(Run(BridgeMessageWriter::SetNotify(SensorName(), NotifyId(), true)), 1) << cycle;
        if (cycle % 2 == 0) {
            EXPECT_EQ(Run(BridgeMessageWriter::Disconnect(SensorName())), 1) << cycle;
        } else {
            backend.Drop(kSensorAddress);
            // The dropped device's sink goes on the server's thread.
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(server->GetDriverCount(), 0) << cycle;
        EXPECT_EQ(Sensor()->GetEventHandler(), nullptr) << cycle;
    }
    // Lets outstanding notifications finish and queued events be handled before counting, so that
    // a late or doubled event would be seen.
    backend.WaitForStreams();
    QCoreApplication::processEvents();
    // Exactly one disconnected event per cycle, whichever side ended the connection.
    EXPECT_EQ(OfType(BridgeMessageType::DisconnectedEvent).size(), 40);

    // The sink of a new connection forwards as the first one did.
    written.clear();
    ASSERT_EQ(Run(BridgeMessageWriter::Connect(SensorName())), 1);
    ASSERT_EQ(Run(BridgeMessageWriter::SetNotify(SensorName(), NotifyId(), true)), 1);
    // No Notify call is made here: the data comes from the stream set up before the loop.
    ASSERT_TRUE(WaitUntil([this] { return !OfType(BridgeMessageType::DataEvent).isEmpty(); }, 2000));
    EXPECT_EQ(server->GetDriverCount(), 1);
}

// The connections: the server on its own thread, the test as the main program.
class WinBLEServerSocketTest : public ::testing::Test
{
protected:
    // Listening on port 0 lets the system pick a free port, which tests read back with
    // GetListenPort. The peer check is taken from the fixture at this moment, so a test that
    // replaces it must do so before calling this.
    std::unique_ptr<WinBLEServer> MakeServer(quint16 listenPort = 0)
    {
        WinBLEServer::Settings settings;
        settings.scanner = &scanner;
        settings.listenPort = listenPort;
        settings.commandPort = program.GetCommandPort();
        settings.peerUid = peerUid;
        return std::make_unique<WinBLEServer>(settings);
    }

    FakeBleBackend backend;
    WinBLEScanner scanner{backend, nullptr, 200};
    MainProgramEnd program;
    std::function<qint64(quint16, quint16)> peerUid;
};

TEST_F(WinBLEServerSocketTest, ListensOnLoopbackAndConnectsBackToTheCommandPort)
{
    auto server = MakeServer();
    ASSERT_TRUE(server->IsListening());
    EXPECT_EQ(ListeningAddressOf(server->GetListenPort()), QByteArray("0100007F")) << "loopback only";
    ASSERT_TRUE(program.Connect(server->GetListenPort()));
    EXPECT_EQ(program.ReplySocket().peerAddress(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_TRUE(program.Command(BridgeMessageWriter::StartScan()));
    EXPECT_EQ(program.TakeTaken().last(), QByteArray::fromHex("00000003000301"));
    // A false result could mean a false reply or none at all; this flag tells the two apart.
    bool replied = false;
    EXPECT_FALSE(program.Command(BridgeMessageWriter::StopScan(), &replied));
    EXPECT_TRUE(replied);
}

TEST_F(WinBLEServerSocketTest, ATakenPortIsReportedAndNothingListens)
{
    // Holds a port for the length of the test, so the server's own attempt to listen on it must
    // fail.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    // Must exist before the server is made, since the failure to listen is reported during its
    // construction.
    MessageCapture capture;
    auto server = MakeServer(holder.serverPort());
    EXPECT_FALSE(server->IsListening());
    EXPECT_TRUE(capture.GetLines().join('\n').contains(QStringLiteral("cannot listen")));
}

TEST_F(WinBLEServerSocketTest, AClientGoneMidFrameLeavesTheNextOneAnEmptyBuffer)
{
    auto server = MakeServer();
    ASSERT_TRUE(program.Connect(server->GetListenPort()));
    ASSERT_TRUE(WaitUntil([&] { return server->HasClient(); }));
    // Nine bytes are the count, the type and three bytes of the body, so the server is left
    // holding an incomplete frame.
    program.Write(BridgeMessageWriter::Connect(QStringLiteral("Half a name")).left(9));
    // Gives the fragment time to arrive before the connection closes.
    SpinEventLoop(30);
    program.Close();
    // The server serves one client at a time, so connecting again before it has let go of the
    // first would be refused.
    ASSERT_TRUE(WaitUntil([&] { return !server->HasClient(); }));

    ASSERT_TRUE(program.Connect(server->GetListenPort()));
    // Were the nine bytes still buffered, this command would be swallowed as the rest of the
    // earlier frame and get no proper answer.
    EXPECT_TRUE(program.Command(BridgeMessageWriter::StartScan()));
}

TEST_F(WinBLEServerSocketTest, AnImpossibleCountClosesBothConnections)
{
    auto server = MakeServer();
    ASSERT_TRUE(program.Connect(server->GetListenPort()));
    // Where the socketless fixture merely sees the buffer cleared, a served client loses its
    // connections. A new connection must then work normally.
    program.Write(LengthField(-1) + QByteArray(8, '\x01'));
    EXPECT_TRUE(program.WaitForServerToClose());
    ASSERT_TRUE(program.Connect(server->GetListenPort()));
    EXPECT_TRUE(program.Command(BridgeMessageWriter::StartScan()));
}

TEST_F(WinBLEServerSocketTest, ASecondClientIsRefusedWhileOneIsServed)
{
    auto server = MakeServer();
    ASSERT_TRUE(program.Connect(server->GetListenPort()));
    // Makes sure the first client holds the place before the second one tries.
    ASSERT_TRUE(WaitUntil([&] { return server->HasClient(); }));

    QTcpSocket intruder;
    intruder.connectToHost(QHostAddress::LocalHost, server->GetListenPort());
    // The system may complete the TCP connection before the server closes it, so refusal shows as
    // the socket ending up unconnected, not as a failed connect.
    EXPECT_TRUE(WaitUntil([&] { return intruder.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(program.CommandListener().hasPendingConnections()) << "no second command connection";
    EXPECT_TRUE(program.Command(BridgeMessageWriter::StartScan())) << "the first client is still served";
}

TEST_F(WinBLEServerSocketTest, AConnectionOfAnotherUserIsRefused)
{
    std::atomic<int> asked{0};
    // Claims that the peer runs under the next user id. The counter is atomic because the check
    // may be called on the server's thread.
    peerUid = [&asked](quint16, quint16) {
        ++asked;
        return qint64(::getuid()) + 1;
    };
    MessageCapture messages;
    auto server = MakeServer();
    QTcpSocket stranger;
    quint16 strangerPort = 0;
    // The local port is noted while connected, since the socket forgets it on closing and the
    // expected log line needs it.
    QObject::connect(&stranger, &QTcpSocket::connected, [&] { strangerPort = stranger.localPort(); });
    stranger.connectToHost(QHostAddress::LocalHost, server->GetListenPort());
    EXPECT_TRUE(WaitUntil([&] { return stranger.state() == QAbstractSocket::UnconnectedState; }));
    // One question is enough: the client is refused on its own connection, before the server
    // connects to the command port.
    EXPECT_EQ(asked.load(), 1);
    EXPECT_FALSE(server->HasClient());
    EXPECT_FALSE(program.CommandListener().hasPendingConnections());
    EXPECT_TRUE(messages.GetLines().contains(
        QStringLiteral("WinBLEServer: refused a connection: port %1 is held by user %2, not this user")
            .arg(strangerPort)
            .arg(qint64(::getuid()) + 1)));
}

// Another user listening on the command port first: the server connects
// there, finds a stranger, drops the client and runs none of its commands.
TEST_F(WinBLEServerSocketTest, ACommandPortOfAnotherUserIsNotObeyed)
{
    const quint16 commandPort = program.GetCommandPort();
    // The incoming client passes as the same user and only the holder of the command port is
    // foreign, so the refusal must come from the second check.
    peerUid = [commandPort](quint16 peerPort, quint16) {
        return peerPort == commandPort ? qint64(::getuid()) + 1 : qint64(::getuid());
    };
    MessageCapture messages;
    auto server = MakeServer();
    std::atomic<int> commands{0};
    server->SetCommandObserver([&commands](const QByteArray&) { ++commands; });
    QTcpSocket reply;
    reply.connectToHost(QHostAddress::LocalHost, server->GetListenPort());
    // The server does connect back before it can ask who holds the port, so a pending connection
    // is expected here.
    ASSERT_TRUE(WaitUntil([&] { return program.CommandListener().hasPendingConnections(); }));
    std::unique_ptr<QTcpSocket> command(program.CommandListener().nextPendingConnection());
    // The listener is the parent of the sockets it hands out; detaching this one leaves the
    // unique_ptr as its sole owner.
    command->setParent(nullptr);
    // Sent on the foreign connection: if it were obeyed, the command count would rise and the
    // scanner would start.
    command->write(BridgeMessageWriter::StartScan());
    command->flush();
    EXPECT_TRUE(WaitUntil([&] { return reply.state() == QAbstractSocket::UnconnectedState; }));
    // Leaves time for a command that was read late to show itself before the checks that nothing
    // ran.
    SpinEventLoop(100);
    EXPECT_FALSE(server->HasClient());
    EXPECT_EQ(commands.load(), 0);
    EXPECT_FALSE(scanner.IsScanning());
    EXPECT_TRUE(messages.GetLines().join('\n').contains(
        QStringLiteral("WinBLEServer: dropping the client: its command port is another user's: port %1 is "
                       "held by user %2, not this user")
            .arg(commandPort)
            .arg(qint64(::getuid()) + 1)));
}

// A client that sends commands but never reads what comes back is dropped
// once the unread bytes pass the bound, and the next client is served.
TEST_F(WinBLEServerSocketTest, AClientThatReadsNothingIsDroppedPastTheBound)
{
    auto server = MakeServer();
    ASSERT_TRUE(program.Connect(server->GetListenPort()));
    // Scanning and listing come first because events for a device that is not listed are dropped
    // and would add no unread bytes.
    ASSERT_TRUE(program.Command(BridgeMessageWriter::StartScan()));
    backend.AddDevice(kSensorAddress, ServedProfile(AdvertisedSensorName()));
    backend.Advertise(SensorAdvert(kSensorAddress, AdvertisedSensorName()));
    ASSERT_TRUE(scanner.HasDevice(kSensorAddress));
    // The test's end keeps at most this much; the rest waits in the kernel and then in the server.
    program.ReplySocket().setReadBufferSize(64 * 1024);

    MessageCapture messages;
    // Large enough to fill the buffers quickly, yet below 64 KiB per event.
    const QByteArray data(60000, 'x');
    const auto* bytes = reinterpret_cast<const quint8*>(data.constData());
    // Ends the loop even if the client is not dropped. At eight times the bound, there is room for
    // what the kernel and the test's socket take in before the server's own backlog grows.
    const qint64 limit = 8 * kBridgeMaxUnsentBytes;
    // Each round adds 16 events of 60000 bytes, 960000 bytes of data, and then lets the event loop
    // run.
    for (qint64 sent = 0; sent < limit && server->HasClient(); sent += 16 * data.size()) {
        for (int i = 0; i < 16; ++i)
            server->SendDataReceived(SensorName(), int(NotifyId()), bytes, data.size());
        SpinEventLoop(5);
    }
    // The drop happens on the server's thread and may follow the last round, so it is waited for.
    ASSERT_TRUE(WaitUntil([&] { return !server->HasClient(); }));
    EXPECT_TRUE(messages.GetLines().join('\n').contains(
        QStringLiteral("WinBLEServer: dropping the client: it left more than %1 bytes of replies and events "
                       "unread")
            .arg(kBridgeMaxUnsentBytes)));

    ASSERT_TRUE(program.Connect(server->GetListenPort()));
    EXPECT_TRUE(program.Command(BridgeMessageWriter::StartScan()));
}

// Both directions of a loopback connection: the connecting end's socket and
// the accepted one (still waiting in the listener's queue) are named with
// their owner; a connection the table does not list is refused.
TEST_F(WinBLEServerSocketTest, TheKernelNamesTheOwnerOfALoopbackPeer)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    ASSERT_TRUE(client.waitForConnected(ScaledMs(2000)));
    const qint64 me = qint64(::getuid());
    // The first port is the end whose owner is asked for and the second the end asking, so
    // swapping them below looks at the accepted side.
    EXPECT_EQ(BridgePeerCheck::GetLoopbackPeerUid(client.localPort(), listener.serverPort()), me);
    EXPECT_EQ(BridgePeerCheck::GetLoopbackPeerUid(listener.serverPort(), client.localPort()), me);
    // No connection joins these two ports, so no owner is found and the answer is -1.
    EXPECT_EQ(BridgePeerCheck::GetLoopbackPeerUid(client.localPort(), quint16(listener.serverPort() + 1)),
              -1);

    const BridgePeerCheck kernel;
    QString refusal;
    // A match leaves the refusal text empty, while a mismatch below fills it with the port and the
    // owner found.
    EXPECT_TRUE(kernel.IsSameUser(listener.serverPort(), client.localPort(), &refusal));
    EXPECT_TRUE(refusal.isEmpty());
    const quint16 nobody = quint16(listener.serverPort() + 1);
    EXPECT_FALSE(kernel.IsSameUser(nobody, client.localPort(), &refusal));
    EXPECT_EQ(refusal, QStringLiteral("port %1 is held by user -1, not this user").arg(nobody));
    // An owner that cannot be determined counts as a different user, so the check answers false.
    // The text argument may be left out.
    const BridgePeerCheck unknown([](quint16, quint16) { return qint64(-1); });
    EXPECT_FALSE(unknown.IsSameUser(listener.serverPort(), client.localPort()));
}
