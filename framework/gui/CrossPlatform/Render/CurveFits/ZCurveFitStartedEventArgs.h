#pragma once

#include "Foundation/Events/ZEventArgs.h"

class ICurveFitControls;

// A curve fit was started through its controls.
class ZCurveFitStartedEventArgs : public ZEventArgs
{
public:
    explicit ZCurveFitStartedEventArgs(ICurveFitControls& controls) : m_controls(controls) {}
    ICurveFitControls& GetControls() const { return m_controls; }

private:
    ICurveFitControls& m_controls;
};
