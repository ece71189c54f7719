#pragma once

#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/InterfaceType.h"

#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class INorvaDigitalAdapter;
class INorvaDigitalInterface;
class INorvaInterface;
class INorvaSensor;
class NorvaHardware;

// The interfaces the hardware manager owns: those it lists, those taken out
// with the keep flag (retired), the one digital adapter and the digital event
// interface. It decides which interface may run beside the current hardware,
// labels the interfaces and colours the carts after each change of the list,
// and raises the manager's interface events through the manager.
//
// Threads: the manager's (see NorvaHardware); it takes no lock of its own.
class NorvaInterfaceRoster
{
public:
    explicit NorvaInterfaceRoster(NorvaHardware& hardware);
    ~NorvaInterfaceRoster();
    NorvaInterfaceRoster(const NorvaInterfaceRoster&) = delete;
    NorvaInterfaceRoster& operator=(const NorvaInterfaceRoster&) = delete;

    // ---- interface types ----
    static bool IsTrellisFamilyType(int type);
    static ZData::InterfaceType InterfaceTypeFromName(const QString& deviceName);
    int GetHardwareType() const { return m_hardwareType; }
    // Remembers the type as the kind of hardware the user works with, unless
    // it is one of the adapters, the function generator or the computer.
    void NoteHardwareType(int type);

    // ---- the lists ----
    const QVector<INorvaInterface*>& GetListed() const { return m_interfaces; }
    QVector<Zuzer::IInterface*> GetInterfaces() const;
    QVector<Zuzer::IInterface*> GetRetiredInterfaces() const;
    bool IsListed(const INorvaInterface* hardwareInterface) const;
    INorvaInterface* FindListed(const Zuzer::IInterface* hardwareInterface) const;
    INorvaInterface* FindOwned(const Zuzer::IInterface* hardwareInterface) const;
    // Visits the interfaces listed now, each only while it is still listed at
    // its turn: a visit may change the list.
    void ForEachListed(const std::function<void(INorvaInterface&)>& visit);
    // Takes the interface off the list (not off the retired ones).
    void Unlist(INorvaInterface* hardwareInterface);
    // The interfaces whose channels hold the sensor, in list order.
    QVector<INorvaInterface*> InterfacesHolding(const Zuzer::ISensor* sensor) const;
    bool IsOnChannel(const Zuzer::ISensor* sensor) const;
    bool IsAnyExpansionPortActive() const;
    bool HasMultipleBluetoothSensors() const;
    Zuzer::IInterface* GetOnBoardInterface() const;
    bool HasStandardBLEInterface() const;
    Zuzer::InterfaceChannelCollection GetChannelsWithSensorId(int sensorId) const;
    Zuzer::InterfaceChannelCollection GetChannelsOfSensor(Zuzer::ISensor* sensor) const;
    bool HasActiveSpecialChannel() const;
    Zuzer::IInterfaceChannel* FindFreeChannelOfKind(int kind) const;
    Zuzer::IInterfaceChannel* FindChannelById(int channelId) const;
    // Set while every interface is removed: RemoveInterface leaves the list
    // to whoever removes them all.
    void SetRemovingAll(bool removing) { m_removingAll = removing; }

    // ---- creating, adding, removing ----
    INorvaInterface* CreateInterface(int type, int subtype, bool force);
    Zuzer::IInterface* AddInterfaceOfType(int type, int subtype);
    // The listed interface of the type that serves the name (its own, or a
    // disconnected one), of the subtype when there is one; null otherwise.
    // Never creates one.
    INorvaInterface* FindInterface(int type, int subtype, const QString& name) const;
    // FindInterface, else a new interface of the type; given a name, the
    // interface is connected to that device unless it already is.
    Zuzer::IInterface* GetOrCreateInterface(int type, int subtype, const QString& name);
    // Lists an interface, labels and colours, and raises InterfaceAdded.
    void AddInterface(INorvaInterface* hardwareInterface);
    void RemoveInterface(Zuzer::IInterface* hardwareInterface, bool disconnect, bool keep);
    Zuzer::IInterface* RestoreInterface(Zuzer::IInterface* hardwareInterface,
                                        const Zuzer::SensorChannelMap& sensors);
    // Deletes an interface, forgetting it everywhere.
    void DestroyInterface(INorvaInterface* hardwareInterface);
    void RemoveIdleInterfaces();
    // Removes and deletes every listed interface, last first; when announce is
    // set each one below the wireless sensors is announced removed and reset,
    // else only zeroed.
    void DestroyAllListed(bool announce);
    void DestroyRetired(bool reset);
    // Deletes whatever is still listed (what a handler of a removal listed
    // again), without announcing it.
    void DestroyRemaining();
    bool ReleaseFreeDevice(INorvaInterface* hardwareInterface);

    // ---- the two interfaces made on demand ----
    INorvaInterface* GetDigitalAdapterInterface(bool addToList);
    INorvaInterface* GetDigitalAdapter() const { return m_digitalAdapter; }
    INorvaDigitalAdapter* ExistingAdapterPorts() const;
    INorvaDigitalAdapter* AdapterPorts(bool addToList);
    void ReleaseDigitalAdapter();
    Zuzer::IInterfaceChannel* GetFreeDigitalAdapterChannel();
    INorvaDigitalInterface* GetDigitalEventInterface();
    INorvaDigitalInterface* GetExistingDigitalEvents() const { return m_digitalEvents.get(); }
    void DeleteDigitalEventInterface();
    // Makes sure the digital event interface exists and lets it look at its
    // channels again.
    void RefreshDigitalEvents();

    // ---- the interface that is connecting ----
    void SetConnectingInterface(INorvaInterface* hardwareInterface)
    {
        m_connectingInterface = hardwareInterface;
    }
    INorvaInterface* GetConnectingInterface() const { return m_connectingInterface; }
    // The interface the manager moves to another device, while it does.
    void SetRebindingInterface(INorvaInterface* hardwareInterface)
    {
        m_rebindingInterface = hardwareInterface;
    }
    INorvaInterface* GetRebindingInterface() const { return m_rebindingInterface; }

    // ---- labels and colours ----
    void RelabelInterfaces();
    void ColourCarts(INorvaInterface* hardwareInterface);
    // Raises SensorListChanged for each sensor on the interface's channels.
    void RaiseSensorListChanged(const INorvaInterface& hardwareInterface);

private:
    void SetCartQualifiers(const QVector<INorvaInterface*>& carts, const QString& key);

    NorvaHardware& m_hardware;
    QVector<INorvaInterface*> m_interfaces;
    QVector<INorvaInterface*> m_retiredInterfaces;
    INorvaInterface* m_digitalAdapter = nullptr;
    std::unique_ptr<INorvaDigitalInterface> m_digitalEvents;
    INorvaInterface* m_connectingInterface = nullptr;
    INorvaInterface* m_rebindingInterface = nullptr;
    int m_hardwareType = ZData::None;
    bool m_removingAll = false;
};
