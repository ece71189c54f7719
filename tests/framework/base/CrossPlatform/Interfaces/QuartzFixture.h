/*
 * Runs a QuartzInterface without hardware and gives tests the means to feed it and watch it.
 * Commands and registers go to the emulator, while stream bytes come from the fake device, where a
 * test queues what QuartzBlock builds. A test calls Make first, since Place, Start and Poll all
 * use the interface it creates, then places sensors, attaches QuartzValues to their measurements,
 * starts, queues blocks and polls. Nothing is decoded in the background: values, error codes and
 * log lines are checked after a Poll.
 */
#pragma once

#include "HardwareFixture.h"

#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareInterfaces/ErrorEventArgs.h"
#include "Interfaces/QuartzInterface.h"
#include "Transports/QuartzDriver.h"
#include "emulators/QuartzEmulator.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/FakeQuartzDevice.h"
#include "fakes/ScopedDatasheetSet.h"

#include <QByteArray>
#include <QStringList>
#include <QtEndian>

#include <memory>
#include <vector>

// The fixture's sensors (tests/fixtures/Quartz).
constexpr int kVolts = 7001;
constexpr int kCount16 = 7002;
constexpr int kCount32 = 7003;
constexpr int kFast = 7004;
constexpr int kMotion = 21130;
constexpr int kRotary = 21131;

// One block of the universal interface's stream: the header (0xC3, the type,
// the payload length) and the payload padded to 4 bytes.
inline QByteArray QuartzBlock(int type, const QByteArray& payload)
{
    uchar header[4];
    // The length is that of the payload without padding and has to fit in the upper 16 bits. Type
    // 13 with 8 bytes gives 0x00080DC3.
    qToLittleEndian<quint32>(quint32(0xC3 | (type << 8) | (payload.size() << 16)), header);
    QByteArray block(reinterpret_cast<const char*>(header), 4);
    block += payload;
    while (block.size() % 4 != 0)
        block += '\0';
    return block;
}

inline QByteArray QuartzWords16(std::initializer_list<int> words)
{
    QByteArray bytes;
    for (int word : words) {
        uchar two[2];
        qToLittleEndian<quint16>(quint16(word), two);
        bytes.append(reinterpret_cast<const char*>(two), 2);
    }
    return bytes;
}

// The words are 64-bit so that event words such as 3ll << 30, too large for a signed 32-bit int,
// can be listed without narrowing. The cast keeps the low 32 bits, so -2500 goes out in two's
// complement.
inline QByteArray QuartzWords32(std::initializer_list<qint64> words)
{
    QByteArray bytes;
    for (qint64 word : words) {
        uchar four[4];
        qToLittleEndian<quint32>(quint32(word), four);
        bytes.append(reinterpret_cast<const char*>(four), 4);
    }
    return bytes;
}

// The values a measurement raises.
struct QuartzValues : ZEventHandlerHost
{
    explicit QuartzValues(NorvaMeasurement* measurement)
    {
        if (measurement)
            measurement->NewData.AddHandler(MakeDelegate(this, &QuartzValues::OnNewData));
    }
    void OnNewData(Zuzer::IDataStreamProvider&, Zuzer::ZNewDataEventArgs& args)
    {
        // Records are pairs of doubles, and the second of each is the value: two records give
        // elements 1 and 3.
        for (int i = 0; i < args.GetRecordCount(); ++i)
            values.push_back(args.GetRecords()[2 * i + 1]);
    }
    std::vector<double> values;
};

// The hardware manager's error codes and the debug log's lines.
struct QuartzErrors : ZEventHandlerHost
{
    explicit QuartzErrors(NorvaHardware& hardware)
    {
        hardware.HardwareError.AddHandler(MakeDelegate(this, &QuartzErrors::On));
    }
    void On(Zuzer::IZuzer&, Zuzer::ErrorEventArgs& args) { codes.push_back(args.GetErrorCode()); }
    std::vector<int> codes;
};

// Takes over Qt's process-wide message handler while it lives, so log lines are kept here and not
// passed on. The handler is a plain function pointer and its lambda can capture nothing, which is
// why the lines are static. Use one at a time, as a new one clears them.
class QuartzLogCapture
{
public:
    QuartzLogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { s_lines.append(text); });
    }
    ~QuartzLogCapture() { qInstallMessageHandler(m_previous); }
    // Counts the lines that contain the text, not its occurrences within a line.
    int Count(const QString& text) const { return s_lines.filter(text).size(); }
    QStringList Lines() const { return s_lines; }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

// A universal interface of either model on the emulated device, with the
// fixture's datasheets and sensors made by the sensor model; its block
// stream comes from a fake device and its poll budget from a clock the test
// moves.
class QuartzTest : public HardwareTest
{
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        NorvaSensor::RegisterCreator(nullptr);
    }
    void TearDown() override
    {
        // The interface goes before the base is torn down, because it was built on the base's
        // host.
        quartz.reset();
        HardwareTest::TearDown();
    }
    QuartzInterface& Make(int type)
    {
        // The calibration is read while the interface is being set up, so the block has to be in
        // the emulator first. A test with its own block sets calibrationSet before Make, or this
        // one replaces it.
        if (!calibrationSet) {
            // Converters that read 0 V at zero input.
            QByteArray block = QuartzWords32({8192000, 8192000});
            block.resize(QuartzDriver::kAdcCalibrationSize);
            emulator.SetAdcCalibration(block);
        }
        quartz = std::make_unique<QuartzInterface>(type, nullptr, Host(), std::make_unique<QuartzDriver>(false));
        quartz->SetDriver(&emulator);
        quartz->SetSampleDevice(&device);
        quartz->SetClock(&clock);
        quartz->SetSleep([this](int ms) { sleeps.push_back(ms); });
        return *quartz;
    }
    NorvaSensor* Place(int channel, int sensorId)
    {
        return dynamic_cast<NorvaSensor*>(quartz->AddSensorToChannel(quartz->GetChannel(channel), sensorId, false));
    }
    // Gives null for a null sensor or one without measurements; QuartzValues accepts that and
    // stays empty.
    static NorvaMeasurement* First(NorvaSensor* sensor)
    {
        return sensor && !sensor->GetDataMeasurementList().empty() ? sensor->GetDataMeasurementList().front()
                                                                   : nullptr;
    }
    void Poll()
    {
        NorvaPollContext poll(
            &hardware->GetNorvaTriggerState(), hardware,
            dynamic_cast<INorvaDigitalAdapter*>(hardware->Roster().GetDigitalAdapterInterface(false)),
            dynamic_cast<INorvaDigitalInterface*>(hardware->GetDigitalEventInterface()));
        quartz->PollForData(poll);
    }
    // A failed ASSERT here leaves only this helper, so the calling test runs on with the failure
    // recorded.
    void Start()
    {
        ASSERT_TRUE(quartz->StartSampling(0));
        ASSERT_TRUE(quartz->IsSampling());
    }

    ScopedDatasheetSet set{QStringLiteral(KINETRA_FIXTURES_DIR "/Quartz")};
    QuartzEmulator emulator;
    FakeQuartzDevice device;
    FakeMonotonicClock clock;
    std::vector<int> sleeps;
    // The test gave the emulator a calibration block of its own.
    bool calibrationSet = false;
    std::unique_ptr<QuartzInterface> quartz;
};
