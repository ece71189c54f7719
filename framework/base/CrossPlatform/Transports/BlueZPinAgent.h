#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QString>

// Our pairing agent on the system bus: BlueZ asks it for the PIN of a device
// being paired, and it answers every question with the one PIN. Its slots are
// the agent methods BlueZ calls; they run on the agent's own thread.
class BlueZPinAgent : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluez.Agent1")

public:
    explicit BlueZPinAgent(const QString& pin);

public Q_SLOTS:
    QString RequestPinCode(const QDBusObjectPath& device);
    uint RequestPasskey(const QDBusObjectPath& device);
    void DisplayPinCode(const QDBusObjectPath& device, const QString& pinCode);
    void DisplayPasskey(const QDBusObjectPath& device, uint passkey, ushort entered);
    void RequestConfirmation(const QDBusObjectPath& device, uint passkey);
    void RequestAuthorization(const QDBusObjectPath& device);
    void AuthorizeService(const QDBusObjectPath& device, const QString& uuid);
    void Cancel();
    void Release();

private:
    const QString m_pin;
};
