// The whole road of a game's run, from the device to the data store: with
// every creator registered as at start-up, an emulated power interface with
// the motion sensor plugged at the USB seam becomes an interface whose sensor
// the repository follows with its columns, and a run recorded through the
// repository's run control holds the cart's trajectory. Unplugging the
// device mid-run loses nothing recorded, and a calculated column over the
// position computes its rows while the run is recorded.
#include "StartupFixture.h"

#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataSources/Independent/ZTimeMeasurement.h"
#include "DataSources/Sensor/ZSensorMeasurement.h"
#include "DataSources/Timers/ZDataTimer.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "Foundation/Timers/ZTimer.h"
#include "Foundation/Timers/ZTimerElapsedEventArgs.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareInterfaces/ErrorEventArgs.h"
#include "Interfaces/GraniteInterface.h"
#include "Interfaces/TrellisInterface.h"
#include "Transports/USBToSerialDriver.h"
#include "emulators/EmulatedMotionCart.h"
#include "emulators/GraniteEmulator.h"
#include "emulators/UsbSerialBridgeEmulator.h"
#include "emulators/TrellisEmulator.h"
#include "fakes/ScriptedCalculationExpression.h"
#include "support/TestTimeScale.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <chrono>
#include <cmath>
#include <future>
#include <vector>

namespace {

constexpr int kMotionSensor = EmulatedMotionCart::kMotionSensor;
constexpr int kPositionId = 1;
constexpr double kPeriod = 0.05;
constexpr int kRunGroup = 1;
constexpr int kContinuous = 1;

struct Samples
{
    std::vector<double> times;
    std::vector<double> values;
};

Samples Read(const ZDataSet& dataSet)
{
    Samples samples;
    for (uint32_t i = 0; i < dataSet.GetFullDataCount(); ++i) {
        ZDataValue t;
        ZDataValue v;
        EXPECT_EQ(dataSet.GetFullIndependentAtIndex(i, t), ZData::DataError::NoError);
        EXPECT_EQ(dataSet.GetFullDataAtIndex(i, v), ZData::DataError::NoError);
        samples.times.push_back(t.ToDouble());
        samples.values.push_back(v.ToDouble());
    }
    return samples;
}

// The samples are the cart's positions at 0, 0.05, ... within 1 mm.
void ExpectTrajectory(const Samples& samples, size_t count)
{
    ASSERT_EQ(samples.times.size(), count) << "no gaps and no duplicates";
    for (size_t k = 0; k < count; ++k) {
        EXPECT_NEAR(samples.times[k], kPeriod * double(k), 1e-9) << k;
        EXPECT_NEAR(samples.values[k], EmulatedMotionCart::Distance(kPeriod * double(k)), 0.001) << k;
    }
}

// A subscriber of the position's samples whose first handler stops the run
// and has another thread rescan, which takes the manager's sampling lock, and
// waits for it with a time-out: the lock must be free while the samples are
// handed over.
struct LockTakingSubscriber : ZEventHandlerHost
{
    void OnNewData(Zuzer::IDataStreamProvider&, Zuzer::ZNewDataEventArgs& args)
    {
        pairs += args.GetRecordCount();
        if (rescan.valid())
            return;
        hardware->StopSampling(false, false);
        rescan = std::async(std::launch::async, [this] { hardware->Rescan(); });
        tookLock = rescan.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    }
    NorvaHardware* hardware = nullptr;
    // Waited for after the poll when the handler gave up on it.
    std::future<void> rescan;
    bool tookLock = false;
    qint64 pairs = 0;
};

struct ErrorCodes : ZEventHandlerHost
{
    void On(Zuzer::IZuzer&, Zuzer::ErrorEventArgs& args) { codes.push_back(args.GetErrorCode()); }
    std::vector<int> codes;
};

} // namespace

// The road's run on the started program.
class MotionRoadTest : public StartedProgramTest
{
protected:
    // The power interface with the motion sensor on its first port, plugged
    // and found by a rescan.
    TrellisEmulator* PlugDynamo()
    {
        auto device = std::make_unique<TrellisEmulator>(kDynamoProduct, 2);
        device->AttachSensor(0, EmulatedMotionCart::MotionSensor());
        return Plug(std::move(device));
    }
    NorvaSensor* PluggedSensor() const
    {
        const QVector<Zuzer::IInterface*> interfaces = hardware->GetInterfaces();
        auto* trellis = interfaces.size() == 1 ? dynamic_cast<TrellisInterface*>(interfaces[0]) : nullptr;
        return trellis ? dynamic_cast<NorvaSensor*>(trellis->GetChannel(0)->GetSensor()) : nullptr;
    }
    ZSensorMeasurement* ColumnOf(Zuzer::IMeasurement* measurement) const
    {
        return dynamic_cast<ZSensorMeasurement*>(repository->FindLiveSource(measurement->GetEUID()));
    }
    ZDataTimer* DataTimer() const { return dynamic_cast<ZDataTimer*>(repository->GetDataTimer()); }
    // Polls the interfaces as the manager's poll timer does, every few
    // milliseconds, until the condition holds or 10 s pass; with events, the
    // GUI thread's timers and posted work run between the polls.
    template <class Condition> bool PollUntil(Condition done, bool events = false)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done() && elapsed.elapsed() < ScaledMs(10000)) {
            ZTimerElapsedEventArgs args(-1);
            hardware->GetPollTimer()->Elapsed.Raise(*hardware->GetPollTimer(), args);
            if (events)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            QThread::msleep(2);
        }
        return done();
    }
    // The game's run: 10 s, continuous.
    void BeginRun(int number)
    {
        repository->BeginDataCollection(kRunGroup, number, QStringLiteral("Run %1").arg(number), kContinuous,
                                        0.0, false, 10.0);
        ASSERT_EQ(hardware->StartSampling(false), Zuzer::ZuzerError::Ok);
    }
    void EndRun()
    {
        hardware->StopSampling(true, false);
        repository->EndDataCollection();
    }
};

TEST_F(MotionRoadTest, APluggedMotionSensorRecordsATenSecondRunIntoItsColumns)
{
    TrellisEmulator* emulator = PlugDynamo();
    NorvaSensor* sensor = PluggedSensor();
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->GetSensorId(), kMotionSensor);
    EXPECT_EQ(hardware->GetInterfaces()[0]->GetInterfaceType(), kDynamoType);
    EXPECT_EQ(hardware->GetInterfaces()[0]->GetUsbDriver(), emulator);

    // The repository follows every measurement the sensor shows with a
    // column bound to it.
    const std::vector<Zuzer::IMeasurement*> measurements = sensor->GetMeasurements();
    ASSERT_FALSE(measurements.empty());
    for (Zuzer::IMeasurement* measurement : measurements) {
        ZSensorMeasurement* column = ColumnOf(measurement);
        ASSERT_NE(column, nullptr) << measurement->GetName().toStdString();
        EXPECT_EQ(column->GetHardwareMeasurement(), measurement);
    }
    Zuzer::IMeasurement* position = sensor->FindMeasurementById(kPositionId);
    ASSERT_NE(position, nullptr);
    ZSensorMeasurement* positionColumn = ColumnOf(position);
    ASSERT_NE(positionColumn, nullptr);
    ASSERT_NE(dynamic_cast<ZTimeMeasurement*>(repository->GetMasterTimeMeasurement()), nullptr);
    ZDataTimer* timer = DataTimer();
    ASSERT_NE(timer, nullptr);
    ASSERT_DOUBLE_EQ(sensor->GetSamplePeriod(true), kPeriod);

    // The run ends when the data timer reaches the stop: every column has
    // recorded up to 10 s.
    BeginRun(1);
    emulator->AdvanceTime(10.5);
    ASSERT_TRUE(PollUntil([&] { return timer->GetIncludeStopTime(); }))
        << Read(*positionColumn->FindDataSet(kRunGroup, 1)).times.size() << " positions";
    ZDataValue now;
    timer->GetTimerValue(now);
    EXPECT_NEAR(now.ToDouble(), 10.0, 1e-9);
    const Samples times = Read(*timer->GetRecordingDataSet());
    EndRun();

    const ZDataSet* run = positionColumn->FindDataSet(kRunGroup, 1);
    ASSERT_NE(run, nullptr);
    // 0 ... 10 s: the sample at the stop time closes the run.
    ExpectTrajectory(Read(*run), 201);
    ASSERT_FALSE(times.values.empty());
    EXPECT_NEAR(times.values.back(), 10.0, 1e-9);
}

// Only the start-up's creators make the calculated column's run bundle: the
// column reads the position through it on its worker while the run records.
TEST_F(MotionRoadTest, ACalculatedColumnOverThePositionComputesItsRowsDuringARecordedRun)
{
    std::unique_ptr<_ThreadWithMessageQueueQT> queue(_ThreadWithMessageQueueQT::Create());
    queue->AttachToThread(QThread::currentThread());
    TrellisEmulator* emulator = PlugDynamo();
    NorvaSensor* sensor = PluggedSensor();
    ASSERT_NE(sensor, nullptr);
    ZSensorMeasurement* position = ColumnOf(sensor->FindMeasurementById(kPositionId));
    ASSERT_NE(position, nullptr);

    // Twice the position, row by row.
    ScriptedCalculationExpression expression;
    ZCalculationSupport::CalcInputBinding binding;
    binding.source = position->GetEUID();
    expression.bindings.append(binding);
    auto owned = std::make_unique<ZCalculationMeasurement>();
    ZCalculationMeasurement* doubled = owned.get();
    repository->AddDataSource(std::move(owned));
    // The column goes, whatever the outcome, before the expression it holds.
    const auto remove = [this](ZCalculationMeasurement* column) {
        repository->RemoveDataSource(column);
        repository->FlushPendingDeletions();
    };
    std::unique_ptr<ZCalculationMeasurement, decltype(remove)> removal(doubled, remove);
    doubled->SetExpression(&expression, true, false);

    BeginRun(1);
    emulator->AdvanceTime(4.0);
    const auto rowsOf = [&](ZCalculationMeasurement& column) -> uint32_t {
        const ZDataSet* run = position->FindDataSet(kRunGroup, 1);
        const ZDataSet* output = run ? column.GetDataSet(run->GetDataSetID()) : nullptr;
        return output ? output->GetDataCount() : 0;
    };
    // Rows are computed while the run is still being recorded.
    ASSERT_TRUE(PollUntil([&] { return rowsOf(*doubled) >= 40; }, true)) << rowsOf(*doubled) << " rows";
    EXPECT_TRUE(repository->IsCollecting());
    EndRun();

    const ZDataSet* run = position->FindDataSet(kRunGroup, 1);
    ASSERT_NE(run, nullptr);
    const uint32_t recorded = run->GetDataCount();
    ASSERT_TRUE(PollUntil([&] { return rowsOf(*doubled) == recorded; }, true))
        << rowsOf(*doubled) << " rows of " << recorded;
    ZDataSet* output = doubled->GetDataSet(run->GetDataSetID());
    for (uint32_t row = 0; row < recorded; ++row) {
        ZDataValue in;
        ZDataValue out;
        ASSERT_EQ(run->GetDataAtIndex(row, in), ZData::DataError::NoError);
        ASSERT_EQ(output->GetDataAtIndex(row, out), ZData::DataError::NoError);
        EXPECT_NEAR(out.ToDouble(), 2.0 * in.ToDouble(), 1e-12) << row;
    }
}

TEST_F(MotionRoadTest, UnpluggingMidRunKeepsEverySampleAndTheRepositoryRecordsOn)
{
    TrellisEmulator* emulator = PlugDynamo();
    NorvaSensor* sensor = PluggedSensor();
    ASSERT_NE(sensor, nullptr);
    Zuzer::IMeasurement* position = sensor->FindMeasurementById(kPositionId);
    ZSensorMeasurement* column = ColumnOf(position);
    ASSERT_NE(column, nullptr);
    const QUuid columnId = column->GetEUID();
    ErrorCodes errors;
    hardware->HardwareError.AddHandler(MakeDelegate(&errors, &ErrorCodes::On));

    // Four seconds into the run the cable comes out.
    BeginRun(1);
    emulator->AdvanceTime(4.0);
    ASSERT_TRUE(PollUntil([&] {
        const ZDataSet* first = column->FindDataSet(kRunGroup, 1);
        return first && first->GetFullDataCount() >= 80;
    }));
    emulator->Unplug();
    ASSERT_TRUE(PollUntil([&] { return !errors.codes.empty(); })) << "the interface reports the lost device";
    EndRun();
    usbDevices->Unplug(emulator);
    hardware->Rescan();

    // The sensor's column holds a run, so the sensor is in use: the interface
    // stays listed, without its device, waiting for it with the sensor on its
    // channel, and the column keeps its run whole.
    ASSERT_EQ(hardware->GetInterfaces().size(), 1);
    EXPECT_EQ(hardware->GetInterfaces()[0]->GetUsbDriver(), nullptr);
    EXPECT_EQ(PluggedSensor(), sensor);
    ASSERT_EQ(repository->FindLiveSource(columnId), column);
    const ZDataSet* recorded = column->FindDataSet(kRunGroup, 1);
    ASSERT_NE(recorded, nullptr);
    ExpectTrajectory(Read(*recorded), 80);

    // Plugged in again, the waiting interface takes the device and the same
    // sensor records the next run into the same column, beside the first.
    TrellisEmulator* again = PlugDynamo();
    ASSERT_EQ(hardware->GetInterfaces().size(), 1);
    EXPECT_EQ(hardware->GetInterfaces()[0]->GetUsbDriver(), again);
    ASSERT_EQ(PluggedSensor(), sensor);
    ASSERT_EQ(ColumnOf(sensor->FindMeasurementById(kPositionId)), column);
    BeginRun(2);
    again->AdvanceTime(2.0);
    ASSERT_TRUE(PollUntil([&] {
        const ZDataSet* second = column->FindDataSet(kRunGroup, 2);
        return second && second->GetFullDataCount() >= 40;
    }));
    EndRun();
    ExpectTrajectory(Read(*column->FindDataSet(kRunGroup, 2)), 40);
    ExpectTrajectory(Read(*column->FindDataSet(kRunGroup, 1)), 80);
}

TEST_F(MotionRoadTest, ASubscriberMayTakeTheManagersLockWhileItsSamplesArrive)
{
    TrellisEmulator* emulator = PlugDynamo();
    NorvaSensor* sensor = PluggedSensor();
    ASSERT_NE(sensor, nullptr);
    auto* position = dynamic_cast<Zuzer::IDataStreamProvider*>(sensor->FindMeasurementById(kPositionId));
    ASSERT_NE(position, nullptr);
    LockTakingSubscriber subscriber;
    subscriber.hardware = hardware;
    position->NewData.AddHandler(MakeDelegate(&subscriber, &LockTakingSubscriber::OnNewData));

    BeginRun(1);
    emulator->AdvanceTime(1.0);
    PollUntil([&] { return subscriber.rescan.valid(); });
    ASSERT_TRUE(subscriber.rescan.valid()) << "no samples arrived";
    subscriber.rescan.wait();
    EXPECT_TRUE(subscriber.tookLock) << "the samples were handed over under the manager's lock";
    EXPECT_GT(subscriber.pairs, 0);
    EXPECT_FALSE(hardware->IsSampling());
    position->NewData.RemoveHandler(MakeDelegate(&subscriber, &LockTakingSubscriber::OnNewData));
    EndRun();
}

// A device that goes before any sample flows: already gone when it is
// opened (nothing answers), or after its sensor was found but before the
// run starts (the run is refused). Either way the next rescan takes the
// interface away and the repository keeps no column of a sensor that
// recorded nothing.
TEST_F(MotionRoadTest, ADeviceGoneBeforeTheRunLeavesNothingBehind)
{
    for (const bool detected : {false, true}) {
        SCOPED_TRACE(detected ? "after detection" : "at opening");
        auto device = std::make_unique<TrellisEmulator>(kDynamoProduct, 2);
        device->AttachSensor(0, EmulatedMotionCart::MotionSensor());
        if (!detected)
            device->Unplug();
        TrellisEmulator* emulator = Plug(std::move(device));
        ASSERT_EQ(hardware->GetInterfaces().size(), 1);
        NorvaSensor* sensor = PluggedSensor();
        EXPECT_EQ(sensor != nullptr, detected);
        QUuid columnId;
        if (sensor) {
            columnId = sensor->FindMeasurementById(kPositionId)->GetEUID();
            ASSERT_NE(repository->FindLiveSource(columnId), nullptr);
            emulator->Unplug();
            EXPECT_NE(hardware->StartSampling(false), Zuzer::ZuzerError::Ok);
            EXPECT_FALSE(hardware->IsSampling());
        }
        usbDevices->Unplug(emulator);
        hardware->Rescan();
        EXPECT_TRUE(hardware->GetInterfaces().isEmpty());
        if (!columnId.isNull()) {
            EXPECT_EQ(repository->FindLiveSource(columnId), nullptr);
        }
    }
}

// A sensor that a document keeps waiting for its device, and a measurement
// the game switched off, have columns but no samples: the run still reaches
// its stop on the samples that flow.
TEST_F(MotionRoadTest, ColumnsWithoutSamplesDoNotHoldTheRunOpen)
{
    auto* waiting = dynamic_cast<NorvaSensor*>(hardware->AddSensorById(1130));
    ASSERT_NE(waiting, nullptr);
    ASSERT_EQ(waiting->GetInterface(), nullptr);
    Zuzer::IMeasurement* waitingPosition = waiting->FindMeasurementById(kPositionId);
    ASSERT_NE(waitingPosition, nullptr);
    ASSERT_NE(ColumnOf(waitingPosition), nullptr) << "the waiting sensor has its columns";

    TrellisEmulator* emulator = PlugDynamo();
    NorvaSensor* plugged = PluggedSensor();
    ASSERT_NE(plugged, nullptr);
    constexpr int kAccelerationId = 3;
    Zuzer::IMeasurement* acceleration = plugged->FindMeasurementById(kAccelerationId);
    ASSERT_NE(acceleration, nullptr);
    acceleration->SetSwitchedOff(true);
    ZDataTimer* timer = DataTimer();
    ASSERT_NE(timer, nullptr);
    BeginRun(1);
    emulator->AdvanceTime(10.5);
    EXPECT_TRUE(PollUntil([&] { return timer->GetIncludeStopTime(); }));
    EXPECT_EQ(ColumnOf(acceleration)->FindDataSet(kRunGroup, 1)->GetFullDataCount(), 0u)
        << "a switched-off measurement records nothing";
    ZDataValue now;
    timer->GetTimerValue(now);
    EXPECT_NEAR(now.ToDouble(), 10.0, 1e-9);
    EndRun();
}

// The older Granite reaches the program through a USB-to-serial bridge: the
// manager's serial detection finds it, the start-up's creator makes the real
// interface on the bridge's port, and a motion sensor on its first digital
// input records the echo times the device streams.
TEST_F(MotionRoadTest, AGraniteBehindASerialBridgeIsFoundAndItsMotionSensorRecords)
{
    hardware->UsbArrivals().SetSerialBridgeCreator(
        []() -> std::unique_ptr<IUSBToSerialDriver> { return std::make_unique<USBToSerialDriver>(true); });
    auto device = std::make_shared<GraniteEmulator>();
    GraniteEmulator& granite = *device;
    // The run's configuration block carries 32 bytes after its command.
    granite.SetWriteLength(0x0A, 32);
    auto bridge = std::make_unique<UsbSerialBridgeEmulator>();
    UsbSerialBridgeEmulator* wire = bridge.get();
    // The bridge, which the USB manager owns, keeps the device it carries.
    bridge->SetPeer([device](const QByteArray& written) { device->ReceiveSerial(written); });
    granite.SetSerialSink([wire](const QByteArray& bytes) { wire->SendToHost(bytes); });
    Plug(std::move(bridge));
    ASSERT_TRUE(WaitUntil(
        [this] {
            return !hardware->UsbArrivals().IsProbingSerialPorts() && !hardware->GetInterfaces().isEmpty();
        },
        ScaledMs(30000)));
    auto* interface = dynamic_cast<GraniteInterface*>(hardware->GetInterfaces()[0]);
    ASSERT_NE(interface, nullptr) << "the start-up's creator makes the Granite";
    ASSERT_NE(interface->GetSerialPort(), nullptr);
    ASSERT_GT(interface->GetChannelCount(), 5) << "its channels come from the installed datasheets";
    // The installed datasheet gives its signal generator an output.
    ASSERT_EQ(interface->GetOutputs().size(), 1);
    EXPECT_EQ(interface->GetOutputs()[0], interface->GetChannel(GraniteInterface::kOutputChannel)->GetOutput());

    auto* sensor = dynamic_cast<NorvaSensor*>(
        interface->AddSensorToChannel(interface->GetChannel(5), kMotionSensor, false));
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(interface->GetChannel(6)->GetSensor(), sensor) << "the echo takes the next line";
    sensor->SetSamplePeriod(kPeriod);
    Zuzer::IMeasurement* position = sensor->FindMeasurementById(kPositionId);
    ASSERT_NE(position, nullptr);
    ZSensorMeasurement* positionColumn = ColumnOf(position);
    ASSERT_NE(positionColumn, nullptr);

    BeginRun(1);
    ASSERT_TRUE(WaitUntil([&] { return granite.IsStreaming(); }, ScaledMs(5000)));
    // One echo record of the first line a period, its time growing.
    QByteArray records;
    for (int k = 0; k < 20; ++k) {
        const quint16 echo = quint16(3000 + 100 * k);
        records.append(char(0x51));
        records.append(char(echo >> 8)).append(char(echo & 0xFF));
        records.append(QByteArray(4, '\0'));
    }
    granite.SendSamples(records);
    const auto recorded = [&] {
        const ZDataSet* run = positionColumn->FindDataSet(kRunGroup, 1);
        return run ? run->GetFullDataCount() : 0u;
    };
    // The first echo of a run only starts the sensor's count.
    ASSERT_TRUE(PollUntil([&] { return recorded() >= 19u; }, true))
        << recorded() << " positions; configuration " << interface->GetConfigBlock().toHex(' ').constData();
    const Samples samples = Read(*positionColumn->FindDataSet(kRunGroup, 1));
    EndRun();
    EXPECT_EQ(samples.values.size(), 19u);
    for (size_t k = 1; k < samples.values.size(); ++k) {
        EXPECT_NEAR(samples.times[k] - samples.times[k - 1], kPeriod, 1e-9) << k;
        EXPECT_GT(samples.values[k], samples.values[k - 1]) << "longer echoes are farther";
    }
}
