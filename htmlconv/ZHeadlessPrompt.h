#pragma once

#include "IKilnerPrompt.h"

#include <QByteArray>
#include <QList>

// The prompt of a run without a screen: every box, beep and cursor change is
// logged, and boxes take their answers from a script (in order); a box with
// no scripted answer left answers OK, or Cancel when it has a Cancel button.
class ZHeadlessPrompt : public IKilnerPrompt
{
public:
    struct Box
    {
        KilnerWnd owner = 0;
        QByteArray text;
        QByteArray caption;
        Buttons buttons = Ok;
    };

    void ScriptAnswer(int answer) { m_answers.append(answer); }

    const QList<Box>& Boxes() const { return m_boxes; }
    int BeepCount() const { return m_beeps; }
    Cursor CurrentCursor() const { return m_cursor; }
    void Clear();

    int MessageBox(KilnerWnd owner, const QByteArray& text, const QByteArray& caption,
                   Buttons buttons) override;
    void Beep() override;
    void SetCursor(Cursor cursor) override { m_cursor = cursor; }

private:
    QList<Box> m_boxes;
    QList<int> m_answers;
    int m_beeps = 0;
    Cursor m_cursor = Arrow;
};
