/*
 * Packs a measurement with its preferred colour before and after, each as a flag plus a value, so
 * having no colour needs no reserved colour number.
 */
#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <QtGlobal>

namespace Zuzer {

class IMeasurement;

// A measurement's preferred colour was set (raised even when nothing changed).
class MeasurementPreferredColorChangedEventArgs : public ZEventArgs
{
public:
    // Arguments go by kind, old before new: false, true, 0, 5 means no colour before and colour 5
    // now. Handlers that want real changes must compare old with new.
    MeasurementPreferredColorChangedEventArgs(IMeasurement* measurement, bool oldHasColor, bool newHasColor,
                                              qint32 oldColor, qint32 newColor)
        : m_measurement(measurement), m_oldHasColor(oldHasColor), m_newHasColor(newHasColor),
          m_oldColor(oldColor), m_newColor(newColor)
    {
    }

    IMeasurement* GetMeasurement() const { return m_measurement; }
    bool GetOldHasColor() const { return m_oldHasColor; }
    bool GetNewHasColor() const { return m_newHasColor; }
    qint32 GetOldColor() const { return m_oldColor; }
    qint32 GetNewColor() const { return m_newColor; }

private:
    IMeasurement* m_measurement;
    bool m_oldHasColor;
    bool m_newHasColor;
    qint32 m_oldColor;
    qint32 m_newColor;
};

} // namespace Zuzer
