#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IOutput;

// May this output go? The answer starts true; handlers may lower it.
class OutputQueryEventArgs : public ZEventArgs
{
public:
    explicit OutputQueryEventArgs(IOutput* output, bool answer = true) : m_output(output), m_answer(answer) {}

    IOutput* GetOutput() const { return m_output; }
    bool GetAnswer() const { return m_answer; }
    void SetAnswer(bool answer) { m_answer = answer; }

private:
    IOutput* m_output;
    bool m_answer;
};

} // namespace Zuzer
