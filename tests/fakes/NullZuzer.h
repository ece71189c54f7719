/*
 * Answers the calls of Zuzer::IZuzer from fixed values, for code that needs a hardware manager but
 * no devices. The class has no fields, so no call can affect a later answer: a set value does not
 * read back, and a successful start leaves IsSampling false. Pointer arguments are neither
 * followed nor kept, so ownership stays with the caller. A derived fake that needs two calls to
 * agree, such as a setter and its getter, must override both and hold the state itself.
 */
#pragma once

#include "HardwareInterfaces/IZuzer.h"

// A hardware manager with no hardware: every operation gives the neutral
// answer (0, false, null, an empty list) and changes nothing. Fakes derive
// from it and override what their tests need.
class NullZuzer : public Zuzer::IZuzer
{
public:
    int Reserved0() override { return 0; }
    // Ok lets the calling code carry on as after a successful start, though nothing runs. A fake
    // for code that then checks IsSampling must override that method as well, since it stays false
    // here.
    Zuzer::ZuzerError::Enum StartSampling(bool) override { return Zuzer::ZuzerError::Ok; }
    Zuzer::ZuzerError::Enum StopSampling(bool, bool) override { return Zuzer::ZuzerError::Ok; }
    bool IsSampling() const override { return false; }
    // A default QDateTime is invalid, so code that formats it or computes with it must check
    // isValid() first.
    QDateTime GetStartTime() const override { return QDateTime(); }
    // Reports success without looking at the list or writing anything, so an empty list and a full
    // one give the same result.
    bool ExportSensorsLoggedData(const QVector<Zuzer::ISensor*>&, bool) override { return true; }
    bool HasMultipleBluetoothSensors() const override { return false; }
    bool IsInterfaceTypeSupported(int) override { return false; }
    // The result is null even when an interface is passed in; the argument is not handed back.
    Zuzer::IInterface* RestoreInterface(Zuzer::IInterface*, const Zuzer::SensorChannelMap&) override
    {
        return nullptr;
    }
    Zuzer::IInterface* AddInterfaceOfType(int, int) override { return nullptr; }
    // No interface is created on demand here, so code under test that uses the result without a
    // null check needs a fake that overrides this.
    Zuzer::IInterface* GetOrCreateInterface(int, int, const QString&) override { return nullptr; }
    Zuzer::IOutput* AddAccessoryOutput(int, Zuzer::IInterface*) override { return nullptr; }
    // Nothing is released or deleted, here or in RemoveInterface. A test that created the
    // interface still owns it after the call.
    void ReleaseInterface(Zuzer::IInterface*, const Zuzer::SensorChannelMap&, bool) override {}
    void RemoveInterface(Zuzer::IInterface*, bool, bool) override {}
    Zuzer::ISensor* CreateSensorFromElement(const QDomElement&) override { return nullptr; }
    Zuzer::ISensor* AddSensorByIdAlias(int) override { return nullptr; }
    bool TurnOffSensor(Zuzer::ISensor*, bool, Zuzer::IInterfaceChannel*) override { return false; }
    bool DetachSensor(Zuzer::ISensor*, bool, Zuzer::IInterfaceChannel*) override { return false; }
    bool DeleteDetachedSensor(const QUuid&) override { return false; }
    // False means not placed: the sensor, the interface and the channel collection are all left as
    // they were.
    bool PlaceSensor(Zuzer::ISensor*, Zuzer::IInterface*, const Zuzer::InterfaceChannelCollection&) override
    {
        return false;
    }
    bool RestoreDetachedSensor(Zuzer::ISensor*) override { return false; }
    // The null id comes back even after SetStoredUuid, which drops its argument.
    QUuid GetStoredUuid() const override { return QUuid(); }
    void SetStoredUuid(const QUuid&) override {}
    bool RemoveOutput(Zuzer::IOutput*, bool) override { return false; }
    bool DeleteParkedOutput(const QUuid&) override { return false; }
    bool RestoreParkedOutput(Zuzer::IOutput*) override { return false; }
    // The braces build an empty vector, so a loop over the result runs zero times. Code that takes
    // the first element must check for empty first.
    QVector<Zuzer::IInterface*> GetInterfaces() const override { return {}; }
    Zuzer::IDigitalInterface* GetDigitalEventInterface() override { return nullptr; }
    QVector<Zuzer::ISensor*> GetAllSensors() const override { return {}; }
    // True is the answer that fits the empty list from GetAllSensors: with 0 sensors, none is on.
    // A fake that returns sensors there should decide this answer too.
    bool AreAllSensorsOff() const override { return true; }
    QVector<Zuzer::ISensor*> GetChannelSensors() const override { return {}; }
    QVector<Zuzer::ISensor*> GetAvailableChannelSensors() const override { return {}; }
    QVector<Zuzer::ISensor*> GetNonDigitalChannelSensors() const override { return {}; }
    QVector<Zuzer::ISensor*> GetNonDigitalSensors() const override { return {}; }
    QVector<Zuzer::ISensor*> GetAnalogSensors() const override { return {}; }
    QVector<Zuzer::ISensor*> GetUnattachedSensors() const override { return {}; }
    // Null for any id, so a lookup by id agrees with the empty sensor lists above.
    Zuzer::ISensor* FindSensorById(int) const override { return nullptr; }
    Zuzer::ISensor* FindSensorByEUID(const QUuid&) const override { return nullptr; }
    Zuzer::IOutput* FindOutputByEUID(const QUuid&) const override { return nullptr; }
    QVector<Zuzer::ISensor*> GetReservedList39() const override { return {}; }
    QVector<Zuzer::ISensor*> GetReservedList40() const override { return {}; }
    QVector<Zuzer::ISensor*> GetReservedList41() const override { return {}; }
    QVector<Zuzer::IMeasurement*> GetAllMeasurements() const override { return {}; }
    Zuzer::IFrameMode* GetTriggerState() override { return nullptr; }
    void SetNewDataPaused(bool) override {}
    void CheckForSerialDevices() override {}
    void SetRescanFlags(bool, bool) override {}
    void SetDiscardUnplaced(bool) override {}
    void ClearRescanFlags() override {}
    // The element is not read, and SaveSettings adds nothing to its element, so a document saved
    // through this class gains no content from it.
    int LoadSettings(const QDomElement&) override { return 0; }
    int SaveSettings(QDomElement&) override { return 0; }
    void RemoveAllInterfaces() override {}
    bool IsNameInUse(const QString&) const override { return false; }
    // The pointer is not read, so null gives the same answer as a list of ids.
    bool HasSeveralChannelSensorsOfId(const int*) const override { return false; }
    bool IsTrellisFamilyHardware() const override { return false; }
    Zuzer::IInterfaceChannel* FindFreeChannelOfKind(int) const override { return nullptr; }
    Zuzer::IInterfaceChannel* GetFreeDigitalAdapterChannel() override { return nullptr; }
    Zuzer::InterfaceChannelCollection GetChannelsWithSensorId(int) const override { return {}; }
    Zuzer::InterfaceChannelCollection GetChannelsOfSensor(Zuzer::ISensor*) const override { return {}; }
    bool IsAnyExpansionPortActive() const override { return false; }
    void ApplyChannelValue(Zuzer::IInterface*, qint64) override {}
    bool GetPhotogateSpacing(const Zuzer::InterfaceChannelCollection&, int, int, double*) override
    {
        return true;
    }
    Zuzer::InterfaceChannelCollection GetChannelsWithCustomTimer(Zuzer::ICustomTimer*) const override
    {
        return {};
    }
    Zuzer::IInterfaceChannel* FindChannelById(int) const override { return nullptr; }
    void DeleteDigitalEventInterface() override {}
    // The text is dropped here and in the setters below, so GetString3, GetString4 and GetString5
    // return a null QString whatever was set.
    void SetString1(const QString&) override {}
    void SetString2(const QString&) override {}
    void SetString3(const QString&) override {}
    void SetString4(const QString&) override {}
    void SetString5(const QString&) override {}
    QString GetString3() const override { return QString(); }
    QString GetString4() const override { return QString(); }
    QString GetString5() const override { return QString(); }
    // The output list is emptied as well as null returned. Without the clear, a list reused by the
    // caller would still show old entries: one passed in with 2 interfaces comes back with 0.
    Zuzer::IInterface* GetOnBoardInterface(QVector<Zuzer::IInterface*>& list) const override
    {
        list.clear();
        return nullptr;
    }
    // The vector is left as passed in, so entries the caller already had there remain.
    void GetAvailableDevices(Zuzer::IInterface*, QVector<Zuzer::DeviceEntry>&) override {}
    bool StartWirelessScan() override { return false; }
    bool StopWirelessScan() override { return false; }
    void Reserved77(int) override {}
    bool ConnectClassicBluetoothDevices() override { return false; }
    bool DisconnectAllUsbDevices() override { return false; }
    bool HasStandardBLEInterface() const override { return false; }
    // Reports a successful start although no synchronisation runs and HasStandardBLEInterface
    // answers false.
    bool StartBLETimeSync() override { return true; }
    bool HasActiveSpecialChannel() const override { return false; }
    // Nothing is stored, which agrees with HasNamedEntry: a name just passed in here is still not
    // found.
    bool AddNamedEntry(const QString&) override { return false; }
    bool RemoveNamedEntry(const QString&) override { return false; }
    bool HasNamedEntry(const QString&) const override { return false; }
    void Rescan() override {}
    bool RemoveSensor(Zuzer::ISensor*, bool) override { return false; }
    bool AddDigitalAdapterSensor(const Zuzer::IDigitalSensorRecord&) override { return false; }
    Zuzer::ISensor* AddSensorById(int) override { return nullptr; }
    int Reserved90() override { return 0; }
    void Reserved91(int) override {}
    void Suspend() override {}
    void Resume() override {}
    // Stays null after SetDerivativeSettings, which keeps no reference to its argument, so that
    // object may be destroyed right after the call.
    IDerivativeSettings* GetDerivativeSettings() override { return nullptr; }
    void SetDerivativeSettings(const IDerivativeSettings&) override {}
};
