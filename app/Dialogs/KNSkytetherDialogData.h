#pragma once

#include "HardwareInterfaces/DeviceEntry.h"

#include <QObject>
#include <QVector>

class IKNWirelessLink;

// The wireless chooser's list, as a QML type ("SkytetherDialogData" 1.0 of
// "com.Kinetra.SkytetherDialogData") the chooser's QML makes itself: the
// wireless sensors seen over Bluetooth LE, strongest first, then the
// wireless interfaces in the manager's order. GUI thread.
class KNSkytetherDialogData : public QObject
{
    Q_OBJECT

public:
    enum ConnectionStatus
    {
        FailedToConnect = 12344321
    };
    Q_ENUM(ConnectionStatus)

    explicit KNSkytetherDialogData(QObject* parent = nullptr);

    // The link instances made from now on use (the chooser sets it around
    // loading its QML); null leaves them without devices.
    static void SetLinkForNewInstances(IKNWirelessLink* link);

    Q_INVOKABLE int GetDeviceCount() const { return m_devices.size(); }
    // Empty outside the list.
    Q_INVOKABLE QString GetDevicePortName(int index) const;
    // Remembers the device and connects it; false outside the list or when
    // the connection fails.
    Q_INVOKABLE bool ConnectToSkytether(int index);
    Q_INVOKABLE QString GetTitleString() const;
    Q_INVOKABLE QString GetNoDevicesString() const { return QString(); }
    Q_INVOKABLE QString GetConnetButtonString() const;
    Q_INVOKABLE void UpdateDeviceList();

    QString GetChosenDeviceName() const { return m_chosenName; }
    int GetChosenDeviceType() const { return m_chosenType; }

signals:
    void test();

private:
    IKNWirelessLink* m_link;
    QVector<Zuzer::DeviceEntry> m_devices;
    QString m_chosenName;
    int m_chosenType = 0;
};
