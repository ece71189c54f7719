// The computer's own sensors: inert without platform sources (as the program
// runs), and, given sources, the records each channel's sensor reads, the
// sound sensor's frames, the position sensor's read error and the sound
// source that follows its sensor being switched off.
#include "InterfaceModelFixture.h"

#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaTriggerState.h"
#include "Interfaces/OnBoardSensorInterface.h"
#include "Interfaces/OnBoardSensorSource.h"

#include <QtEndian>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A platform source whose records and answers the test sets; its calls go
// into a log shared by the test.
class ScriptedOnBoardSource : public OnBoardSensorSource
{
public:
    // The log is borrowed, not owned, and must outlive the source, because a source can still be
    // called while its interface is being destroyed.
    explicit ScriptedOnBoardSource(std::vector<std::string>* log) : m_log(log) {}
    void Release() override { m_log->push_back("release"); }
    void SetSamplePeriod(double seconds) override { m_log->push_back("period " + std::to_string(seconds)); }
    void Stop() override { m_log->push_back("stop"); }
    // Hands over the pending bytes and empties the buffer even when readWorks is false. A test can
    // therefore tell from pending.size() whether a read took place at all: unchanged means the
    // source was never asked.
    bool ReadPending(QByteArray& records) override
    {
        records.append(pending);
        pending.clear();
        return readWorks;
    }
    bool IsAvailable() const override { return available; }
    void SetFirstSetting(double a) override { m_log->push_back("first " + std::to_string(a)); }
    // Keeps the parameter order of the interface, b before a, so the log line shows the two values
    // in the order they were passed.
    void SetSecondSetting(double b, double a) override
    {
        m_log->push_back("second " + std::to_string(b) + " " + std::to_string(a));
    }
    void SetThirdSetting(int c, double d) override
    {
        m_log->push_back("third " + std::to_string(c) + " " + std::to_string(d));
    }
    // Connect and Disconnect only write to the log; this answer changes only when a test sets the
    // field.
    bool IsSourceConnected() const override { return connected; }
    void Connect() override { m_log->push_back("connect"); }
    void Disconnect() override { m_log->push_back("disconnect"); }

    QByteArray pending;
    bool readWorks = true;
    bool available = true;
    bool connected = true;

private:
    std::vector<std::string>* m_log;
};

// Packs each value as four little-endian bytes whatever the host's byte order, so {7, 8} becomes
// 07 00 00 00 08 00 00 00.
QByteArray Int32Records(std::initializer_list<qint32> values)
{
    QByteArray bytes;
    for (qint32 value : values) {
        uchar word[4];
        qToLittleEndian(value, word);
        bytes.append(reinterpret_cast<const char*>(word), 4);
    }
    return bytes;
}

QByteArray DoubleRecords(std::initializer_list<double> values)
{
    QByteArray bytes;
    for (double value : values) {
        // The double's bit pattern is copied into an integer of the same size, so that the byte
        // order can be fixed without changing the value.
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        uchar word[8];
        qToLittleEndian(bits, word);
        bytes.append(reinterpret_cast<const char*>(word), 8);
    }
    return bytes;
}

// The log is a fixture member while each test holds its interface in a local variable, so entries
// written by the interface's destructor still have somewhere to go.
class OnBoardSensorInterfaceTest : public InterfaceModelTest
{
protected:
    // Puts the matching built-in sensor on every channel but installs no source. A test adds
    // sources only to the channels it wants to drive.
    std::unique_ptr<OnBoardSensorInterface> MakeWithSensors()
    {
        auto made = std::make_unique<OnBoardSensorInterface>(&datasheets, Host());
        for (int channel = 0; channel < OnBoardSensorInterface::kChannelCount; ++channel)
            made->AddSensorToChannel(made->GetChannel(channel),
                                     OnBoardSensorInterface::SensorIdOfChannel(channel), false);
        return made;
    }
    // Passes ownership of a new scripted source to the interface and returns a plain pointer for
    // scripting it. The pointer is usable only as long as the interface keeps that source.
    ScriptedOnBoardSource* Source(OnBoardSensorInterface& onBoard, int channel)
    {
        auto source = std::make_unique<ScriptedOnBoardSource>(&log);
        ScriptedOnBoardSource* kept = source.get();
        onBoard.SetSource(channel, std::move(source));
        return kept;
    }
    // Gives null when the channel carries no sensor or one that is not a NorvaSensor.
    NorvaSensor* SensorOf(OnBoardSensorInterface& onBoard, int channel)
    {
        return dynamic_cast<NorvaSensor*>(onBoard.GetChannel(channel)->GetSensor());
    }
    // Needs a sensor with at least one measurement, since front() on an empty list is undefined.
    // The sensor keeps ownership of the result.
    NorvaMeasurement* First(NorvaSensor* sensor) { return sensor->GetAllMeasurements().front().get(); }

    std::vector<std::string> log;
};

TEST_F(OnBoardSensorInterfaceTest, WithoutSourcesEveryOperationIsNeutral)
{
    // Created before the interface, so that errors reported while it is built and given its
    // sensors would be collected too.
    ManagerNotices notices(*hardware);
    auto onBoard = MakeWithSensors();
    EXPECT_EQ(onBoard->GetName(), QStringLiteral("OnBoardSensors"));
    EXPECT_EQ(onBoard->GetInterfaceType(), 23);
    ASSERT_EQ(onBoard->GetChannelCount(), 5);
    for (int channel = 0; channel < 5; ++channel) {
        ASSERT_NE(SensorOf(*onBoard, channel), nullptr) << channel;
        EXPECT_EQ(SensorOf(*onBoard, channel)->GetSensorId(),
                  OnBoardSensorInterface::SensorIdOfChannel(channel));
    }
    EXPECT_TRUE(onBoard->IsConnected());
    EXPECT_TRUE(onBoard->PrepareSampling());
    EXPECT_TRUE(onBoard->StartSampling(0));
    // The first argument is the trigger state; null makes this a poll without a trigger.
    NorvaPollContext poll(nullptr, hardware, nullptr, nullptr);
    onBoard->PollForData(poll);
    EXPECT_TRUE(onBoard->StopSampling());
    // With nothing to read the instant value falls back to zero, whereas the rounding below hands
    // back the requested period unchanged.
    EXPECT_EQ(onBoard->ReadInstantValue(First(SensorOf(*onBoard, 0))), 0.0);
    EXPECT_EQ(onBoard->RoundSamplePeriod(SensorOf(*onBoard, 0), 0.0123, false), 0.0123);
    onBoard->SetOnBoardParameters(1, 2, 3, 4);
    onBoard->ResetSampleState();
    EXPECT_TRUE(notices.errors.empty());
    EXPECT_TRUE(log.empty());
}

TEST_F(OnBoardSensorInterfaceTest, ListsTheBuiltInSensorOfAChannelType)
{
    auto onBoard = std::make_unique<OnBoardSensorInterface>(&datasheets, Host());
    // The ids do not rise with the channel type: type 1 is 2014 while type 3 is 2013. Types 5 and
    // -1 lie just outside the valid range at either end, and their id column is not checked.
    const struct
    {
        int type;
        bool listed;
        int sensorId;
    } cases[] = {{0, true, 2012}, {1, true, 2014}, {2, true, 2015}, {3, true, 2013},
                 {4, true, 2017}, {5, false, 0},   {-1, false, 0}};
    for (const auto& c : cases) {
        QVector<QPair<QString, int>> sensors;
        EXPECT_EQ(onBoard->ListSelectableSensors(c.type, sensors), c.listed) << c.type;
        if (c.listed) {
            ASSERT_EQ(sensors.size(), 1);
            EXPECT_EQ(sensors[0].second, c.sensorId);
        }
    }
}

TEST_F(OnBoardSensorInterfaceTest, APollPassesEachChannelsPendingRecordsToItsSensor)
{
    auto onBoard = MakeWithSensors();
    // Only channels 0 and 3 get a source, so the poll also has to pass over three channels that
    // have a sensor but nothing to read.
    ScriptedOnBoardSource* motion = Source(*onBoard, 0);
    ScriptedOnBoardSource* light = Source(*onBoard, 3);
    StreamPairs motionPairs(*First(SensorOf(*onBoard, 0)));
    StreamPairs lightPairs(*First(SensorOf(*onBoard, 3)));
    ASSERT_TRUE(onBoard->StartSampling(0));
    // Twelve integers are 48 bytes, two 24-byte records, and the first measurement takes the
    // leading integer of each: 11 and 12. The light sensor's eight bytes are a single record, of
    // which the first measurement takes 7 and not 8.
    motion->pending = Int32Records({11, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0});
    light->pending = Int32Records({7, 8});
    NorvaPollContext poll(nullptr, hardware, nullptr, nullptr);
    onBoard->PollForData(poll);
    EXPECT_EQ(motionPairs.values, (std::vector<double>{11, 12}));
    EXPECT_EQ(lightPairs.values, std::vector<double>{7});

    // A sensor switched off is not read.
    SensorOf(*onBoard, 3)->SetUserTurnedOn(false);
    light->pending = Int32Records({9, 9});
    onBoard->PollForData(poll);
    EXPECT_EQ(lightPairs.values, std::vector<double>{7});
    // ReadPending would have emptied the buffer, so two untouched 4-byte integers show that the
    // source was not even asked.
    EXPECT_EQ(light->pending.size(), 8);
}

TEST_F(OnBoardSensorInterfaceTest, StartGivesActiveSensorsPeriodsAndStopStopsEverySource)
{
    auto onBoard = MakeWithSensors();
    Source(*onBoard, 0);
    Source(*onBoard, 4);
    SensorOf(*onBoard, 4)->SetUserTurnedOn(false);
    SensorOf(*onBoard, 0)->SetSamplePeriod(0.25);
    // Drops whatever the setup above logged, so that only the calls made by StartSampling are
    // compared.
    log.clear();
    ASSERT_TRUE(onBoard->StartSampling(0));
    // A single entry: channel 4 has a source too, but its sensor is off and it gets no period.
    EXPECT_EQ(log, std::vector<std::string>{"period " + std::to_string(0.25)});
    log.clear();
    EXPECT_TRUE(onBoard->StopSampling());
    // Stopping, unlike starting, also reaches the source of the sensor that is switched off.
    EXPECT_EQ(log, (std::vector<std::string>{"stop", "stop"}));
}

TEST_F(OnBoardSensorInterfaceTest, AnUnavailablePositionSensorIsADataReadError)
{
    ManagerNotices notices(*hardware);
    auto onBoard = MakeWithSensors();
    ScriptedOnBoardSource* position = Source(*onBoard, 2);
    position->pending = Int32Records({1, 2});
    NorvaPollContext poll(nullptr, hardware, nullptr, nullptr);
    onBoard->PollForData(poll);
    EXPECT_TRUE(notices.errors.empty());

    position->available = false;
    position->pending = Int32Records({3, 4});
    onBoard->PollForData(poll);
    // One poll of the unavailable sensor reports exactly one error; the poll before it reported
    // none.
    EXPECT_EQ(notices.errors, std::vector<int>{int(Zuzer::ZuzerError::DataReadError)});
    // The eight bytes are still pending, so the unavailable source was not read.
    EXPECT_EQ(position->pending.size(), 8);
}

TEST_F(OnBoardSensorInterfaceTest, UnderATriggerTheSoundRecordsBecomeOneFramePerMeasurement)
{
    auto onBoard = MakeWithSensors();
    NorvaSensor* sound = SensorOf(*onBoard, 1);
    sound->SetSamplePeriod(0.001);
    ScriptedOnBoardSource* source = Source(*onBoard, 1);
    const auto& measurements = sound->GetAllMeasurements();
    StreamPairs level(*measurements[0]);
    StreamPairs other(*measurements[1]);
    NorvaTriggerState trigger(*hardware);
    trigger.SetTriggerMeasurement(measurements[0].get());
    // Six doubles form three records of two. The first measurement takes the second double of each
    // record (2.5, 4.5, 6.5) and the second measurement takes the first (1.5, 3.5, 5.5).
    source->pending = DoubleRecords({1.5, 2.5, 3.5, 4.5, 5.5, 6.5});
    NorvaPollContext poll(&trigger, hardware, nullptr, nullptr);
    onBoard->PollForData(poll);
    // The expected times are built from the period the sensor reports, not from the 0.001
    // requested above, and count from zero within the frame.
    const double period = sound->GetSamplePeriod(true);
    EXPECT_EQ(level.values, (std::vector<double>{2.5, 4.5, 6.5}));
    EXPECT_EQ(other.values, (std::vector<double>{1.5, 3.5, 5.5}));
    EXPECT_EQ(level.times, (std::vector<double>{0.0, period, 2 * period}));
    // One block started and one finished means that the three records arrived as a single complete
    // frame, not as three.
    EXPECT_EQ(level.blocksStarted, 1);
    EXPECT_EQ(level.blocksFinished, 1);
    EXPECT_EQ(other.blocksFinished, 1);
}

TEST_F(OnBoardSensorInterfaceTest, AnInstantReadingDecodesOnlyTheFirstPendingRecord)
{
    auto onBoard = MakeWithSensors();
    ScriptedOnBoardSource* light = Source(*onBoard, 3);
    // Sixteen bytes are two light records; the answer has to be 42 from the first and not 43 from
    // the later one.
    light->pending = Int32Records({42, 0, 43, 0});
    EXPECT_EQ(onBoard->ReadInstantValue(First(SensorOf(*onBoard, 3))), 42.0);
    // The scripted source still delivers its bytes when the read fails, so a result of 0 rather
    // than 44 shows that they are not decoded.
    light->readWorks = false;
    light->pending = Int32Records({44, 0});
    EXPECT_EQ(onBoard->ReadInstantValue(First(SensorOf(*onBoard, 3))), 0.0);
}

TEST_F(OnBoardSensorInterfaceTest, TheSoundSourceFollowsItsSensorAndTakesTheParametersInOrder)
{
    auto onBoard = MakeWithSensors();
    Source(*onBoard, 1);
    log.clear();
    // Switching the sensor of another channel must leave the sound source alone.
    SensorOf(*onBoard, 0)->SetUserTurnedOn(false);
    EXPECT_TRUE(log.empty());
    SensorOf(*onBoard, 1)->SetUserTurnedOn(false);
    EXPECT_EQ(log, std::vector<std::string>{"disconnect"});
    log.clear();
    SensorOf(*onBoard, 1)->SetUserTurnedOn(true);
    EXPECT_EQ(log, std::vector<std::string>{"connect"});
    log.clear();
    // With a = 1, b = 2, c = 3 and d = 4, the first setting takes a, the second takes b and then a
    // again, and the third takes c and d. The calls must come in that order.
    onBoard->SetOnBoardParameters(1.0, 2.0, 3, 4.0);
    EXPECT_EQ(log, (std::vector<std::string>{"first " + std::to_string(1.0),
                                             "second " + std::to_string(2.0) + " " + std::to_string(1.0),
                                             "third 3 " + std::to_string(4.0)}));
    log.clear();
    // Destroying the interface disconnects the sound source, and neither a stop nor a release is
    // logged with it.
    onBoard.reset();
    EXPECT_EQ(log, std::vector<std::string>{"disconnect"});
}

TEST_F(OnBoardSensorInterfaceTest, ResetSampleStateCatchesTheSharedCounterUp)
{
    auto onBoard = std::make_unique<OnBoardSensorInterface>(&datasheets, Host());
    auto shared = std::make_unique<OnBoardSensorInterface::SharedBuffer>();
    // Ownership moves to the interface below; this pointer is kept to look at the buffer
    // afterwards.
    OnBoardSensorInterface::SharedBuffer* buffer = shared.get();
    buffer->flag = true;
    // The two counters start out different, so finding 17 in the second one proves that the reset
    // copied it from the first.
    buffer->counters[0] = 17;
    onBoard->SetSharedBuffer(std::move(shared));
    onBoard->ResetSampleState();
    EXPECT_FALSE(buffer->flag);
    EXPECT_EQ(buffer->counters[1], 17);
}

// The installed datasheet set: each channel lists its built-in sensor by
// name, and the accelerometer decodes its 24-byte records as three doubles.
TEST_F(OnBoardSensorInterfaceTest, TheInstalledDatasheetsNameTheBuiltInSensorsAndDecodeTheirRecords)
{
    DatasheetManager installed;
    installed.SetKeyboardState(std::make_unique<FakeKeyboardState>());
    installed.SetDatasheetFolder(QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR));
    installed.GetResourceInfo().SetLanguageAbbreviation(QStringLiteral("enu"));
    ASSERT_GT(installed.SummarizeSensors(), 0);
    // Sensor creation is redirected to the local manager, so the sensors added below come from the
    // installed datasheets. The last line of the test points it back at the fixture's set before
    // the local manager is destroyed.
    NorvaSensor::RegisterCreator(&installed);
    auto onBoard = std::make_unique<OnBoardSensorInterface>(&installed, Host());
    ASSERT_EQ(onBoard->GetChannelCount(), 5);
    const char* names[] = {"Built-in Accelerometer", "Built-in Microphone", "Built-in Light Sensor",
                           "Built-in Inclinometer", "Built-in Location Sensor"};
    for (int channel = 0; channel < 5; ++channel) {
        QVector<QPair<QString, int>> sensors;
        ASSERT_TRUE(onBoard->ListSelectableSensors(channel, sensors)) << channel;
        ASSERT_EQ(sensors.size(), 1);
        EXPECT_EQ(sensors[0].first.toStdString(), names[channel]);
        EXPECT_EQ(sensors[0].second, OnBoardSensorInterface::SensorIdOfChannel(channel));
        ASSERT_NE(onBoard->AddSensorToChannel(onBoard->GetChannel(channel),
                                              OnBoardSensorInterface::SensorIdOfChannel(channel), false),
                  nullptr)
            << channel;
    }

    NorvaSensor* accelerometer = SensorOf(*onBoard, 0);
    ScriptedOnBoardSource* source = Source(*onBoard, 0);
    // Held by pointer, so that the collectors stay at fixed addresses while the vector grows.
    std::vector<std::unique_ptr<StreamPairs>> axes;
    for (int id : {1, 2, 3})
        axes.push_back(std::make_unique<StreamPairs>(*accelerometer->FindMeasurementById(id)));
    ASSERT_TRUE(onBoard->StartSampling(0));
    // Three doubles of eight bytes make one 24-byte record, with one value for each axis. The bits
    // are carried over unchanged, so even 9.81 can be compared exactly.
    const double record[] = {0.5, -1.25, 9.81};
    for (double value : record) {
        uchar bytes[8];
        qToLittleEndian(value, bytes);
        source->pending.append(reinterpret_cast<const char*>(bytes), 8);
    }
    NorvaPollContext poll(nullptr, hardware, nullptr, nullptr);
    onBoard->PollForData(poll);
    for (size_t axis = 0; axis < 3; ++axis)
        EXPECT_EQ(axes[axis]->values, std::vector<double>{record[axis]}) << axis;
    NorvaSensor::RegisterCreator(&datasheets);
}

} // namespace
