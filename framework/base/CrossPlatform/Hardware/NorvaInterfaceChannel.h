#pragma once

#include "Hardware/INorvaInterfaceChannel.h"

#include <QString>
#include <QVector>

class DatasheetManager;
class INorvaInterface;
class INorvaSensorHost;
class NorvaOutput;
class NorvaSensor;

namespace Zuzer {
class ISensor;
}

// One connector of an interface (a sensor port, a built-in sensing element,
// an output): its id, labels and type from the interface datasheet, the
// sensor placed on it and the output bound to it, the sensor the hardware
// detected on it, and what is attached to it. Most questions go on to the
// interface with the channel's id. The interface creates and owns it; the
// sensor and the output are only referred to (the interface deletes them).
// Thread that drives the hardware manager; no lock.
class NorvaInterfaceChannel : public INorvaInterfaceChannel
{
public:
    enum ChannelType
    {
        OtherChannel = 0,
        ClassicDigital = 1,
        ClassicAnalog = 2,
        TrellisChannel = 3,
        OutputChannel = 4
    };

    // The datasheet set names sensors and labels (null: the process-wide one).
    // host: what the channel asks of the hardware manager and reports to it
    // (null: it reports to nobody); it must outlive the channel.
    explicit NorvaInterfaceChannel(INorvaInterface* owner, DatasheetManager* datasheets = nullptr,
                                   INorvaSensorHost* host = nullptr);
    ~NorvaInterfaceChannel() override;
    NorvaInterfaceChannel(const NorvaInterfaceChannel&) = delete;
    NorvaInterfaceChannel& operator=(const NorvaInterfaceChannel&) = delete;

    // ---- Zuzer::IInterfaceChannel ----
    Zuzer::IInterface* GetInterface() const override;
    Zuzer::ISensor* GetSensor() const override { return m_sensor; }
    // The same sensor as the sensor model's, or null (none, or another kind
    // of sensor): what the polls decode samples with.
    NorvaSensor* GetNorvaSensor() const { return m_norvaSensor; }
    Zuzer::IOutput* GetOutput() const override;
    int GetChannelType() const override { return m_channelType; }
    int GetChannelID() const override { return m_channelId; }

    // ---- INorvaInterfaceChannel ----
    bool IsEnabled() const override { return m_enabled; }
    int GetDetectedSensorId() const override { return m_detectedSensorId; }
    bool IsQuartzClassicChannel() const override;
    // False without an interface; else the interface's readiness of it.
    bool IsReady() const override;
    double GetValue() const override { return m_value; }
    bool AddAttachment(qint64 attachment) override;
    QVector<Zuzer::ICustomTimer*> GetCustomTimers() const override { return m_customTimers; }
    void ClearSensor() override
    {
        m_sensor = nullptr;
        m_norvaSensor = nullptr;
    }

    // ---- the sensor and the output ----
    // Places the sensor (null clears the channel and raises the manager's
    // ChannelSensorCleared). The interface adds the channel to the sensor.
    // A probe of the sensor's id whose name the string tables lack is named
    // after the sensor (ProbeChanged is raised when the name changes).
    void SetSensor(Zuzer::ISensor* sensor);
    NorvaOutput* GetNorvaOutput() const { return m_output; }
    void SetOutput(NorvaOutput* output) { m_output = output; }
    // The output's SetEnabled with false (true); false without an output.
    bool StopOutput();
    bool StartOutput();

    // ---- labels and probes ----
    // "IfChanJoin" of the interface's display name and the channel name while
    // the interface has a display name and no subtype; else the channel name.
    QString GetLabel() const;
    QString GetProbeName() const { return m_probeName; }
    QString GetName() const { return m_name; }
    QString GetIdTag() const { return m_idTag; }
    int GetDisplayPosition() const { return m_displayPosition; }
    // Stores the detected sensor's type id (0: none), names the probe, raises
    // ProbeChanged and tells the interface; nothing when the id is the same.
    void SetDetectedSensorId(int sensorId);
    // Names the probe again from the detected sensor and the channel's
    // label, as after a rename; no event. The localised name of the sensor
    // id comes first; where the string tables have none (a sensor built from
    // the datasheet in its own memory), the name of the channel's sensor of
    // that id.
    void RenameProbe();
    // A saved probe read back: stored as it was, with no event.
    void RestoreProbe(int sensorId, const QString& probeName)
    {
        m_detectedSensorId = sensorId;
        m_probeName = probeName;
    }
    bool IsManualChoice() const { return m_manualChoice; }
    void SetManualChoice(bool manual) { m_manualChoice = manual; }
    bool HasPlugDetection() const { return m_plugDetection; }
    bool HasNoPlugDetect() const override { return !m_plugDetection; }
    bool GetQualifierFlag() const { return m_secondQualifier; }
    bool GetFirstQualifierFlag() const { return m_firstQualifier; }

    // ---- forwarded to the interface with the channel id ----
    bool ListSelectableSensors(QVector<int>& ids, QStringList& names) const;
    Zuzer::ISensor* AddSensorById(int sensorId);
    bool IsChannelInRange() const;
    // -1 without an interface.
    int ReadChannelWord() const;
    bool WriteChannelWord(int value) const;

    // ---- attachments ----
    QVector<qint64> GetAttachments() const { return m_attachments; }
    // False when the value is not attached.
    bool RemoveAttachment(qint64 attachment);
    void ClearAttachments() { m_attachments.clear(); }
    bool HasAttachments() const { return !m_attachments.isEmpty() || !m_customTimers.isEmpty(); }
    // Custom timers that listen to the channel; attached once each.
    bool AddCustomTimer(Zuzer::ICustomTimer* timer);
    bool RemoveCustomTimer(Zuzer::ICustomTimer* timer);
    // A sensor moved here from the other channel: the detected id and what
    // was attached there come along, with a ChannelSwapped for each
    // attachment moved.
    void SwapWith(NorvaInterfaceChannel& other);

    // ---- kinds of channel ----
    bool IsQuartzClassicAnalogChannel() const;
    bool IsQuartzClassicDigitalChannel() const;
    bool IsAnalogInputChannel() const;
    bool IsAnalogOutputChannel() const;
    // The first channel of the list that holds the sensor; null for none.
    static NorvaInterfaceChannel* FindChannelBySensor(const QVector<NorvaInterfaceChannel*>& channels,
                                                      const Zuzer::ISensor* sensor);

    // ---- set while the interface reads its datasheet ----
    void SetChannelId(int id) { m_channelId = id; }
    void SetDisplayPosition(int position) { m_displayPosition = position; }
    // Plug detection; the manual choice becomes its opposite.
    void SetPlugDetection(bool detects);
    void SetQualifierFlags(bool first, bool second);
    void SetChannelType(int type) { m_channelType = type; }
    void SetName(const QString& name) { m_name = name; }
    void SetIdTag(const QString& tag) { m_idTag = tag; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    INorvaInterface* GetOwner() const { return m_interface; }

    static int ChannelTypeFromText(const QString& text);

private:
    // The localised name of the detected sensor id (its id as text without
    // datasheets).
    QString LocalisedSensorName() const;
    DatasheetManager* m_datasheets;
    int m_channelId = 0;
    int m_displayPosition = -1;
    bool m_plugDetection = false;
    bool m_manualChoice = false;
    bool m_firstQualifier = true;
    bool m_secondQualifier = false;
    bool m_enabled = true;
    int m_detectedSensorId = 0;
    double m_value = 0.0;
    Zuzer::ISensor* m_sensor = nullptr;
    NorvaSensor* m_norvaSensor = nullptr;
    NorvaOutput* m_output = nullptr;
    INorvaInterface* m_interface;
    INorvaSensorHost* m_host;
    int m_channelType = OtherChannel;
    QString m_name;
    QString m_probeName;
    QString m_idTag;
    QVector<qint64> m_attachments;
    QVector<Zuzer::ICustomTimer*> m_customTimers;
};
