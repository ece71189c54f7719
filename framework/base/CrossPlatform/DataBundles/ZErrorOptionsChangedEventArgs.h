#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

// The error-bar settings of a bundle input changed: the input index, whether
// errors are shown, whether an accuracy value or type changed (false when only
// the show flag did), which value (0 upper, 1 lower; 0 when no value changed),
// the new value (0 when none) and the accuracy type.
class ZErrorOptionsChangedEventArgs : public ZEventArgs
{
public:
    ZErrorOptionsChangedEventArgs(int inputIndex, bool showErrors, bool valueChanged, int which, double value,
                                  int type)
        : m_inputIndex(inputIndex), m_showErrors(showErrors), m_valueChanged(valueChanged), m_which(which),
          m_value(value), m_type(type)
    {
    }
    int GetInputIndex() const { return m_inputIndex; }
    bool GetShowErrors() const { return m_showErrors; }
    bool IsValueChanged() const { return m_valueChanged; }
    int GetWhich() const { return m_which; }
    double GetValue() const { return m_value; }
    int GetAccuracyType() const { return m_type; }

private:
    int m_inputIndex;
    bool m_showErrors;
    bool m_valueChanged;
    int m_which;
    double m_value;
    int m_type;
};

} // namespace ZData
