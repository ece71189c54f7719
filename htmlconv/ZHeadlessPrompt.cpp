/*
 * Keeps the boxes and beeps that code raises, so a run can finish unattended and its prompts can
 * be looked at afterwards.
 */
#include "ZHeadlessPrompt.h"

#include <QDebug>

void ZHeadlessPrompt::Clear()
{
    // The current cursor stays as it was last set.
    m_boxes.clear();
    m_answers.clear();
    m_beeps = 0;
}

int ZHeadlessPrompt::MessageBox(KilnerWnd owner, const QByteArray& text, const QByteArray& caption,
                                Buttons buttons)
{
    m_boxes.append(Box{owner, text, caption, buttons});
    qInfo().noquote() << "TESK box" << caption << ":" << text;
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return (buttons == OkCancel || buttons == YesNoCancel) ? AnswerCancel : AnswerOk;
}

void ZHeadlessPrompt::Beep()
{
    ++m_beeps;
}
