#pragma once

#include "Plot/ZAppDialog.h"

// A progress bar that stays up while a long operation blocks the GUI
// thread: exec shows it and returns 1 at once, SetProgress repaints it
// without a local event loop, and it goes when it is destroyed. No close
// button. GUI thread.
class KNProgressDialog : public ZAppDialog
{
    Q_OBJECT

public:
    KNProgressDialog(const QString& title, const QString& message, QQmlEngine* engine, QWidget* owner);

    // Makes the dialog visible, shows the window, handles what is pending and
    // returns 1; no event loop runs. -1, with a warning and nothing shown,
    // when the dialog's QML did not load.
    int exec() override;
    // Sets the bar (0 to 100) and handles what is pending.
    void SetProgress(float percent);
};
