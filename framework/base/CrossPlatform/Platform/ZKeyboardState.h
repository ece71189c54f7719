#pragma once

#include "Platform/IKeyboardState.h"

// The keyboard as the window system reports it. A process without a window
// system (no GUI application object, as in the bridge program and the
// tests) has no keyboard: every key reads as released. The window system
// tells modifiers on request; other keys are known from the key events the
// program's windows receive, followed from the first ZKeyboardState made
// (StartFollowingKeys makes sure it has begun). GUI thread.
class ZKeyboardState : public IKeyboardState
{
public:
    ZKeyboardState();
    bool IsShiftDown() const override;
    bool IsControlDown() const override;
    bool IsKeyDown(int qtKey) const override;

    // Begins following the key events of the application's windows.
    static void StartFollowingKeys();
};
