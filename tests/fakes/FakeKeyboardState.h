#pragma once

#include "Platform/IKeyboardState.h"

// A keyboard whose Shift key the test presses and releases, and which counts
// how often it was asked.
class FakeKeyboardState : public IKeyboardState
{
public:
    bool IsShiftDown() const override
    {
        ++m_questions;
        return m_shift;
    }
    void SetShiftDown(bool down) { m_shift = down; }
    int GetQuestionCount() const { return m_questions; }

private:
    bool m_shift = false;
    mutable int m_questions = 0;
};
