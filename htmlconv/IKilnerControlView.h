#pragma once

#include "IKilnerEditor.h"

// Shows the in-memory editor's child controls (ZKilnerDocumentModel): it
// hears when a control was made or changed by a message, and when it goes.
// The model's controls keep their state either way; a view only mirrors it
// and hands what a person does back to the model as messages and commands.
class IKilnerControlView
{
public:
    virtual ~IKilnerControlView() = default;
    virtual void ControlChanged(KilnerWnd control) = 0;
    virtual void ControlGone(KilnerWnd control) = 0;
};
