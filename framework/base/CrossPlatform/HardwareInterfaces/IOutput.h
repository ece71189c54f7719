#pragma once

#include "Foundation/Events/ZEvent.h"
#include "HardwareInterfaces/OvercurrentChangedEventArgs.h"
#include "HardwareInterfaces/RMSChangedEventArgs.h"
#include "HardwareInterfaces/VoltageLimitChangedEventArgs.h"

#include <QString>
#include <QUuid>

namespace Zuzer {

class IInterface;

// One output of an interface (a signal generator, a power or an accessory
// output), as the hardware manager and the layers above see it. Unlike the
// other hardware interfaces its destructor comes first. The interface that
// owns the output deletes it.
class IOutput
{
public:
    virtual ~IOutput() = default;

    virtual QUuid GetEUID() const = 0;
    // The output type of the output's datasheet; 7 is the accessory type.
    virtual int GetOutputType() const = 0;
    virtual QString GetName() const = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetName(const QString& name) = 0;
    // The interface that owns the output, or null.
    virtual IInterface* GetInterface() const = 0;

    // Raised with the output as sender: its voltage limit changed (the
    // Granite's generator when a range-doubling sensor comes or goes), and
    // readings the owning interface takes of it changed (a function
    // generator's RMS value and overcurrent state).
    ZEvent<IOutput&, VoltageLimitChangedEventArgs&> VoltageLimitChanged;
    ZEvent<IOutput&, RMSChangedEventArgs&> RMSChanged;
    ZEvent<IOutput&, OvercurrentChangedEventArgs&> OvercurrentChanged;
};

} // namespace Zuzer
