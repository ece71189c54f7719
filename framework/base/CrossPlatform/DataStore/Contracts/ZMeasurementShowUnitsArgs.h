#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

// Whether a data source's name is shown with its unit changed; carries the new value.
class ZMeasurementShowUnitsArgs : public ZEventArgs
{
public:
    explicit ZMeasurementShowUnitsArgs(bool showUnits) : m_showUnits(showUnits) {}
    bool GetShowUnits() const { return m_showUnits; }

private:
    bool m_showUnits;
};

} // namespace ZData
