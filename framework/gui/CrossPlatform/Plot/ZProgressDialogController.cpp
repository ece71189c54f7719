/*
 * Turns nested step counts into positions of a 0 to 100 bar. Two stacks carry the state: bar units
 * per step for each open range, above a base entry of 100, and the units each range has covered.
 * BeginStepRange pushes on both, but EndStepRange pops only the step size; the ended range's
 * progress stays until the next Step of the enclosing range takes it off. An inner range that ends
 * must therefore be followed by a Step of the range around it.
 */
#include "Plot/ZProgressDialogController.h"

#include "Foundation/Process/IWorkspace.h"
#include "Foundation/Process/ProgressCancelException.h"
#include "Foundation/Process/ProgressCounter.h"
#include "Foundation/Process/ProgressReporting.h"

#include <QProgressDialog>
#include <QThread>

#include <algorithm>

namespace {

double PopOrZero(QVector<double>& stack)
{
    if (stack.isEmpty())
        return 0.0;
    const double top = stack.last();
    stack.removeLast();
    return top;
}

} // namespace

ZProgressDialogController::~ZProgressDialogController()
{
    // A dialog still up without a parent would outlive everything that can
    // close it.
    if (m_dialog && !m_dialog->parent())
        delete m_dialog.data();
}

QDialog* ZProgressDialogController::ShowProgressDialog(bool showCancelButton, const QString& title,
                                                       const QString& labelText,
                                                       const QString& cancelButtonText, QWidget* parent)
{
    Q_UNUSED(title);
    // A dialog already up is returned as it is, with its first label, button and parent.
    if (m_dialog)
        return m_dialog;
    m_dialog = new QProgressDialog(labelText, cancelButtonText, 0, 100, parent);
    m_dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    m_cancellable = showCancelButton;
    if (!showCancelButton)
        m_dialog->setCancelButton(nullptr);
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setModal(true);
    // The controller closes the dialog itself once the outermost range ends;
    // an automatic reset at 100 would send the bar back to -1 under a range
    // that is still open.
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    if (IWorkspace* workspace = GetProgressSink())
        workspace->ShowBusyOverlay();
    m_dialog->setMinimumDuration(500);
    m_stepSizes.clear();
    m_progressDone.clear();
    m_rangeEnded = false;
    // The base entry is the whole bar, which the outermost range divides; EndStepRange also knows
    // the end of the work by it.
    m_stepSizes.append(m_dialog->maximum());
    m_dialog->setValue(0);
    return m_dialog;
}

void ZProgressDialogController::CloseProgressDialog()
{
    if (IWorkspace* workspace = GetProgressSink())
        workspace->HideBusyOverlay();
    m_stepSizes.clear();
    m_progressDone.clear();
    m_rangeEnded = false;
    delete m_dialog.data();
}

void ZProgressDialogController::Cancel()
{
    if (m_dialog && m_cancellable)
        m_dialog->cancel();
}

QProgressDialog* ZProgressDialogController::GetDialog() const
{
    return m_dialog.data();
}

double ZProgressDialogController::CurrentStepSize() const
{
    if (!m_stepSizes.isEmpty())
        return m_stepSizes.last();
    return m_dialog ? m_dialog->maximum() : -1.0;
}

void ZProgressDialogController::BeginStepRange(const ProgressCounter* counter)
{
    if (!m_dialog || !counter)
        return;
    double stepSize = 0.0;
    // A range of no steps still pushes a zero, so that its EndStepRange finds an entry to pop.
    if (counter->total != 0) {
        if (m_stepSizes.isEmpty())
            m_stepSizes.append(m_dialog->maximum());
        // With 100 units, a range of 4 gets 25 per step, and a range of 5 inside one of those
        // steps gets 5.
        stepSize = CurrentStepSize() / counter->total;
    }
    m_progressDone.append(0.0);
    m_stepSizes.append(stepSize);
    m_rangeEnded = false;
}

void ZProgressDialogController::Step(const ProgressCounter* counter)
{
    if (!m_dialog || !counter || counter->total == 0)
        return;
    // A reset bar reports -1; counting starts from 0 then.
    const int value = std::max(0, m_dialog->value());
    if (!m_rangeEnded) {
        const double stepSize = CurrentStepSize();
        const double previous = PopOrZero(m_progressDone);
        const double next = previous + stepSize;
        m_progressDone.append(next);
        // Truncating the running totals, not the step, keeps fractions from being lost: steps of
        // 12.5 move the bar by 12, then 13.
        MoveBarTo(value + int(next) - int(previous), true);
    } else {
        // The inner range that just ended has already shown its share of
        // this step; only what it did not cover moves the bar.
        m_rangeEnded = false;
        const double inner = PopOrZero(m_progressDone);
        const double stepSize = CurrentStepSize();
        const double previous = PopOrZero(m_progressDone);
        const double next = previous + stepSize;
        m_progressDone.append(next);
        // Compared to four decimals, so that rounding in the sum is not taken for an overrun. With
        // steps of 25 and an inner range that covered 15, the bar moves by the remaining 10.
        if (qint64(inner * 10000) <= qint64(stepSize * 10000))
            MoveBarTo(value + int(next) - int(previous) - int(inner), true);
    }
    if (WasCanceled())
        throw ProgressCancelException();
}

void ZProgressDialogController::EndStepRange(bool finished)
{
    // An unfinished range, as after a cancel, leaves both stacks and the dialog alone until
    // CloseProgressDialog.
    if (!m_dialog || !finished)
        return;
    m_rangeEnded = true;
    if (!m_stepSizes.isEmpty())
        m_stepSizes.removeLast();
    if (m_progressDone.size() == 1 && !m_stepSizes.isEmpty() &&
        int(m_stepSizes.last()) == m_dialog->maximum()) {
        m_dialog->setValue(std::max(0, std::min(int(m_progressDone.last()), m_dialog->maximum())));
        // No cancel check: the work is complete, so filling the rest of the bar must not throw.
        MoveBarTo(m_dialog->maximum(), false);
        if (m_dialog)
            m_dialog->accept();
        CloseProgressDialog();
    }
}

void ZProgressDialogController::MoveBarTo(int target, bool checkCancel)
{
    // Ranges reported with more steps than announced would otherwise keep
    // pausing past the end of the bar.
    target = std::min(target, m_dialog->maximum());
    const int start = std::max(0, m_dialog->value());
    // setValue on a modal dialog processes events, so a click on Cancel can arrive between two
    // units and the dialog itself can go; hence both tests in the loop.
    for (int v = start; v <= target && m_dialog; ++v) {
        m_dialog->setValue(v);
        if (m_unitPauseMs > 0 && v > start)
            QThread::msleep(m_unitPauseMs);
        if (checkCancel && WasCanceled())
            throw ProgressCancelException();
    }
}

bool ZProgressDialogController::WasCanceled() const
{
    return m_dialog && m_dialog->wasCanceled();
}
