#pragma once

#include "Transports/IBlueZBackend.h"

#include <QMutex>

#include <memory>

class QThread;
class BlueZPinAgent;

// BlueZ on the system bus: the object manager's adapters and devices,
// discovery on an adapter, and pairing through our own agent, which lives on
// a thread of its own so that a caller blocked in Pair never blocks the
// agent's answer. Without a system bus or BlueZ every call fails quietly.
class BlueZDBusBackend : public IBlueZBackend
{
public:
    BlueZDBusBackend();
    ~BlueZDBusBackend() override;

    QStringList GetAdapters() override;
    QVector<BlueZDeviceEntry> GetDevices() override;
    bool StartDiscovery(const QString& adapterPath) override;
    bool StopDiscovery(const QString& adapterPath) override;
    bool Pair(const QString& devicePath, const QString& pin, QString* error) override;

    static constexpr int kPairTimeoutMs = 60000;

private:
    QMutex m_pairMutex; // one pairing at a time: one agent
};
