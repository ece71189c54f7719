#pragma once

#include "Hardware/INorvaDigitalAdapter.h"
#include "Interfaces/NorvaInterface.h"

#include <memory>
#include <vector>

class IDigitalAdapterHost;
class TrellisAdapterStream;
class NorvaSensor;
struct NorvaDigitalEvent;

// The one interface (type 1, "Trellis Digital") whose channels are the
// digital inputs of every digital adapter plugged into a host interface's
// channel: two for the two-input adapters 1128 and 1129, four for the
// photogate timers 266 and 2055, port after port. Digital sensors are placed
// on these channels like on any interface's. It has no driver: the host
// reads the adapter's stream and hands it to ProcessData, which turns it into
// samples of the counter sensors, edge events for the digital event
// interface, or, for a motion sensor behind a 1129, that sensor's own
// records. Thread of the hardware manager.
class TrellisDigitalInterface : public NorvaInterface, public INorvaDigitalAdapter
{
public:
    // One channel of a port.
    struct ChannelRecord
    {
        bool counter = false;
        quint32 sum = 0;
        // Records that make one counter sample.
        quint32 ratio = 0;
        quint32 records = 0;
    };
    struct Port
    {
        INorvaSensor* adapter = nullptr;
        double timeBase = 0.0;
        double lastFlush = 0.0;
        // The last input bits; -1 until the first record of a run.
        int state = -1;
        int hostChannel = 0;
        int firstChannel = 0;
        int mode = 1;
        int recordSize = 7;
        std::vector<ChannelRecord> channels;
        // Seconds added to the port's event and sample times.
        double timeOffset = 0.0;
    };

    static constexpr int kType = 1;
    // Ports are made from saved documents too: at most this many.
    static constexpr int kMaxPorts = 64;

    explicit TrellisDigitalInterface(DatasheetManager* datasheets = nullptr,
                                     INorvaInterfaceHost* host = nullptr);
    ~TrellisDigitalInterface() override;

    // Registers the creator of type 1 with the interface factory.
    static void RegisterCreator(DatasheetManager* datasheets = nullptr);
    // The channel count of an adapter type id; 0 for any other sensor.
    static int PortSize(int sensorId);

    // ---- NorvaInterface ----
    bool ConnectToHardware(const QString&) override { return true; }
    bool IsConnected() const override;
    bool HasUserConfiguredSensors() const override;
    void PollForConnections() override;
    bool PrepareSampling() override;
    void OnSensorsChanged() override { PrepareSampling(); }
    // A record of the adapter that serves the measurement's channel, read
    // through the host and decoded; the measurement's latest value, or 0.
    double ReadInstantValue(Zuzer::IMeasurement* measurement) override;
    // The datasheet group of the sensors that fit the input of the adapter.
    bool ListSelectableSensors(int channelId, QVector<QPair<QString, int>>& sensors) override;
    // Only while the channel's adapter is ready; then as any interface's.
    bool IsChannelReady(const Zuzer::IInterfaceChannel* channel) const override;
    bool IsChannelConfigurable(const Zuzer::IInterfaceChannel* channel) const override;
    // The host channel of the adapter whose port holds the sensor; -1.
    int FindChannelIndex(const Zuzer::ISensor* sensor) const override;
    void ResetInterface() override;
    void Shutdown() override;
    bool Save(QDomElement& element) override;
    bool Load(const QDomElement& element) override;

    // ---- INorvaDigitalAdapter ----
    bool AddDigitalSensor(INorvaSensor* adapterSensor, int hostChannel) override;
    bool PlaceSensorOnPort(INorvaSensor* adapterSensor, int port) override;
    int IndexOfSensor(const INorvaSensor* adapterSensor) const override;
    void ClearSensorEntry(const INorvaSensor* adapterSensor) override;
    INorvaSensor* FindSensorForChannel(const Zuzer::IInterfaceChannel* channel, int* offset) const override;
    Zuzer::InterfaceChannelCollection GetAdapterChannels(const INorvaSensor* adapterSensor) const override;
    Zuzer::IInterfaceChannel* GetFirstFreeChannel() const override;
    bool ReadDeftGateCal(INorvaSensor* adapterSensor, double* spacing) override;
    void SetChannelTimeOffset(const Zuzer::IInterfaceChannel* channel, double seconds) override;
    void ReannounceAdapterSensors(INorvaSensor* adapterSensor) override;
    void RebuildChannelMap() override {}
    // ProcessData during a poll: the port's edges go to the poll's digital
    // event interface and its faults into the poll's events.
    bool ProcessAdapterData(INorvaSensor* adapterSensor, const uchar* bytes, int count,
                            NorvaPollContext& poll) override;

    // Decodes count bytes of the adapter sensor's stream; false when the
    // sensor has no port or its port lies beyond the channels. Bytes past
    // the last whole record are left alone.
    bool ProcessData(INorvaSensor* adapterSensor, const uchar* bytes, int count, bool rawPass);
    // The adapter sensor of the port whose channels hold the index, and the
    // index's position in it; null for an index beyond the channels.
    INorvaSensor* FindSensorForChannel(int channelIndex, int* offset) const;
    const std::vector<Port>& GetPorts() const { return m_ports; }
    // The number of ports that hold an adapter sensor.
    int CountAdapters() const;

    // A stored gate spacing outside these bounds (metres, exclusive) is refused.
    static constexpr double kMinGateSpacing = 0.013;
    static constexpr double kMaxGateSpacing = 0.017;

private:
    Port* PortOf(const INorvaSensor* adapterSensor);
    const Port* PortOf(const INorvaSensor* adapterSensor) const;
    bool PortInList(const Port& port) const;
    // Appends a port of n new digital channels.
    Port& AppendPort(INorvaSensor* adapter, int n, int hostChannel);
    void NameChannels();
    IDigitalAdapterHost* HostOf(const INorvaSensor* adapter) const;
    // Where the port's adapter sits on its host now: the channel's position
    // and id there. The port's recorded host channel when the adapter is on
    // none of the host's channels.
    struct HostChannel
    {
        int position = -1;
        int id = -1;
    };
    HostChannel HostChannelOf(const Port& port) const;
    // The port whose channels hold the position, or null.
    const Port* PortAt(int channelIndex, int* offset) const;
    int PositionOfChannelId(int channelId) const;
    void SendModeCommand(Port& port);
    // Lets every sensor on the channels go and deletes the channels.
    void RemoveAllSensors();

    std::vector<Port> m_ports;
    // The poll being decoded for, or null (a single read).
    NorvaPollContext* m_poll = nullptr;
    // Decodes the adapters' streams into the ports.
    std::unique_ptr<TrellisAdapterStream> m_stream;
};
