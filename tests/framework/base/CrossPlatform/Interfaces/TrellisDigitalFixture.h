/*
 * Lets the digital adapter interface run without a device: a fake host records the adapters' mode
 * commands and answers reads from plain fields the test sets. Fake sensors stand for the adapters
 * and hang on that host, while sensors loaded from datasheets can be placed on the adapter's
 * channels. A test adds an adapter first, since that creates the port's channels, then places
 * sensors on them, prepares sampling and feeds record bytes through Process. Edges then show up in
 * the manager's fake event interface.
 */
#pragma once

// The digital adapter interface with a fake host interface that carries the
// adapters, the manager's digital event interface, sensors of the product's
// datasheets, and the adapters' records.
#include "SensorModelFixture.h"

#include "Hardware/NorvaDigitalEvent.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Interfaces/IDigitalAdapterHost.h"
#include "Interfaces/TrellisDigitalInterface.h"
#include "fakes/ScopedDatasheetSet.h"

#include <QByteArray>
#include <QDomDocument>
#include <QtEndian>

#include <cstring>
#include <memory>
#include <vector>

constexpr int kMotionAdapterId = 1129;
constexpr int kDigitalMotionSensor = 21130;
constexpr int kDeftGate = 266;
constexpr int kDeftGate2055 = 2055;

// The interface that carries the adapters: it records their mode commands and
// answers with the input bits and the calibration the test sets.
class FakeAdapterHost : public NorvaInterface, public IDigitalAdapterHost
{
public:
    explicit FakeAdapterHost(INorvaInterfaceHost* host) : NorvaInterface(nullptr, host) {}
    bool WriteSensorRegister(const Zuzer::ISensor* sensor, int value, int count) override
    {
        writes.push_back({sensor, value, count});
        return true;
    }
    int GetSensorHardwareState(const Zuzer::ISensor*) override { return state; }
    bool ReadSensorFactoryCalData(int, int count, QVector<double>& values) override
    {
        // A list shorter than count is handed over as it is, so an empty calibration with readable
        // left true plays a read that worked but brought nothing.
        values = calibration.mid(0, count);
        return readable;
    }
    bool ReadSensorMemoryCommand(int, int length, void* buffer) override
    {
        // A stored record of another length than the one asked for counts as a failed read, which
        // keeps the copy within the requested length.
        if (record.size() != length)
            return false;
        memcpy(buffer, record.constData(), size_t(length));
        return true;
    }
    bool IsConnected() const override { return true; }

    struct Write
    {
        const Zuzer::ISensor* sensor;
        int value;
        int count;
    };
    std::vector<Write> writes;
    int state = 0;
    QVector<double> calibration;
    bool readable = true;
    QByteArray record;
};

struct ErrorCodes : ZEventHandlerHost
{
    explicit ErrorCodes(NorvaHardware& hardware)
    {
        hardware.HardwareError.AddHandler(MakeDelegate(this, &ErrorCodes::On));
    }
    void On(Zuzer::IZuzer&, Zuzer::ErrorEventArgs& args) { codes.push_back(args.GetErrorCode()); }
    std::vector<int> codes;
};

class DigitalAdapterTest : public HardwareTest
{
protected:
    void TearDown() override
    {
        // The interface goes before the sensors its ports may still name, and both go before the
        // base fixture's own teardown.
        adapter.reset();
        owned.clear();
        HardwareTest::TearDown();
    }
    // A sensor of the product's datasheets, owned by the test.
    NorvaSensor& Make(int sensorId)
    {
        owned.push_back(std::make_unique<NorvaSensor>());
        QDomElement datasheet;
        EXPECT_TRUE(DatasheetManager::Instance()->GetSensorDatasheet(sensorId, datasheet)) << sensorId;
        EXPECT_TRUE(owned.back()->LoadDatasheet(datasheet));
        return *owned.back();
    }
    // A counter of edges: one 2-byte count a sample.
    NorvaSensor& MakeCounter()
    {
        QDomDocument document;
        document.setContent(QStringLiteral("<Sensor ID=\"9101\" Name=\"Counter\" IsDigitalCounter=\"1\" "
                                           "DefaultRate=\"10Hz\"><Measurement ID=\"0\" Type=\"RawDigital\" "
                                           "DataSize=\"2\" Visible=\"1\"/></Sensor>"));
        owned.push_back(std::make_unique<NorvaSensor>());
        EXPECT_TRUE(owned.back()->LoadDatasheet(document.documentElement()));
        return *owned.back();
    }
    // Puts a sensor made by the test on the adapter's channel; the interface
    // owns it from then on.
    bool Place(NorvaSensor& sensor, int channel)
    {
        sensor.SetInterface(adapter.get());
        if (!adapter->AttachSensor(&sensor, {adapter->GetChannel(channel)}))
            return false;
        // The matching pointer gives up the sensor without destroying it, because the interface
        // would otherwise be left with a dead one. Its slot stays in the list as a null.
        for (auto& made : owned) {
            if (made.get() == &sensor)
                made.release();
        }
        return true;
    }
    FakeNorvaSensor& MakeAdapter(int sensorId)
    {
        // The 0.001 is the adapter's 1 ms period; the ratio of 3 for a 3 ms counter is worked out
        // against it.
        fakes.push_back(std::make_unique<FakeNorvaSensor>(sensorId, 0.001));
        fakes.back()->hardwareInterface = &host;
        return *fakes.back();
    }
    const std::vector<NorvaDigitalEvent>& Events()
    {
        // The caller gets the live list, so events of a later Process call appear in it too.
        auto* events = dynamic_cast<FakeNorvaDigitalInterface*>(hardware->GetDigitalEventInterface());
        return events->events;
    }

    ScopedDatasheetSet products{QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR)};
    FakeAdapterHost host{Host()};
    std::vector<std::unique_ptr<FakeNorvaSensor>> fakes;
    std::vector<std::unique_ptr<NorvaSensor>> owned;
    std::unique_ptr<TrellisDigitalInterface> adapter =
        std::make_unique<TrellisDigitalInterface>(nullptr, Host());
};

inline QByteArray TwoInputRecord(quint32 ticks, int state, int secondCount = 0, int firstCount = 0)
{
    // Seven bytes: a 32-bit tick count of 2 µs steps, low byte first, the input bits, then the
    // count of the second channel ahead of that of the first. The arguments follow the same order,
    // so TwoInputRecord(500000, 0x01, 2, 7) is 1 s, input 0 high, 2 counts on channel 1 and 7 on
    // channel 0.
    QByteArray record(7, '\0');
    qToLittleEndian(ticks, record.data());
    record[4] = char(state);
    record[5] = char(secondCount);
    record[6] = char(firstCount);
    return record;
}

inline bool Process(TrellisDigitalInterface& adapter, INorvaSensor& sensor, const QByteArray& bytes)
{
    return adapter.ProcessData(&sensor, reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(),
                               false);
}
