#pragma once

#include "Interfaces/BasaltEchoTimer.h"
#include "Interfaces/NorvaInterface.h"

#include <array>
#include <memory>
#include <vector>

class BasaltDriver;
class NorvaPollContext;
class NorvaSensor;

// The maker's older Basalt interface (type 10) on a serial port: three analog
// channels (positions 0-2) and two digital channels (3 and 4). Its analog
// inputs and digital counters share one sample clock; its digital inputs
// report edges stamped in 100 µs steps; it runs ultrasonic motion sensors on
// its digital channels and can arm a trigger on a sensor of a digital
// channel. The interface configures a run, then turns the device's packet
// stream into sample records for the sensors and edges for the digital event
// interface; a motion sensor that reads echo records gets them from its ping
// and echo edges. It detects no sensors: they are placed by hand. Runs on the
// thread that drives the hardware manager; the port is read without waiting
// inside the poll.
class BasaltInterface : public NorvaInterface
{
public:
    static constexpr int kBufferSize = 2048;
    static constexpr int kAnalogPositions = 3;
    static constexpr int kDigitalPositions = 2;
    static constexpr int kInstantWaitMs = 50;

    explicit BasaltInterface(DatasheetManager* datasheets = nullptr, INorvaInterfaceHost* host = nullptr);
    ~BasaltInterface() override;

    // Lets the hardware manager make interfaces of this class for type 10.
    static void RegisterCreator(DatasheetManager* datasheets = nullptr);

    // ---- connection ----
    bool ConnectToHardware(const QString& deviceName) override;
    ISerialPort* GetSerialPort() const override;
    // Any driver goes; with a port a new driver talks through it. True.
    bool SetSerialPort(ISerialPort* port) override;

    // ---- runs ----
    void PollForConnections() override {}
    void PollForData(NorvaPollContext& poll) override;
    bool PrepareSampling() override;
    bool StartSampling(int startCode) override;
    bool StopSampling() override;
    double ReadInstantValue(Zuzer::IMeasurement* measurement) override;
    double RoundSamplePeriod(const Zuzer::ISensor* sensor, double period, bool burst) const override;
    bool ListSelectableSensors(int channelId, QVector<QPair<QString, int>>& sensors) override;
    bool HasUserConfiguredSensors() const override { return true; }
    QVector<Zuzer::ISensor*> GetLinkedSensors(const Zuzer::ISensor* sensor) const override;
    // A motion sensor on the first digital channel takes the second too: it
    // pings on the first input and hears its echo on the second.
    int ChannelsTakenBy(int position, int sensorId, int inputs) const override;
    bool Save(QDomElement& element) override;

    // Sends the run's channel set-up, timing, rotary resolution and trigger
    // to the device from the sensors on the channels; false without a driver.
    bool ConfigureSampling();

    // The ids of the ultrasonic motion sensors, which take a digital channel
    // and the one after it.
    static bool IsMotionSensorId(int sensorId);

private:
    // One slot of a data packet: the sensor that was configured for it and
    // the channel position it sat on.
    struct Slot
    {
        NorvaSensor* sensor = nullptr;
        int position = -1;
    };

    // The slot's sensor, when it still sits on its channel.
    NorvaSensor* SinkOf(const Slot& slot) const;
    void HandleData(const uchar* words);
    void HandleDigital(quint8 header, const uchar* stamp, NorvaPollContext& poll);
    // The motion sensor's ping and echo edges among the changed inputs
    // become its echo records.
    void TimeEchoes(quint8 levels, quint8 changed, double time);
    void HandleRotary(const uchar* value);
    // The overflow byte: frame completion or a device fault; the buffered
    // bytes go either way.
    void HandleOverflow(NorvaPollContext& poll);
    void Deliver(NorvaSensor* sensor, const void* bytes, int length);
    void ArmTrigger(const NorvaSensor* triggerSensor, int triggerSlot);

    std::unique_ptr<BasaltDriver> m_driver;
    quint8 m_lastDigitalState = 15;
    std::vector<uchar> m_buffer;
    int m_fill = 0;
    bool m_rawPass = false;
    int m_analogCount = 0;
    int m_counterCount = 0;
    std::array<double, kAnalogPositions> m_scale{{1.0, 1.0, 1.0}};
    std::array<Slot, kAnalogPositions + kDigitalPositions> m_slots{};
    // The motion sensor whose echoes are timed here, none when the run has
    // none or its sensor times the edges itself.
    Slot m_echoSlot;
    BasaltEchoTimer m_echoTimer;
};
