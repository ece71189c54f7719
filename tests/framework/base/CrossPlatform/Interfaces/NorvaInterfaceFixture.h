#pragma once

// The interface base as a model sees it: a model interface of a type from
// the sensor model's datasheet set, reporting to the test's manager, with
// the device answers a test can change; and the manager's sensor events.
#include "SensorModelFixture.h"

#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaOutput.h"
#include "Interfaces/NorvaInterface.h"

#include <QDomDocument>
#include <QDomElement>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// The host of the test's manager.
inline INorvaInterfaceHost* ManagerHost()
{
    NorvaHardware* hardware = NorvaHardware::Instance();
    return hardware ? &hardware->GetInterfaceHost() : nullptr;
}

// A model of the type: it reads its datasheet, can be given a device, and
// records the voltages its outputs send; it reports to the test's manager.
class ModelInterface : public NorvaInterface
{
public:
    ModelInterface(int type, DatasheetManager* datasheets, std::vector<double>* sent = nullptr,
                   INorvaInterfaceHost* host = ManagerHost())
        : NorvaInterface(datasheets, host), m_sent(sent)
    {
        SetInterfaceType(type);
        readDatasheet = ReadInterfaceDatasheet(type);
    }
    ~ModelInterface() override
    {
        if (shutDownOnDestruction)
            Shutdown();
    }

    UsbDriver* GetUsbDriver() const override { return device; }
    bool ApplyOutputDCVoltage(Zuzer::IOutput* output) override
    {
        if (m_sent)
            m_sent->push_back(static_cast<NorvaOutput*>(output)->GetDCVoltage());
        return true;
    }
    bool ApplyOutputEnabled(Zuzer::IOutput*) override { return true; }

    int GetSensorHardwareState(const Zuzer::ISensor*) override { return mask; }
    bool ReadSensorFactoryCalData(int, int count, QVector<double>& values) override
    {
        ++calibrationReads;
        if (failCalibrationReads)
            return false;
        for (int i = 0; i < count; ++i)
            values << 0.0 << 1.0 << 2.0 << 5.0;
        return true;
    }
    bool CanAcceptSensor(int position, int sensorId) const override
    {
        return !accepts || accepts(position, sensorId);
    }
    bool CanRestoreOutputChannels() const override { return restoresOutputChannels; }
    // The datasheet stored in the sensor: storedDatasheet's root element.
    bool ReadSensorDatasheet(int, QDomElement& element) override
    {
        ++storedDatasheetReads;
        QDomDocument stored;
        if (storedDatasheet.isEmpty() || !stored.setContent(storedDatasheet))
            return false;
        const QDomElement root = stored.documentElement();
        const QDomNamedNodeMap attributes = root.attributes();
        for (int i = 0; i < attributes.size(); ++i)
            element.setAttribute(attributes.item(i).nodeName(), attributes.item(i).nodeValue());
        for (QDomNode child = root.firstChild(); !child.isNull(); child = child.nextSibling())
            element.appendChild(element.ownerDocument().importNode(child, true));
        return true;
    }

    UsbDriver* device = nullptr;
    int mask = 0;
    int calibrationReads = 0;
    bool readDatasheet = false;
    bool shutDownOnDestruction = true;
    bool failCalibrationReads = false;
    bool restoresOutputChannels = false;
    int storedDatasheetReads = 0;
    QString storedDatasheet;
    // Which sensors a channel takes (empty: all).
    std::function<bool(int, int)> accepts;

private:
    std::vector<double>* m_sent;
};

class InterfaceTest : public SensorModelTest
{
protected:
    // A sensor of the id placed by the interface on the channels at the
    // positions; the interface owns it. It reports to the manager, as the
    // sensors the manager makes for an interface do.
    NorvaSensor* Place(NorvaInterface& owner, int sensorId, std::initializer_list<int> positions)
    {
        auto sensor = std::make_unique<NorvaSensor>(&datasheets, SensorHost());
        QDomElement datasheet;
        EXPECT_TRUE(datasheets.GetSensorDatasheet(sensorId, datasheet));
        sensor->LoadDatasheet(datasheet);
        sensor->SetInterface(&owner);
        Zuzer::InterfaceChannelCollection channels;
        for (int position : positions)
            channels.append(owner.GetChannel(position));
        EXPECT_TRUE(owner.AttachSensor(sensor.get(), channels));
        return sensor.release();
    }
};

// The sensor events of the manager, in order, by name; and the answer the
// manager's users give when asked whether a sensor may go.
struct SensorEvents : ZEventHandlerHost
{
    explicit SensorEvents(NorvaHardware& hardware)
    {
        hardware.SensorAdded.AddHandler(MakeDelegate(this, &SensorEvents::OnAdded));
        hardware.SensorRemoved.AddHandler(MakeDelegate(this, &SensorEvents::OnRemoved));
        hardware.SensorConnected.AddHandler(MakeDelegate(this, &SensorEvents::OnReconnected));
        hardware.SensorDisconnected.AddHandler(MakeDelegate(this, &SensorEvents::OnDisconnected));
        hardware.SensorInUseQuery.AddHandler(MakeDelegate(this, &SensorEvents::OnQuery));
    }
    void OnAdded(Zuzer::IZuzer&, Zuzer::SensorEventArgs&) { names.push_back("added"); }
    void OnRemoved(Zuzer::IZuzer&, Zuzer::SensorEventArgs&) { names.push_back("removed"); }
    void OnReconnected(Zuzer::IZuzer&, Zuzer::SensorEventArgs&) { names.push_back("reconnected"); }
    void OnDisconnected(Zuzer::IZuzer&, Zuzer::SensorEventArgs&) { names.push_back("disconnected"); }
    void OnQuery(Zuzer::IZuzer&, Zuzer::SensorQueryEventArgs& args) { args.SetAnswer(removable); }
    std::vector<std::string> names;
    bool removable = false;
};
