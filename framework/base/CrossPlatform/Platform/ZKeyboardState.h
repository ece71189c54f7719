#pragma once

#include "Platform/IKeyboardState.h"

// The modifier keys as the window system reports them. A process without a
// window system (no GUI application object, as in the bridge program and
// the tests) has no keyboard: every key reads as released. GUI thread.
class ZKeyboardState : public IKeyboardState
{
public:
    bool IsShiftDown() const override;
};
