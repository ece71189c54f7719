#pragma once

#include "Foundation/Events/ZEvents.h"
#include "Foundation/Timers/ZTimer.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/NorvaSensorFactory.h"
#include "Transports/UsbDriver.h"
#include "Transports/UsbDriverMgrSet.h"
#include "emulators/EmulatedUsbDriverMgr.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/FakeNorvaInterface.h"
#include "fakes/FakeUsbDevice.h"
#include "support/TestTimeScale.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <chrono>
#include <future>
#include <memory>
#include <vector>

// A hardware manager in timer mode on a clock the test moves, whose interface
// factory builds fake interfaces (wireless ones for the wireless types, the
// fake digital adapter for type 1) that log their calls into one shared log,
// whose sensors are fake sensors made from their datasheets, and whose only
// USB manager is one whose devices the test plugs in. The manager is
// destroyed after each test, and the factories emptied, so nothing outlives
// the test.
class HardwareTest : public ::testing::Test
{
protected:
    // The manager is made before the fixtures' members, so that an interface
    // a fixture holds can be given its host.
    HardwareTest()
    {
        NorvaInterfaceFactory::RegisterRange(
            ZData::None, ZData::LastWirelessSensor,
            [this](int type, int subtype) -> std::unique_ptr<INorvaInterface> {
                std::unique_ptr<FakeNorvaInterface> created;
                if (ZData::IsWirelessSensorType(type))
                    created = std::make_unique<FakeBLEInterface>(type, subtype, &log, &interfacesDestroyed);
                else if (type == ZData::DigitalAdapter)
                    created = std::make_unique<FakeDigitalAdapter>(type, subtype, &log, &interfacesDestroyed);
                else
                    created = std::make_unique<FakeNorvaInterface>(type, subtype, &log, &interfacesDestroyed);
                // The sensors it makes report to the manager, as the sensor
                // creator's do.
                if (NorvaHardware* manager = NorvaHardware::Instance())
                    created->sensorHost = &manager->GetSensorHost();
                made.push_back(created.get());
                return created;
            });
        NorvaSensorFactory::Register([this](INorvaSensorHost* host) -> std::unique_ptr<INorvaSensor> {
            auto created = std::make_unique<FakeNorvaSensor>(0, 0.05, &sensorsDestroyed, host);
            sensorsMade.push_back(created.get());
            return created;
        });
        NorvaInterfaceFactory::RegisterDigitalEvents([this]() -> std::unique_ptr<INorvaDigitalInterface> {
            auto created = std::make_unique<FakeNorvaDigitalInterface>();
            digitalEvents = created.get();
            return created;
        });
        StartManager(true);
    }

    // ... and destroyed after them, once the interfaces they hold are gone.
    ~HardwareTest() override
    {
        NorvaHardware::DestroyInstance();
        NorvaInterfaceFactory::Unregister();
        NorvaSensorFactory::Unregister();
    }

    void SetUp() override {}
    void TearDown() override {}

    void StartManager(bool timerMode)
    {
        NorvaHardware::CreateInstance(timerMode, &clock, &usbSet);
        hardware = NorvaHardware::Instance();
        hardware->SetUsbDriverTiming(&usbTiming);
    }

    // The manager as the interfaces it makes see it.
    INorvaInterfaceHost* Host() { return &hardware->GetInterfaceHost(); }
    // The manager as its sensor model (sensors, channels, outputs) sees it.
    INorvaSensorHost* SensorHost() { return &hardware->GetSensorHost(); }
    // A listed interface of the type, created as the user would by type.
    FakeNorvaInterface* Add(int type, int subtype = 0)
    {
        return dynamic_cast<FakeNorvaInterface*>(hardware->AddInterfaceOfType(type, subtype));
    }
    FakeBLEInterface* AddWireless(int type = ZData::Rollerkit)
    {
        return dynamic_cast<FakeBLEInterface*>(Add(type));
    }
    // A sensor on no channel, owned by the manager.
    FakeNorvaSensor* Unattached(int sensorId, int* destroyed = nullptr)
    {
        auto* sensor = new FakeNorvaSensor(sensorId, 0.05, destroyed, SensorHost());
        hardware->Placement().RegisterSensor(sensor);
        return sensor;
    }
    // A device plugged into the USB manager and announced by a rescan.
    template <class Device> Device* Plug(std::unique_ptr<Device> device)
    {
        Device* plugged = device.get();
        usbDevices->Plug(std::move(device));
        hardware->Rescan();
        return plugged;
    }
    void Unplug(UsbDriver* device)
    {
        usbDevices->Unplug(device);
        hardware->Rescan();
    }
    void Fire(ZTimer* timer)
    {
        ASSERT_NE(timer, nullptr);
        ZTimerElapsedEventArgs args(-1);
        timer->Elapsed.Raise(*timer, args);
    }
    QStringList TakeLog()
    {
        QStringList taken = log;
        log.clear();
        return taken;
    }

    // The devices plugged into the manager's USB manager, announced by the
    // next rescan.
    EmulatedUsbDriverMgr* usbDevices = nullptr;
    UsbDriverMgrSet usbSet{UsbDriverMgrCreators{[this] {
                                                    auto manager = std::make_unique<EmulatedUsbDriverMgr>();
                                                    usbDevices = manager.get();
                                                    return manager;
                                                },
                                                nullptr, nullptr}};
    FakeMonotonicClock clock;
    FakeUsbDriverTiming usbTiming;
    QStringList log;
    int interfacesDestroyed = 0;
    int sensorsDestroyed = 0;
    std::vector<FakeNorvaInterface*> made;
    std::vector<FakeNorvaSensor*> sensorsMade;
    FakeNorvaDigitalInterface* digitalEvents = nullptr;
    NorvaHardware* hardware = nullptr;
};

// Counts the raises of any event it is subscribed to, by name.
class EventCounter : public ZEventHandlerHost
{
public:
    void OnZuzer(Zuzer::IZuzer&) { ++senderOnly; }
    void OnInt(int value)
    {
        ++intEvents;
        lastInt = value;
    }
    void OnError(Zuzer::IZuzer&, Zuzer::ErrorEventArgs& args) { errors.push_back(args.GetErrorCode()); }
    void OnMeasurement(Zuzer::IZuzer&, Zuzer::MeasurementEventArgs& args)
    {
        measurements.push_back(args.GetMeasurement());
    }
    void OnPlain(Zuzer::IZuzer&, ZEventArgs&) { ++plain; }
    void OnRemoved(Zuzer::IZuzer&, Zuzer::InterfaceRemovedEventArgs& args)
    {
        removed.push_back(args.GetInterface());
        singleRemovals.push_back(args.IsSingleRemoval());
    }
    void OnSensor(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args) { sensors.push_back(args.GetSensor()); }

    std::vector<Zuzer::ISensor*> sensors;
    int senderOnly = 0;
    int intEvents = 0;
    int lastInt = -1;
    int plain = 0;
    std::vector<int> errors;
    std::vector<Zuzer::IMeasurement*> measurements;
    std::vector<Zuzer::IInterface*> removed;
    std::vector<bool> singleRemovals;
};

// Writes the hardware manager's interface, sensor and channel events into a
// log, in order, as "<Event> <interface name or sensor id>", so that a test
// sees them among the calls its fake interfaces log there.
class EventLog : public ZEventHandlerHost
{
public:
    EventLog(NorvaHardware& hardware, QStringList& log) : m_log(log)
    {
        hardware.InterfaceAdded.AddHandler(MakeDelegate(this, &EventLog::OnInterfaceAdded));
        hardware.InterfaceRemoved.AddHandler(MakeDelegate(this, &EventLog::OnInterfaceRemoved));
        hardware.InterfaceConnected.AddHandler(MakeDelegate(this, &EventLog::OnInterfaceConnected));
        hardware.InterfaceDisconnected.AddHandler(MakeDelegate(this, &EventLog::OnInterfaceDisconnected));
        hardware.SensorAdded.AddHandler(MakeDelegate(this, &EventLog::OnSensorAdded));
        hardware.SensorRemoved.AddHandler(MakeDelegate(this, &EventLog::OnSensorRemoved));
        hardware.SensorPlaced.AddHandler(MakeDelegate(this, &EventLog::OnSensorPlaced));
        hardware.SensorConnected.AddHandler(MakeDelegate(this, &EventLog::OnSensorConnected));
        hardware.SensorDisconnected.AddHandler(MakeDelegate(this, &EventLog::OnSensorDisconnected));
        hardware.SensorNeedsPlacement.AddHandler(MakeDelegate(this, &EventLog::OnSensorNeedsPlacement));
        hardware.ChannelConnected.AddHandler(MakeDelegate(this, &EventLog::OnChannelConnected));
        hardware.ChannelDisconnected.AddHandler(MakeDelegate(this, &EventLog::OnChannelDisconnected));
        hardware.MeasurementRestored.AddHandler(MakeDelegate(this, &EventLog::OnMeasurementRestored));
        hardware.SettingsLoaded.AddHandler(MakeDelegate(this, &EventLog::OnSettingsLoaded));
        hardware.AllInterfacesRemoved.AddHandler(MakeDelegate(this, &EventLog::OnAllInterfacesRemoved));
    }

private:
    void Add(const char* event, const QString& subject)
    {
        m_log.append(subject.isEmpty() ? QLatin1String(event)
                                       : QLatin1String(event) + QLatin1Char(' ') + subject);
    }
    static QString Name(const Zuzer::IInterface* hardwareInterface)
    {
        return hardwareInterface ? hardwareInterface->GetName() : QStringLiteral("?");
    }
    static QString Id(const Zuzer::ISensor* sensor)
    {
        return sensor ? QString::number(sensor->GetSensorId()) : QStringLiteral("?");
    }
    void OnInterfaceAdded(Zuzer::IZuzer&, Zuzer::InterfaceEventArgs& args)
    {
        Add("InterfaceAdded", Name(args.GetInterface()));
    }
    void OnInterfaceRemoved(Zuzer::IZuzer&, Zuzer::InterfaceRemovedEventArgs& args)
    {
        Add(args.IsSingleRemoval() ? "InterfaceRemoved" : "InterfaceRemoved(all)", Name(args.GetInterface()));
    }
    void OnInterfaceConnected(Zuzer::IZuzer&, Zuzer::InterfaceEventArgs& args)
    {
        Add("InterfaceConnected", Name(args.GetInterface()));
    }
    void OnInterfaceDisconnected(Zuzer::IZuzer&, Zuzer::InterfaceEventArgs& args)
    {
        Add("InterfaceDisconnected", Name(args.GetInterface()));
    }
    void OnSensorAdded(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
    {
        Add("SensorAdded", Id(args.GetSensor()));
    }
    void OnSensorRemoved(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
    {
        Add("SensorRemoved", Id(args.GetSensor()));
    }
    void OnSensorPlaced(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
    {
        Add("SensorPlaced", Id(args.GetSensor()));
    }
    void OnSensorConnected(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
    {
        Add("SensorConnected", Id(args.GetSensor()));
    }
    void OnSensorDisconnected(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
    {
        Add("SensorDisconnected", Id(args.GetSensor()));
    }
    void OnSensorNeedsPlacement(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
    {
        Add("SensorNeedsPlacement", Id(args.GetSensor()));
    }
    void OnChannelConnected(Zuzer::IZuzer&, Zuzer::ChannelEventArgs& args)
    {
        Add("ChannelConnected", QString::number(args.GetChannel()->GetChannelID()));
    }
    void OnChannelDisconnected(Zuzer::IZuzer&, Zuzer::ChannelEventArgs& args)
    {
        Add("ChannelDisconnected", QString::number(args.GetChannel()->GetChannelID()));
    }
    void OnMeasurementRestored(Zuzer::IZuzer&, Zuzer::MeasurementEventArgs& args)
    {
        Add("MeasurementRestored", args.GetMeasurement()->GetName());
    }
    void OnSettingsLoaded(Zuzer::IZuzer&) { Add("SettingsLoaded", QString()); }
    void OnAllInterfacesRemoved(Zuzer::IZuzer&) { Add("AllInterfacesRemoved", QString()); }

    QStringList& m_log;
};

// A listener of the manager's sensor events whose handler needs the
// manager's sampling lock from another thread: it starts a run and waits
// (with a time-out) for a poll on a second thread. Were the event raised
// while the rescan held the lock, the poll would wait for the rescan, and
// the rescan for the handler.
struct LockTakingListener : ZEventHandlerHost
{
    void OnSensor(Zuzer::IZuzer& manager, Zuzer::SensorEventArgs& args)
    {
        ids.push_back(args.GetSensor()->GetSensorId());
        if (poll.valid() || manager.StartSampling(false) != Zuzer::ZuzerError::Ok)
            return;
        auto* hardware = dynamic_cast<NorvaHardware*>(&manager);
        poll = std::async(std::launch::async, [hardware] { hardware->Run().Poll(); });
        pollFinished = poll.wait_for(std::chrono::milliseconds(ScaledMs(3000))) == std::future_status::ready;
        manager.StopSampling(false, false);
    }

    std::vector<int> ids;
    std::future<void> poll;
    bool pollFinished = false;
};
