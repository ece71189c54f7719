#pragma once

#include "Dialogs/IKNWirelessLink.h"

// The wireless link through the living hardware manager (Zuzer::IZuzer);
// without one, nothing is found and nothing connects. GUI thread.
class KNZuzerWirelessLink : public IKNWirelessLink
{
public:
    bool StartScan() override;
    bool StopScan() override;
    QVector<Zuzer::DeviceEntry> GetDevicesFound() const override;
    bool Connect(int interfaceType, const QString& deviceName) override;
    void DropLink(const QString& deviceName) override;
};
