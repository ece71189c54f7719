#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <QMetaType>
#include <QString>

// The registry's progress report of an upgrade. Copyable, so that it can
// travel by value through queued signals. A subscriber may set `cancel`.
class NorvaFirmwareUpgradeStatusEventArgs : public ZEventArgs
{
public:
    QString deviceName;
    int interfaceId = 0;
    // 0 to 100; -1 while the registry waits for the device.
    int progress = 0;
    bool done = false;
    // Meaningful with done.
    bool failed = false;
    bool cancel = false;
    QString stepName;
    int stepId = 0;
};

Q_DECLARE_METATYPE(NorvaFirmwareUpgradeStatusEventArgs)
