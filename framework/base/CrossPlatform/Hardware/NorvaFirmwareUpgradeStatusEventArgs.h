#pragma once

#include "Foundation/ZEventArgs.h"

#include <QMetaType>
#include <QString>

// The firmware registry's report of a running upgrade: progress (0..100, -1
// while it waits for the device), whether it has ended and failed; a
// subscriber may ask it to stop through cancel. Copyable, so that it can
// travel through queued signals.
class NorvaFirmwareUpgradeStatusEventArgs : public ZEventArgs
{
public:
    QString deviceName;
    int interfaceId = 0;
    int progress = 0;
    bool done = false;
    bool failed = false;
    // The answer: true asks the running upgrade to stop.
    bool cancel = false;
    QString stepName;
    int stepId = 0;
};

Q_DECLARE_METATYPE(NorvaFirmwareUpgradeStatusEventArgs)
