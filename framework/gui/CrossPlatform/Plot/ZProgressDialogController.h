#pragma once

#include <QPointer>
#include <QString>
#include <QVector>

class QDialog;
class QProgressDialog;
class QWidget;
struct ProgressCounter;

// Drives one progress dialog (0 to 100) for long operations whose work is
// reported as nested ranges of steps: each range divides the current step of
// its enclosing range into equal parts. The bar moves one unit at a time and
// never waits (a pause per unit can be asked for, for a benchmark); the
// user's Cancel, or Cancel called by the program, ends the operation with
// ProgressCancelException from the next step. GUI thread only.
class ZProgressDialogController
{
public:
    ZProgressDialogController() = default;
    ~ZProgressDialogController();
    ZProgressDialogController(const ZProgressDialogController&) = delete;
    ZProgressDialogController& operator=(const ZProgressDialogController&) = delete;

    // Creates the dialog when none exists (the title is not shown) and
    // returns it; shows the workspace's busy overlay.
    QDialog* ShowProgressDialog(bool showCancelButton, const QString& title, const QString& labelText,
                                const QString& cancelButtonText, QWidget* parent);
    // Hides the busy overlay, forgets every open range and deletes the dialog.
    void CloseProgressDialog();
    // Cancels the operation under a dialog with a cancel button as the
    // user's click does (a quitting program ends an open this way); nothing
    // under one without, or without a dialog.
    void Cancel();

    // A range of counter.total steps begins inside the current step.
    void BeginStepRange(const ProgressCounter* counter);
    // The innermost range ended; the outermost one completes the bar, accepts
    // and closes the dialog. Nothing when finished is false.
    void EndStepRange(bool finished);
    // One step of the innermost range is done. Throws ProgressCancelException
    // once the user has cancelled.
    void Step(const ProgressCounter* counter);

    // Bar units of one step of the innermost range; the maximum when no
    // range is open, -1 without a dialog.
    double CurrentStepSize() const;

    // The dialog while one is shown, else null.
    QProgressDialog* GetDialog() const;
    // The pause after each unit the bar moves (0, none, unless set).
    void SetUnitPause(int milliseconds) { m_unitPauseMs = milliseconds; }
    int GetUnitPause() const { return m_unitPauseMs; }

private:
    // Sets the bar to each whole value from its current one up to `target`
    // (never past the maximum), pausing after each; with checkCancel, throws
    // as soon as the user has cancelled.
    void MoveBarTo(int target, bool checkCancel);
    bool WasCanceled() const;

    QPointer<QProgressDialog> m_dialog;
    bool m_rangeEnded = false;
    bool m_cancellable = false;
    QVector<double> m_stepSizes;
    QVector<double> m_progressDone;
    int m_unitPauseMs = 0;
};
