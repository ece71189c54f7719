#pragma once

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
};

} // namespace Zuzer
