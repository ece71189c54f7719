#pragma once

#include "Transports/UsbDriver.h"
#include "Transports/UsbDriverEventHandler.h"

#include <QString>
#include <QStringList>

#include <functional>

// Records the USB arrivals and departures a manager reports, as "+name" and
// "-name" with the product id, and may run a reaction inside each call.
class RecordingUsbEventHandler : public UsbDriverEventHandler
{
public:
    QStringList events;
    std::vector<UsbDriver*> added;
    std::vector<UsbDriver*> removed;
    std::function<void(UsbDriver*)> onAdded;
    std::function<void(UsbDriver*)> onRemoved;

    void OnUsbDeviceAdded(UsbDriver* driver) override
    {
        events.append(QStringLiteral("+%1").arg(driver->GetProductId()));
        added.push_back(driver);
        if (onAdded)
            onAdded(driver);
    }
    void OnUsbDeviceRemoved(UsbDriver* driver) override
    {
        events.append(QStringLiteral("-%1").arg(driver->GetProductId()));
        removed.push_back(driver);
        if (onRemoved)
            onRemoved(driver);
    }
};
