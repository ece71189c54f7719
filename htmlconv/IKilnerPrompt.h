#pragma once

#include "IKilnerEditor.h"

#include <QByteArray>

// What the library shows a person: message boxes, beeps and the cursor.
class IKilnerPrompt
{
public:
    virtual ~IKilnerPrompt() = default;

    enum Buttons
    {
        Ok = 0,
        OkCancel = 1,
        YesNoCancel = 3,
        YesNo = 4
    };
    enum Answer
    {
        AnswerOk = 1,
        AnswerCancel = 2,
        AnswerYes = 6,
        AnswerNo = 7
    };
    enum Cursor
    {
        Arrow,
        Wait
    };

    // A modal box owned by the window (0: no owner); answers the button pressed.
    virtual int MessageBox(KilnerWnd owner, const QByteArray& text, const QByteArray& caption,
                           Buttons buttons) = 0;
    virtual void Beep() = 0;
    virtual void SetCursor(Cursor cursor) = 0;
};
