#pragma once

// The state of the keyboard's modifier keys as the window system reports it at
// the moment of the question; tests put a fake in its place. GUI thread.
class IKeyboardState
{
public:
    virtual ~IKeyboardState() = default;
    // True while a Shift key is held down.
    virtual bool IsShiftDown() const = 0;
};
