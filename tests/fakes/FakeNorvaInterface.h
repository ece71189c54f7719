/*
 * Stands in for Norva hardware in tests: drivers are bare addresses, while outputs, channels and
 * interfaces answer from fields the test sets. A call on FakeNorvaInterface is logged or counted
 * in many cases, runs a hook if there is one, and returns the preset result. Channels hold plain
 * pointers; the interface owns the sensors and outputs behind them until it hands them over or
 * deletes them. Load and RemoveSensor work through the NorvaHardware instance, which RemoveSensor
 * needs to exist. The wireless and digital-adapter fakes extend this interface, the latter
 * dividing its channel list into ports.
 */
#pragma once

#include "Hardware/IBLEInterface.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaInterfaceChannel.h"
#include "Hardware/IUsbDriverTiming.h"
#include "Hardware/NorvaDigitalEvent.h"
#include "Hardware/NorvaHardware.h"
#include "HardwareInterfaces/IOutput.h"
#include "HardwareInterfaces/SensorEventArgs.h"
#include "fakes/FakeNorvaSensor.h"

#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Distinct stand-ins for a USB driver or a wireless-sensor driver: the hardware
// manager only passes them on and compares them, never uses them.
template <class Driver> Driver* FakeDriverHandle(int index)
{
    // Each Driver type gets its own array, as a static in a function template exists once per
    // instantiation. Indexes 0 to 63 give different addresses, and 64 gives the same one as 0. The
    // index must not be negative, since -1 % 64 is -1 and points before the array. The handle is
    // only an address and must not be dereferenced.
    static char handles[64];
    return reinterpret_cast<Driver*>(&handles[index % 64]);
}

// An output a fake interface carries; it counts its destruction.
class FakeOutput : public Zuzer::IOutput
{
public:
    // The counter behind destroyed must outlive the output; null switches the counting off. A
    // random EUID is made for each output, so two of the same type can still be told apart.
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
    // The fallback is worked out at each call, so a channel left at -1 changes from 3 to 4 when an
    // output is put on it, and back when the output is removed. A set type wins, even 0.
    int GetChannelType() const override { return channelType >= 0 ? channelType : output ? 4 : 3; }
    int GetChannelID() const override { return m_channelId; }
    bool HasNoPlugDetect() const override { return noPlugDetect; }
    bool IsEnabled() const override { return enabled; }
    int GetDetectedSensorId() const override { return detectedSensorId; }
    bool IsQuartzClassicChannel() const override { return quartzClassic; }
    bool IsReady() const override { return ready; }
    double GetValue() const override { return value; }
    // A repeated attachment is stored once but still reported as a success.
    bool AddAttachment(qint64 attachment) override
    {
        if (!attachments.contains(attachment))
            attachments.append(attachment);
        return true;
    }
    QVector<Zuzer::ICustomTimer*> GetCustomTimers() const override { return customTimers; }
    // Drops the pointer only; the sensor itself is not deleted here.
    void ClearSensor() override { sensor = nullptr; }

    Zuzer::ISensor* sensor = nullptr;
    Zuzer::IOutput* output = nullptr;
    // Negative: 4 with an output, else 3.
    int channelType = -1;
    bool noPlugDetect = false;
    bool enabled = true;
    int detectedSensorId = 0;
    bool quartzClassic = false;
    bool ready = true;
    double value = 0.0;
    QVector<qint64> attachments;
    QVector<Zuzer::ICustomTimer*> customTimers;

private:
    Zuzer::IInterface* m_owner;
    int m_channelId;
};

// An interface the hardware manager can own and drive: it owns the sensors
// on its channels (each once, whatever the number of its channels) and the
// outputs, records every call in a log the test may share between
// interfaces ("<label>.<Operation>"), and answers as the test sets it. Its
// "Interface" element holds "Type", "SubType", "Label" and one "Sensor" per
// channel sensor, which a load makes again through the hardware manager.
class FakeNorvaInterface : public INorvaInterface
{
public:
    // The label starts as the type number, so an interface of type 15 logs "15.Load" until a test
    // or a load changes the label. log and destroyed are not owned and must outlive the interface.
    FakeNorvaInterface(int type, int subtype, QStringList* log = nullptr, int* destroyed = nullptr)
        : m_type(type), m_subtype(subtype), m_log(log), m_destroyed(destroyed)
    {
        label = QString::number(type);
    }
    ~FakeNorvaInterface() override
    {
        // Sensors go first, because DeleteSensors finds them through the channels. The channels go
        // before the outputs they point to. Adopting a sensor puts it on no channel, so the
        // adopted ones need their own deletion.
        DeleteSensors();
        m_channels.clear();
        m_outputs.clear();
        qDeleteAll(adopted);
        if (m_destroyed)
            ++*m_destroyed;
    }

    // ---- Zuzer::IInterface ----
    QString GetName() const override { return label; }
    int GetInterfaceType() const override { return m_type; }
    int GetSubType() const override { return m_subtype; }
    // Built from the channels, in channel order, and not from the owning list. An output that
    // SetOutput has replaced on its channel is thus no longer reported there, although the
    // interface still owns it.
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
        // Counted instead of logged, as are the two polls, so repeated servicing adds nothing to a
        // shared log.
        ++keepAliveCount;
        return false;
    }
    // The hooks run from a copy: they may delete this interface.
    void PollForConnections() override
    {
        // Counted before the hook, because this object may be gone once the hook returns and no
        // member may be touched after it. PollForData follows the same order.
        ++connectionPolls;
        if (std::function<void()> hook = onPollForConnections)
            hook();
    }
    void PollForData(NorvaPollContext& poll) override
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
    // startResult is read after the hook, so the hook can decide the result of this very call. For
    // the same reason it must not delete the interface, unlike the poll hooks.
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
    // Taking the driver away gets its own log entry, so a test can tell it from setting one. The
    // driver is not owned.
    bool SetDriver(UsbDriver* driver) override
    {
        usbDriver = driver;
        Log(driver ? "SetDriver" : "SetDriver(null)");
        return true;
    }
    bool SetSerialPort(ISerialPort* port) override
    {
        serialPort = port;
        Log(port ? "SetSerialPort" : "SetSerialPort(null)");
        return true;
    }
    ISerialPort* GetSerialPort() const override { return serialPort; }
    // Deletes the sensors on the channels but keeps the channels, the outputs and the adopted
    // sensors. A pointer from AddChannelSensor to a sensor still on a channel is dangling
    // afterwards.
    void ResetInterface() override
    {
        Log("ResetInterface");
        DeleteSensors();
    }
    // Replaces whatever the vector held. A sensor on several channels is listed once, at its first
    // channel, which is what lets DeleteSensors and Save treat it a single time. A sensor that is
    // not an INorvaSensor is left out.
    void CollectChannelSensors(QVector<INorvaSensor*>& sensors) const override
    {
        sensors.clear();
        for (const auto& channel : m_channels) {
            auto* sensor = dynamic_cast<INorvaSensor*>(channel->sensor);
            if (sensor && !sensors.contains(sensor))
                sensors.append(sensor);
        }
    }

    QString GetDisplayName() const override { return displayName; }
    void SetDisplayName(const QString& name) override { displayName = name; }
    QString GetConnectionName() const override { return connectionName; }
    // connected is read after the hook, so the hook can settle the outcome of the attempt. It must
    // leave the interface alive.
    bool ConnectToHardware(const QString& deviceName) override
    {
        Log(deviceName.isEmpty() ? "ConnectToHardware(none)" : "ConnectToHardware");
        if (std::function<void()> hook = onConnect)
            hook();
        return connected;
    }
    void SetPreferredColor(int argb) override { preferredColor = argb; }
    void SetModelFlags(bool logger, bool graniteOrQuartz, bool link) override
    {
        loggerModel = logger;
        graniteOrQuartzModel = graniteOrQuartz;
        linkModel = link;
    }
    bool IsLoggerModel() const override { return loggerModel; }
    bool IsGraniteOrQuartzModel() const override { return graniteOrQuartzModel; }
    bool IsLinkModel() const override { return linkModel; }
    bool HasUserConfiguredSensors() const override { return keptWhileDisconnected; }
    bool IsExpansionPortActive() const override { return expansionPortActive; }
    void OnInterfaceRestored() override { Log("OnInterfaceRestored"); }
    // Adds to what the interface already holds: restored sensors go on new channels and the
    // existing ones stay. "Type" and "SubType" are not read back, since the constructor fixed
    // them.
    bool Load(const QDomElement& element) override
    {
        // Logged before the label is read, so this entry still carries the old label.
        Log("Load");
        if (std::function<void()> hook = onLoad)
            hook();
        if (element.hasAttribute(QStringLiteral("Label")))
            label = element.attribute(QStringLiteral("Label"));
        NorvaHardware* hardware = NorvaHardware::Instance();
        for (QDomElement saved = element.firstChildElement(QStringLiteral("Sensor")); !saved.isNull();
             saved = saved.nextSiblingElement(QStringLiteral("Sensor"))) {
            // Without a hardware manager, or when it makes no sensor for the id, the saved element
            // is skipped and the load still succeeds.
            INorvaSensor* sensor =
                hardware
                    ? hardware->Placement().CreateSensorById(saved.attribute(QStringLiteral("ID")).toInt())
                    : nullptr;
            if (!sensor)
                continue;
            sensor->Load(saved);
            PutOnNewChannel(sensor);
        }
        return true;
    }
    bool Save(QDomElement& element) override
    {
        Log("Save");
        element.setAttribute(QStringLiteral("Type"), m_type);
        element.setAttribute(QStringLiteral("SubType"), m_subtype);
        element.setAttribute(QStringLiteral("Label"), label);
        // One element per sensor, not per channel: a sensor held by two channels is saved once and
        // comes back from Load on a single channel.
        QVector<INorvaSensor*> sensors;
        CollectChannelSensors(sensors);
        for (INorvaSensor* sensor : sensors) {
            QDomElement saved = element.ownerDocument().createElement(QStringLiteral("Sensor"));
            element.appendChild(saved);
            sensor->Save(saved);
        }
        return true;
    }
    // Only channels of this interface take the sensor, and the result is false when the list holds
    // none of them. In that case the sensor's own record of interface and channels stays as it
    // was.
    bool AttachSensor(INorvaSensor* sensor, const Zuzer::InterfaceChannelCollection& channels) override
    {
        Log("AttachSensor");
        if (!sensor || !attachResult)
            return false;
        bool taken = false;
        for (const auto& channel : m_channels) {
            if (!channels.contains(channel.get()))
                continue;
            channel->sensor = sensor;
            taken = true;
        }
        if (auto* fake = dynamic_cast<FakeNorvaSensor*>(sensor); fake && taken) {
            fake->hardwareInterface = this;
            fake->channels = channels;
        }
        return taken;
    }
    // As the interface base does: the channels let go of the sensor, which
    // goes back to the manager's list, is kept aside with its channels, or
    // is deleted; then SensorRemoved.
    bool RemoveSensor(Zuzer::IInterfaceChannel* channel, bool keep, bool returnToList,
                      Zuzer::IInterfaceChannel* clearedChannel) override
    {
        Log("RemoveSensor");
        // The sensor is looked up before anything is released, since the channel forgets it in
        // ReleaseChannels. A null, empty or foreign channel ends the call with nothing changed but
        // the log.
        auto* sensor = channel ? dynamic_cast<INorvaSensor*>(channel->GetSensor()) : nullptr;
        if (!sensor || !OwnsChannel(channel))
            return false;
        const Zuzer::InterfaceChannelCollection held = ReleaseChannels(sensor);
        // The detected id is reset only on a channel of this interface; null or a foreign channel
        // is ignored.
        if (auto* cleared = dynamic_cast<FakeChannel*>(clearedChannel); cleared && OwnsChannel(cleared))
            cleared->detectedSensorId = 0;
        NorvaHardware* hardware = NorvaHardware::Instance();
        // returnToList outweighs keep: the sensor is registered again before the event is raised,
        // and RemoveAllMeasurements is not called. Otherwise keep is passed on to that call and
        // also decides below whether the sensor survives.
        if (returnToList) {
            hardware->Placement().RegisterSensor(sensor);
        } else {
            sensor->RemoveAllMeasurements(keep);
        }
        // Raised while the sensor still exists, because the arguments are made from its pointer.
        // Deleting it first would give listeners a dead sensor.
        Zuzer::SensorEventArgs args(sensor);
        hardware->SensorRemoved.Raise(*hardware, args);
        if (!returnToList) {
            // held was gathered by ReleaseChannels, which has also emptied a fake sensor's own
            // channel list, so the former channels can no longer be read from the sensor here.
            if (keep)
                hardware->Placement().AddDetachedSensor(sensor, held);
            else
                delete sensor;
        }
        return true;
    }
    // Leaves two log entries, "DetachSensor" and then "RemoveSensor". The channel is passed as the
    // cleared one too, so its detected id returns to 0 when the removal goes through.
    bool DetachSensor(Zuzer::IInterfaceChannel* channel, bool keep) override
    {
        Log("DetachSensor");
        return RemoveSensor(channel, keep, false, channel);
    }
    // A refusal is not logged and leaves the sensor with the caller. After true the interface owns
    // it and deletes it in its destructor.
    bool AdoptDetectedSensor(INorvaSensor* sensor) override
    {
        if (!adoptsSensors || !sensor)
            return false;
        Log("AdoptDetectedSensor");
        adopted.append(sensor);
        return true;
    }
    // Ids follow the channel count: with two channels present, the new one gets id 3.
    // outputsDestroyed is handed to the output here, so a test has to set it before this call.
    bool AddOutputChannel(int outputType) override
    {
        Log("AddOutputChannel");
        auto channel = std::make_unique<FakeChannel>(this, int(m_channels.size()) + 1);
        m_outputs.push_back(std::make_unique<FakeOutput>(outputType, this, outputsDestroyed));
        channel->output = m_outputs.back().get();
        m_channels.push_back(std::move(channel));
        return true;
    }
    // Null is never a match. Channels without an output hold null, and without the check the first
    // of them would be returned.
    Zuzer::IInterfaceChannel* FindChannelByOutput(Zuzer::IOutput* output) const override
    {
        for (const auto& channel : m_channels) {
            if (output && channel->output == output)
                return channel.get();
        }
        return nullptr;
    }
    // Ownership of the output passes to the interface only if the channel is one of its own;
    // otherwise the caller keeps it. An output replaced on the channel stays in the owning list
    // and is not deleted here.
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
            // The output leaves the owning list in both cases. With keep, release() passes it to
            // whoever still has the pointer, who must delete it; without keep, the unique_ptr
            // destroys it on return, after the log entry.
            std::unique_ptr<Zuzer::IOutput> released = ReleaseOutput(output);
            if (keep)
                released.release();
            Log("RemoveOutput");
            return true;
        }
        return false;
    }

    // ---- for tests ----
    // The host the sensors it makes report to, as the manager's sensor
    // creator gives them (null: none).
    INorvaSensorHost* sensorHost = nullptr;
    // A new channel holding a new sensor, which the interface owns.
    FakeNorvaSensor* AddChannelSensor(int sensorId, double period = 0.05, int* destroyed = nullptr)
    {
        // sensorHost is passed on at construction, so a test has to set it before adding the
        // sensor.
        auto* sensor = new FakeNorvaSensor(sensorId, period, destroyed, sensorHost);
        PutOnNewChannel(sensor);
        return sensor;
    }
    // The sensor on one more channel of its own.
    FakeChannel* PutOnNewChannel(INorvaSensor* sensor)
    {
        auto channel = std::make_unique<FakeChannel>(this, int(m_channels.size()) + 1);
        channel->sensor = sensor;
        m_channels.push_back(std::move(channel));
        if (auto* fake = dynamic_cast<FakeNorvaSensor*>(sensor)) {
            fake->hardwareInterface = this;
            // Appended rather than replaced, so a sensor put on two channels by two calls lists
            // both, in that order.
            fake->channels.append(m_channels.back().get());
        }
        return m_channels.back().get();
    }
    // The index counts from 0, while the ids PutOnNewChannel gives start at 1. An index past the
    // end throws std::out_of_range.
    FakeChannel* GetChannel(size_t index) const { return m_channels.at(index).get(); }
    size_t GetChannelCount() const { return m_channels.size(); }
    // An empty channel with the id.
    FakeChannel* AddChannel(int channelId, int channelType)
    {
        // The id is taken as given and may repeat: FakeDigitalAdapter adds its channels with id 0.
        m_channels.push_back(std::make_unique<FakeChannel>(this, channelId));
        m_channels.back()->channelType = channelType;
        return m_channels.back().get();
    }

    QString label;
    QString displayName;
    QString connectionName;
    bool connected = true;
    bool prepareResult = true;
    bool startResult = true;
    bool exportResult = true;
    bool attachResult = true;
    bool adoptsSensors = false;
    bool keptWhileDisconnected = false;
    bool expansionPortActive = false;
    bool loggerModel = false;
    bool graniteOrQuartzModel = false;
    bool linkModel = false;
    int preferredColor = 0;
    UsbDriver* usbDriver = nullptr;
    NorvaBLEDriver* bleDriver = nullptr;
    ISerialPort* serialPort = nullptr;
    std::vector<int> startCodes;
    int stopCount = 0;
    int dataPolls = 0;
    int connectionPolls = 0;
    int keepAliveCount = 0;
    int* outputsDestroyed = nullptr;
    QStringList outputNamesSeen;
    // Sensors handed over by AdoptDetectedSensor; owned.
    QVector<INorvaSensor*> adopted;
    std::function<void()> onPollForData;
    std::function<void()> onStartSampling;
    std::function<void()> onPollForConnections;
    // Runs when the interface reads its element (a test may throw from it).
    std::function<void()> onLoad;
    // Runs inside ConnectToHardware.
    std::function<void()> onConnect;

protected:
    // The label is read for each entry, so a renamed interface logs under its new label from then
    // on. Without a log the call does nothing.
    void Log(const char* operation)
    {
        if (m_log)
            m_log->append(label + QLatin1Char('.') + QLatin1String(operation));
    }
    // Compares addresses only, so the channel is not dereferenced and null gives false.
    bool OwnsChannel(const Zuzer::IInterfaceChannel* channel) const
    {
        for (const auto& own : m_channels) {
            if (own.get() == channel)
                return true;
        }
        return false;
    }
    // Every channel of this interface lets go of the sensor; the channels it held.
    Zuzer::InterfaceChannelCollection ReleaseChannels(INorvaSensor* sensor)
    {
        Zuzer::InterfaceChannelCollection held;
        for (const auto& own : m_channels) {
            if (own->sensor == sensor) {
                own->sensor = nullptr;
                held.append(own.get());
            }
        }
        // A sensor taken off keeps its interface: that is where it returns.
        if (auto* fake = dynamic_cast<FakeNorvaSensor*>(sensor))
            fake->channels.clear();
        return held;
    }
    // Deletes each sensor on the channels once.
    void DeleteSensors()
    {
        QVector<INorvaSensor*> sensors;
        CollectChannelSensors(sensors);
        // The channels let go before the deletion, so none of them points to a dead sensor while
        // the destructors run.
        for (const auto& channel : m_channels)
            channel->sensor = nullptr;
        qDeleteAll(sensors);
    }

private:
    // The same output may be set on a second channel. A second unique_ptr to it would delete it
    // twice, so one already owned is not added again.
    void TakeOutput(Zuzer::IOutput* output)
    {
        for (const auto& own : m_outputs) {
            if (own.get() == output)
                return;
        }
        m_outputs.emplace_back(output);
    }
    // Gives null for an output the interface does not own.
    std::unique_ptr<Zuzer::IOutput> ReleaseOutput(Zuzer::IOutput* output)
    {
        for (auto it = m_outputs.begin(); it != m_outputs.end(); ++it) {
            if (it->get() == output) {
                // Moved out before the erase, which would otherwise destroy the output with its
                // list entry.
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
    std::vector<std::unique_ptr<Zuzer::IOutput>> m_outputs;
    // Pointers to channels are handed out and kept by sensors. Holding each channel by unique_ptr
    // keeps its address fixed when the vector grows.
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
    // The start time counts as the last synchronisation at once, and syncing stays true until the
    // test clears it.
    void StartTimeSync(qint64 nowMs) override
    {
        lastTimeSync = nowMs;
        syncing = true;
        ++timeSyncStarts;
    }

    bool IsHoldingLoggedData() const override { return holdingLoggedData; }

    qint64 lastTimeSync = 0;
    bool syncing = false;
    bool holdingLoggedData = false;
    int timeSyncStarts = 0;
};

// The digital adapter: ports of two channels each (four for the photogates
// 266 and 2055), added on demand, each referring to its adapter sensor.
class FakeDigitalAdapter : public FakeNorvaInterface, public INorvaDigitalAdapter
{
public:
    using FakeNorvaInterface::FakeNorvaInterface;

    // Covers the channels from firstChannel up to firstChannel + size - 1 in the adapter's channel
    // list. A null sensor marks the port as free.
    struct Port
    {
        INorvaSensor* sensor = nullptr;
        int firstChannel = 0;
        int size = 2;
        double timeOffset = 0.0;
    };

    // Refuses null and a sensor that already has a port. A free port is used again only if its
    // size is the same, so a free four-channel port does not serve a two-channel sensor.
    bool AddDigitalSensor(INorvaSensor* adapterSensor, int hostChannel) override
    {
        Log("AddDigitalSensor");
        if (!adapterSensor || IndexOfSensor(adapterSensor) >= 0)
            return false;
        const int size = adapterSensor->GetSensorId() == 266 || adapterSensor->GetSensorId() == 2055 ? 4 : 2;
        for (Port& port : ports) {
            if (!port.sensor && port.size == size) {
                port.sensor = adapterSensor;
                return true;
            }
        }
        Port port;
        port.sensor = adapterSensor;
        port.size = size;
        // Taken before the channels are added, so it is the index of the first new one. On an
        // adapter with only ports of 2 and 4 channels, the next port starts at 6.
        port.firstChannel = int(GetChannelCount());
        for (int i = 0; i < size; ++i)
            AddChannel(0, 1);
        ports.push_back(port);
        // Recorded only with a new port, which keeps this list in step with ports. A sensor that
        // reuses a port leaves the earlier host channel in place.
        hostChannels.push_back(hostChannel);
        return true;
    }
    // Adds no channels, unlike AddDigitalSensor: the port must already exist. Its size and present
    // occupant are not looked at.
    bool PlaceSensorOnPort(INorvaSensor* adapterSensor, int port) override
    {
        Log("PlaceSensorOnPort");
        if (!adapterSensor || IndexOfSensor(adapterSensor) >= 0 || port < 0 || port >= int(ports.size()))
            return false;
        ports[size_t(port)].sensor = adapterSensor;
        return true;
    }
    int IndexOfSensor(const INorvaSensor* adapterSensor) const override
    {
        for (size_t i = 0; i < ports.size(); ++i) {
            // Free ports hold null, so a null sensor has to be ruled out or it would be found at
            // the first free port.
            if (adapterSensor && ports[i].sensor == adapterSensor)
                return int(i);
        }
        return -1;
    }
    // The port keeps its place and its channels and becomes free for AddDigitalSensor. Erasing it
    // instead would shift the indexes of the ports behind it.
    void ClearSensorEntry(const INorvaSensor* adapterSensor) override
    {
        for (Port& port : ports) {
            if (adapterSensor && port.sensor == adapterSensor)
                port.sensor = nullptr;
        }
    }
    // The channel's place in the list picks the port: with ports of 2 and 4 channels, index 4 lies
    // in the second at offset 2. An unknown channel has index -1, which no port covers, and offset
    // then stays untouched. For a free port the offset is written although the result is null.
    INorvaSensor* FindSensorForChannel(const Zuzer::IInterfaceChannel* channel, int* offset) const override
    {
        const Zuzer::InterfaceChannelCollection channels = GetChannels();
        const int index = int(channels.indexOf(const_cast<Zuzer::IInterfaceChannel*>(channel)));
        for (const Port& port : ports) {
            if (index >= port.firstChannel && index < port.firstChannel + port.size) {
                if (offset)
                    *offset = index - port.firstChannel;
                return port.sensor;
            }
        }
        return nullptr;
    }
    Zuzer::InterfaceChannelCollection GetAdapterChannels(const INorvaSensor* adapterSensor) const override
    {
        const int index = IndexOfSensor(adapterSensor);
        if (index < 0)
            return {};
        const Port& port = ports[size_t(index)];
        // With a first port of 2 channels, a second of 4 gives mid(2, 4), the channels at indexes
        // 2 to 5.
        return GetChannels().mid(port.firstChannel, port.size);
    }
    // Takes the ports in order and passes over those without an adapter sensor, so empty channels
    // of a free port are not offered.
    Zuzer::IInterfaceChannel* GetFirstFreeChannel() const override
    {
        const Zuzer::InterfaceChannelCollection channels = GetChannels();
        for (const Port& port : ports) {
            for (int i = port.firstChannel; port.sensor && i < port.firstChannel + port.size; ++i) {
                if (i < channels.size() && !channels[i]->GetSensor())
                    return channels[i];
            }
        }
        return nullptr;
    }
    // A spacing of zero or less means none is stored: the result is false and the caller's value
    // stays as it was. The sensor plays no part in the answer.
    bool ReadDeftGateCal(INorvaSensor*, double* spacing) override
    {
        if (storedGateSpacing <= 0.0)
            return false;
        *spacing = storedGateSpacing;
        return true;
    }
    // Each call is kept in order, so setting one channel twice leaves two entries and the later
    // one does not hide the first.
    void SetChannelTimeOffset(const Zuzer::IInterfaceChannel* channel, double seconds) override
    {
        channelTimeOffsets.append(qMakePair(channel, seconds));
    }
    void ReannounceAdapterSensors(INorvaSensor* adapterSensor) override
    {
        Log("ReannounceAdapterSensors");
        reannounced.append(adapterSensor);
    }
    void RebuildChannelMap() override { Log("RebuildChannelMap"); }
    // The bytes are counted but not read, even for a sensor without a port; only the result tells
    // whether it has one.
    bool ProcessAdapterData(INorvaSensor* adapterSensor, const unsigned char*, int count,
                            NorvaPollContext&) override
    {
        adapterBytes += count;
        return IndexOfSensor(adapterSensor) >= 0;
    }

    std::vector<Port> ports;
    int adapterBytes = 0;
    std::vector<int> hostChannels;
    double storedGateSpacing = 0.0;
    QVector<QPair<const Zuzer::IInterfaceChannel*, double>> channelTimeOffsets;
    QVector<INorvaSensor*> reannounced;
};

// The digital event interface with the custom-timer sensor a test gives it;
// its element holds "Type" 15 and the "Timers" it read.
class FakeNorvaDigitalInterface : public INorvaDigitalInterface
{
public:
    // Null until the test supplies a sensor, which this object owns from then on.
    INorvaSensor* GetCustomTimerSensor() const override { return sensor.get(); }
    void UpdateCustomTimerAvailability() override { ++availabilityUpdates; }
    bool AddEvent(const NorvaDigitalEvent& event) override
    {
        events.push_back(event);
        return true;
    }
    // Keeps only the "Timers" text, without parsing it, for Save to write back. "Type" is not
    // checked, so the load succeeds for any element.
    bool Load(const QDomElement& element) override
    {
        ++loads;
        timers = element.attribute(QStringLiteral("Timers"));
        return true;
    }
    void Save(QDomElement& element) override
    {
        element.setAttribute(QStringLiteral("Type"), 15);
        element.setAttribute(QStringLiteral("Timers"), timers);
    }

    std::unique_ptr<FakeNorvaSensor> sensor;
    std::vector<NorvaDigitalEvent> events;
    int availabilityUpdates = 0;
    int loads = 0;
    QString timers;
};

// The bus frame numbers of fake USB drivers, and which of them reach their
// device through the wireless link; a driver without a frame reads -1.
class FakeUsbDriverTiming : public IUsbDriverTiming
{
public:
    bool IsWirelessLink(UsbDriver* driver) const override { return wirelessLinks.contains(driver); }
    // value() adds no entry for an unknown driver, so asking leaves the map as the test filled it.
    // A frame number stays the same until the test changes it.
    qint32 ReadFrameNumber(UsbDriver* driver) const override { return frames.value(driver, -1); }

    QMap<UsbDriver*, qint32> frames;
    QList<UsbDriver*> wirelessLinks;
};
