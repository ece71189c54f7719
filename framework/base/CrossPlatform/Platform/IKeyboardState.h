#pragma once

// The state of the keyboard as the window system reports it at the moment of
// the question; tests put a fake in its place. GUI thread.
class IKeyboardState
{
public:
    virtual ~IKeyboardState() = default;
    // True while a Shift key is held down.
    virtual bool IsShiftDown() const = 0;
    // True while a Ctrl key is held down.
    virtual bool IsControlDown() const { return false; }
    // True while the key (a Qt::Key value) is held down.
    virtual bool IsKeyDown(int /*qtKey*/) const { return false; }
};
