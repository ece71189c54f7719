#pragma once

#include "Hardware/IBLEInterface.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaInterfaceChannel.h"
#include "Hardware/IUsbDriverTiming.h"
#include "Hardware/Zuzer/IOutput.h"
#include "fakes/FakeNorvaSensor.h"

#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Distinct stand-ins for a USB driver or a wireless-sensor driver: the hardware
// manager only passes them on and compares them, never uses them.
template <class Driver> Driver* FakeDriverHandle(int index)
{
    static char handles[64];
    return reinterpret_cast<Driver*>(&handles[index % 64]);
}

// An output a fake interface carries; it counts its destruction.
class FakeOutput : public Zuzer::IOutput
{
public:
    FakeOutput(int outputType, Zuzer::IInterface* owner, int* destroyed = nullptr)
        : m_euid(QUuid::createUuid()), m_outputType(outputType), m_owner(owner), m_destroyed(destroyed)
    {
    }
    ~FakeOutput() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    QUuid GetEUID() const override { return m_euid; }
    int GetOutputType() const override { return m_outputType; }
    QString GetName() const override { return name; }
    bool IsEnabled() const override { return enabled; }
    void SetName(const QString& text) override { name = text; }
    Zuzer::IInterface* GetInterface() const override { return m_owner; }

    QString name;
    bool enabled = false;

private:
    QUuid m_euid;
    int m_outputType;
    Zuzer::IInterface* m_owner;
    int* m_destroyed;
};

// A channel of a fake interface: a sensor or an output, an id, and the state
// the test gives it; it keeps what is attached to it.
class FakeChannel : public INorvaInterfaceChannel
{
public:
    FakeChannel(Zuzer::IInterface* owner, int channelId) : m_owner(owner), m_channelId(channelId) {}
    Zuzer::IInterface* GetInterface() const override { return m_owner; }
    Zuzer::ISensor* GetSensor() const override { return sensor; }
    Zuzer::IOutput* GetOutput() const override { return output; }
    int GetChannelType() const override { return channelType >= 0 ? channelType : output ? 4 : 3; }
    int GetChannelID() const override { return m_channelId; }
    bool IsEnabled() const override { return enabled; }
    int GetDetectedSensorId() const override { return detectedSensorId; }
    bool IsQuartzClassicChannel() const override { return quartzClassic; }
    bool IsReady() const override { return ready; }
    double GetValue() const override { return value; }
    bool AddAttachment(qint64 attachment) override
    {
        if (!attachments.contains(attachment))
            attachments.append(attachment);
        return true;
    }

    Zuzer::ISensor* sensor = nullptr;
    Zuzer::IOutput* output = nullptr;
    // Negative: 4 with an output, else 3.
    int channelType = -1;
    bool enabled = true;
    int detectedSensorId = 0;
    bool quartzClassic = false;
    bool ready = true;
    double value = 0.0;
    QVector<qint64> attachments;

private:
    Zuzer::IInterface* m_owner;
    int m_channelId;
};

// An interface the hardware manager can own and drive: it owns the sensors
// and outputs of its channels, records every call in a log the test may share
// between interfaces ("<label>.<Operation>"), and answers as the test sets it.
class FakeNorvaInterface : public INorvaInterface
{
public:
    FakeNorvaInterface(int type, int subtype, QStringList* log = nullptr, int* destroyed = nullptr)
        : m_type(type), m_subtype(subtype), m_log(log), m_destroyed(destroyed)
    {
        label = QString::number(type);
    }
    ~FakeNorvaInterface() override
    {
        m_channels.clear();
        m_sensors.clear();
        m_outputs.clear();
        if (m_destroyed)
            ++*m_destroyed;
    }

    // ---- Zuzer::IInterface ----
    QString GetName() const override { return label; }
    int GetInterfaceType() const override { return m_type; }
    int GetSubType() const override { return m_subtype; }
    QVector<Zuzer::IOutput*> GetOutputs() const override
    {
        QVector<Zuzer::IOutput*> outputs;
        for (const auto& channel : m_channels) {
            if (channel->output)
                outputs.append(channel->output);
        }
        return outputs;
    }
    Zuzer::InterfaceChannelCollection GetChannels() const override
    {
        Zuzer::InterfaceChannelCollection channels;
        for (const auto& channel : m_channels)
            channels.append(channel.get());
        return channels;
    }
    bool IsConnected() const override { return connected; }
    bool IsReady() const override { return connected; }
    UsbDriver* GetUsbDriver() const override { return usbDriver; }
    NorvaBLEDriver* GetBLEDriver() const override { return bleDriver; }
    bool ExportLoggedData(bool) override
    {
        Log("ExportLoggedData");
        return exportResult;
    }
    int64_t GetLoggedDataStartTime() const override { return 0; }
    void ReservedHook() override { Log("ReservedHook"); }
    void ResetSampleState() override { Log("ResetSampleState"); }

    // ---- INorvaInterface ----
    bool ServiceDriver() override
    {
        ++keepAliveCount;
        return false;
    }
    // The hooks run from a copy: they may delete this interface.
    void PollForConnections() override
    {
        ++connectionPolls;
        if (std::function<void()> hook = onPollForConnections)
            hook();
    }
    void PollForData() override
    {
        ++dataPolls;
        if (std::function<void()> hook = onPollForData)
            hook();
    }
    bool PrepareSampling() override
    {
        Log("PrepareSampling");
        return prepareResult;
    }
    bool StartSampling(int code) override
    {
        Log("StartSampling");
        startCodes.push_back(code);
        if (std::function<void()> hook = onStartSampling)
            hook();
        return startResult;
    }
    bool StopSampling() override
    {
        Log("StopSampling");
        ++stopCount;
        return true;
    }
    void OnSensorsChanged() override { Log("OnSensorsChanged"); }
    bool ZeroOutputs() override
    {
        Log("ZeroOutputs");
        return true;
    }
    bool SetDriver(UsbDriver* driver) override
    {
        usbDriver = driver;
        Log(driver ? "SetDriver" : "SetDriver(null)");
        return true;
    }
    bool SetSerialPort(ISerialPort* port) override
    {
        Log(port ? "SetSerialPort" : "SetSerialPort(null)");
        return true;
    }
    void ResetInterface() override
    {
        Log("ResetInterface");
        for (auto& channel : m_channels)
            channel->sensor = nullptr;
        m_sensors.clear();
    }
    void CollectChannelSensors(QVector<INorvaSensor*>& sensors) const override
    {
        sensors.clear();
        for (const auto& sensor : m_sensors)
            sensors.append(sensor.get());
    }
    bool AddOutputChannel(int outputType) override
    {
        Log("AddOutputChannel");
        auto channel = std::make_unique<FakeChannel>(this, int(m_channels.size()) + 1);
        m_outputs.push_back(std::make_unique<FakeOutput>(outputType, this, outputsDestroyed));
        channel->output = m_outputs.back().get();
        m_channels.push_back(std::move(channel));
        return true;
    }
    Zuzer::IInterfaceChannel* FindChannelByOutput(Zuzer::IOutput* output) const override
    {
        for (const auto& channel : m_channels) {
            if (output && channel->output == output)
                return channel.get();
        }
        return nullptr;
    }
    bool SetOutput(Zuzer::IOutput* output, Zuzer::IInterfaceChannel* channel) override
    {
        for (auto& own : m_channels) {
            if (own.get() == channel) {
                own->output = output;
                TakeOutput(output);
                Log("SetOutput");
                return true;
            }
        }
        return false;
    }
    bool RemoveOutput(Zuzer::IInterfaceChannel* channel, bool keep) override
    {
        for (auto& own : m_channels) {
            if (own.get() != channel || !own->output)
                continue;
            Zuzer::IOutput* output = own->output;
            // The output is read on its way out, as a real interface switches it off.
            outputNamesSeen.append(output->GetName());
            own->output = nullptr;
            std::unique_ptr<Zuzer::IOutput> released = ReleaseOutput(output);
            if (keep)
                released.release();
            Log("RemoveOutput");
            return true;
        }
        return false;
    }

    // ---- for tests ----
    FakeNorvaSensor* AddChannelSensor(int sensorId, double period = 0.05, int* destroyed = nullptr)
    {
        m_sensors.push_back(std::make_unique<FakeNorvaSensor>(sensorId, period, destroyed));
        FakeNorvaSensor* sensor = m_sensors.back().get();
        sensor->hardwareInterface = this;
        auto channel = std::make_unique<FakeChannel>(this, int(m_channels.size()) + 1);
        channel->sensor = sensor;
        m_channels.push_back(std::move(channel));
        return sensor;
    }
    FakeChannel* GetChannel(size_t index) const { return m_channels.at(index).get(); }
    // An empty channel with the id.
    FakeChannel* AddChannel(int channelId, int channelType)
    {
        m_channels.push_back(std::make_unique<FakeChannel>(this, channelId));
        m_channels.back()->channelType = channelType;
        return m_channels.back().get();
    }

    QString label;
    bool connected = true;
    bool prepareResult = true;
    bool startResult = true;
    bool exportResult = true;
    UsbDriver* usbDriver = nullptr;
    NorvaBLEDriver* bleDriver = nullptr;
    std::vector<int> startCodes;
    int stopCount = 0;
    int dataPolls = 0;
    int connectionPolls = 0;
    int keepAliveCount = 0;
    int* outputsDestroyed = nullptr;
    QStringList outputNamesSeen;
    std::function<void()> onPollForData;
    std::function<void()> onStartSampling;
    std::function<void()> onPollForConnections;

protected:
    void Log(const char* operation)
    {
        if (m_log)
            m_log->append(label + QLatin1Char('.') + QLatin1String(operation));
    }

private:
    void TakeOutput(Zuzer::IOutput* output)
    {
        for (const auto& own : m_outputs) {
            if (own.get() == output)
                return;
        }
        m_outputs.emplace_back(output);
    }
    std::unique_ptr<Zuzer::IOutput> ReleaseOutput(Zuzer::IOutput* output)
    {
        for (auto it = m_outputs.begin(); it != m_outputs.end(); ++it) {
            if (it->get() == output) {
                std::unique_ptr<Zuzer::IOutput> released = std::move(*it);
                m_outputs.erase(it);
                return released;
            }
        }
        return nullptr;
    }

    int m_type;
    int m_subtype;
    QStringList* m_log;
    int* m_destroyed;
    std::vector<std::unique_ptr<FakeNorvaSensor>> m_sensors;
    std::vector<std::unique_ptr<Zuzer::IOutput>> m_outputs;
    std::vector<std::unique_ptr<FakeChannel>> m_channels;
};

// A wireless sensor interface: it also keeps the time of its last clock
// synchronisation and whether one is under way.
class FakeBLEInterface : public FakeNorvaInterface, public IBLEInterface
{
public:
    using FakeNorvaInterface::FakeNorvaInterface;

    qint64 GetLastTimeSync() const override { return lastTimeSync; }
    bool IsTimeSyncing() const override { return syncing; }
    void StartTimeSync(qint64 nowMs) override
    {
        lastTimeSync = nowMs;
        syncing = true;
        ++timeSyncStarts;
    }

    qint64 lastTimeSync = 0;
    bool syncing = false;
    int timeSyncStarts = 0;
};

// The digital event interface with the custom-timer sensor a test gives it.
class FakeNorvaDigitalInterface : public INorvaDigitalInterface
{
public:
    INorvaSensor* GetCustomTimerSensor() const override { return sensor.get(); }
    std::unique_ptr<FakeNorvaSensor> sensor;
};

// The bus frame numbers of fake USB drivers, and which of them reach their
// device through the wireless link; a driver without a frame reads -1.
class FakeUsbDriverTiming : public IUsbDriverTiming
{
public:
    bool IsWirelessLink(UsbDriver* driver) const override { return wirelessLinks.contains(driver); }
    qint32 ReadFrameNumber(UsbDriver* driver) const override { return frames.value(driver, -1); }

    QMap<UsbDriver*, qint32> frames;
    QList<UsbDriver*> wirelessLinks;
};
