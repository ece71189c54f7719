#pragma once

#include "Platform/IKeyboardState.h"

#include <QSet>

// A keyboard whose Shift, Ctrl and other keys the test presses and releases,
// and which counts how often Shift was asked.
class FakeKeyboardState : public IKeyboardState
{
public:
    bool IsShiftDown() const override
    {
        ++m_questions;
        return m_shift;
    }
    bool IsControlDown() const override { return m_control; }
    bool IsKeyDown(int qtKey) const override { return m_keys.contains(qtKey); }
    void SetShiftDown(bool down) { m_shift = down; }
    void SetControlDown(bool down) { m_control = down; }
    void SetKeyDown(int qtKey, bool down)
    {
        if (down)
            m_keys.insert(qtKey);
        else
            m_keys.remove(qtKey);
    }
    int GetQuestionCount() const { return m_questions; }

private:
    bool m_shift = false;
    bool m_control = false;
    QSet<int> m_keys;
    mutable int m_questions = 0;
};
