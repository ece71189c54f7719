#pragma once

#include <QString>
#include <QUuid>

namespace Zuzer {

class IDataStreamProvider;
class ISensor;

// One quantity a hardware sensor delivers: its identity, the name it reports,
// its sensor and the stream its values arrive on.
class IMeasurement
{
public:
    virtual ~IMeasurement() = default;

    virtual QUuid GetEUID() const = 0;
    virtual QString GetNameText() const = 0;
    virtual ISensor* GetSensor() const = 0;
    virtual IDataStreamProvider* GetDataStreamProvider() = 0;
    // False while the measurement's output is switched off: it then raises no
    // data and takes no part in a trigger frame.
    virtual bool IsSwitchedOn() const = 0;
};

} // namespace Zuzer
