// ZPlotArea: behaviour requests for the axes as a whole (locks, limits,
// automatic scaling, multi-axis locking) and the plot-wide appearance.
#include "Render/PlotArea/ZPlotAreaBehavior.h"

#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoStack.h"
#include "Render/Contracts/IPlotAreaOwner.h"

#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "Render/UndoCommands/ZUndoRedoBehaviorWhenNewDataSetAdded.h"

#include <QDebug>

namespace {

// Only logs. The callers decide what an invalid choice yields: setters change nothing, getters
// return false, zero or null.
void LogInvalidChoice()
{
    qDebug().noquote() << QStringLiteral("AffectedAxisChoice is not valid for this request");
}

// The mechanisms a plot-level code gives the dependent and the independent axes.
void MechanismsForCode(int code, int& dependent, int& independent)
{
    // Codes 0 to 5 are mechanism values themselves and go to both directions, so 3 gives 3 and 3.
    // Code 6 is the one that splits them, and anything else, such as -1 or 7, falls back to
    // ExtendExactly for both.
    if (code >= 0 && code <= 5) {
        dependent = independent = code;
    } else if (code == 6) {
        dependent = IAxisBehaviorControl::ExtendExactly;
        independent = IAxisBehaviorControl::Slide;
    } else {
        dependent = independent = IAxisBehaviorControl::ExtendExactly;
    }
}

} // namespace

// Collects the axes a lock or limit setter acts on. Of the dependent axes only the master is
// taken. True means the choice was valid, not that an axis was found: a plot without the chosen
// axis gives true and an empty list.
bool ZPlotAreaBehavior::AxesForSetter(int choice, QList<ZLinearAxis*>& axes) const
{
    ZLinearAxis* master = m_plot.GetMasterDependentAxis();
    switch (choice) {
    case ZPlotArea::BothAxes:
        if (m_plot.m_independentAxis)
            axes.append(m_plot.m_independentAxis);
        if (master)
            axes.append(master);
        return true;
    case ZPlotArea::DependentAxis:
        if (master)
            axes.append(master);
        return true;
    case ZPlotArea::IndependentAxis:
        if (m_plot.m_independentAxis)
            axes.append(m_plot.m_independentAxis);
        return true;
    default:
        LogInvalidChoice();
        return false;
    }
}

// A getter returns one value, so BothAxes is not valid here: it is logged and gives null, just
// like an unknown choice. Null also stands for an axis the plot does not have, so callers must
// check it.
ZLinearAxis* ZPlotAreaBehavior::AxisForGetter(int choice) const
{
    switch (choice) {
    case ZPlotArea::DependentAxis:
        return m_plot.GetMasterDependentAxis();
    case ZPlotArea::IndependentAxis:
        return m_plot.m_independentAxis;
    default:
        LogInvalidChoice();
        return nullptr;
    }
}

// Sets the mechanism on every dependent axis, not just the master, unlike the lock and limit
// setters that go through AxesForSetter.
void ZPlotAreaBehavior::ApplyAutoScalingBehaviorWhenDataPointChanges(int code)
{
    int dependent = 0;
    int independent = 0;
    MechanismsForCode(code, dependent, independent);
    QList<ZLinearAxis*> axes;
    m_plot.GetDependentAxes(axes);
    for (ZLinearAxis* axis : axes)
        axis->SetAutomaticScalingMechanism(dependent);
    if (m_plot.m_independentAxis)
        m_plot.m_independentAxis->SetAutomaticScalingMechanism(independent);
}

// The mechanism is passed on as given, without the translation of plot-level codes done by
// MechanismsForCode. An unknown choice matches neither condition and is ignored without a log
// entry.
void ZPlotAreaBehavior::SetAxisAutoScalingBehaviorWhenDataPointChanges(int choice, int mechanism)
{
    if (choice == ZPlotArea::BothAxes || choice == ZPlotArea::DependentAxis) {
        QList<ZLinearAxis*> axes;
        m_plot.GetDependentAxes(axes);
        for (ZLinearAxis* axis : axes)
            axis->SetAutomaticScalingMechanism(mechanism);
    }
    if ((choice == ZPlotArea::BothAxes || choice == ZPlotArea::IndependentAxis) && m_plot.m_independentAxis)
        m_plot.m_independentAxis->SetAutomaticScalingMechanism(mechanism);
}

// For a single axis, false means it does not exist and mechanism is left untouched. For BothAxes,
// true means the independent axis exists and the master, if there is one, uses the same mechanism.
bool ZPlotAreaBehavior::GetAxisAutoScalingBehaviorWhenDataPointChanges(int choice, int& mechanism)
{
    ZLinearAxis* master = m_plot.GetMasterDependentAxis();
    switch (choice) {
    case ZPlotArea::DependentAxis:
    case ZPlotArea::IndependentAxis: {
        ZLinearAxis* axis = choice == ZPlotArea::DependentAxis ? master : m_plot.m_independentAxis;
        if (!axis)
            return false;
        mechanism = axis->GetAutomaticScalingMechanism();
        return true;
    }
    case ZPlotArea::BothAxes: {
        bool result = false;
        if (m_plot.m_independentAxis) {
            mechanism = m_plot.m_independentAxis->GetAutomaticScalingMechanism();
            result = true;
        }
        // With 2 on the independent axis and 3 on the master, mechanism ends as 3 and the result
        // is false; with 2 on both it is 2 and true. Without an independent axis the comparison is
        // against the caller's own value, but the result is false either way and mechanism ends as
        // the master's.
        if (master && master->GetAutomaticScalingMechanism() != mechanism) {
            mechanism = master->GetAutomaticScalingMechanism();
            return false;
        }
        return result;
    }
    default:
        qDebug().noquote() << QStringLiteral("ZPlotArea::GetAxisAutoScalingBehaviorWhenDataPointChanges - "
                                             "AffectedAxisChoice is not valid for this request");
        return false;
    }
}

// Calls one IAxisBehaviorControl setter on each axis the choice selects. Value is deduced from
// both the setter's parameter and the argument, so the two types must match exactly: an int passed
// for a double setter does not compile.
template <typename Value>
void ZPlotAreaBehavior::SetOnAxes(int choice, void (IAxisBehaviorControl::*set)(Value), Value value)
{
    QList<ZLinearAxis*> axes;
    if (AxesForSetter(choice, axes)) {
        for (ZLinearAxis* axis : axes)
            (axis->*set)(value);
    }
}

void ZPlotAreaBehavior::SetTranslationLocked(int choice, bool locked)
{
    SetOnAxes(choice, &IAxisBehaviorControl::SetTranslationLocked, locked);
}

bool ZPlotAreaBehavior::GetTranslationLocked(int choice)
{
    // False can mean unlocked, no such axis or a choice that cannot be read; the other boolean
    // getters below share this.
    ZLinearAxis* axis = AxisForGetter(choice);
    return axis && axis->GetTranslationLocked();
}

void ZPlotAreaBehavior::SetScalingLocked(int choice, bool locked)
{
    SetOnAxes(choice, &IAxisBehaviorControl::SetScalingLocked, locked);
}

bool ZPlotAreaBehavior::GetScalingLocked(int choice)
{
    ZLinearAxis* axis = AxisForGetter(choice);
    return axis && axis->GetScalingLocked();
}

void ZPlotAreaBehavior::SetEnforceMinimumAllowableUnitValue(int choice, bool enforce)
{
    SetOnAxes(choice, &IAxisBehaviorControl::SetEnforceMinimumAllowableUnitValue, enforce);
}

bool ZPlotAreaBehavior::GetEnforceMinimumAllowableUnitValue(int choice)
{
    ZLinearAxis* axis = AxisForGetter(choice);
    return axis && axis->GetEnforceMinimumAllowableUnitValue();
}

void ZPlotAreaBehavior::SetMinimumAllowableUnitValue(int choice, double value)
{
    SetOnAxes(choice, &IAxisBehaviorControl::SetMinimumAllowableUnitValue, value);
}

double ZPlotAreaBehavior::GetMinimumAllowableUnitValue(int choice)
{
    ZLinearAxis* axis = AxisForGetter(choice);
    // 0.0 is also the answer when there is no axis to ask, so it does not prove that a limit of
    // zero was set.
    return axis ? axis->GetMinimumAllowableUnitValue() : 0.0;
}

void ZPlotAreaBehavior::SetEnforceMaximumAllowableUnitValue(int choice, bool enforce)
{
    SetOnAxes(choice, &IAxisBehaviorControl::SetEnforceMaximumAllowableUnitValue, enforce);
}

bool ZPlotAreaBehavior::GetEnforceMaximumAllowableUnitValue(int choice)
{
    ZLinearAxis* axis = AxisForGetter(choice);
    return axis && axis->GetEnforceMaximumAllowableUnitValue();
}

void ZPlotAreaBehavior::SetMaximumAllowableUnitValue(int choice, double value)
{
    SetOnAxes(choice, &IAxisBehaviorControl::SetMaximumAllowableUnitValue, value);
}

double ZPlotAreaBehavior::GetMaximumAllowableUnitValue(int choice)
{
    ZLinearAxis* axis = AxisForGetter(choice);
    return axis ? axis->GetMaximumAllowableUnitValue() : 0.0;
}

void ZPlotAreaBehavior::SetMaximumNumberOfMajorDivisions(int choice, double count)
{
    ZLinearAxis* master = m_plot.GetMasterDependentAxis();
    QList<ZLinearAxis*> axes;
    switch (choice) {
    case ZPlotArea::BothAxes:
        // Entries may be null here, since missing axes are filtered in the loop below rather than
        // when the list is built.
        axes = {master, m_plot.m_independentAxis};
        break;
    case ZPlotArea::DependentAxis:
        axes = {master};
        break;
    case ZPlotArea::IndependentAxis:
        axes = {m_plot.m_independentAxis};
        break;
    default:
        LogInvalidChoice();
        return;
    }
    for (ZLinearAxis* axis : axes) {
        if (!axis)
            continue;
        // Asking for a maximum takes the axis off automatic division counting, and nothing in this
        // method turns that back on. SetNumberOfMinorDivisions leaves the automatic setting alone.
        axis->SetAutomaticDivisionCount(false);
        axis->SetMaximumNumberOfMajorDivisions(count);
    }
}

void ZPlotAreaBehavior::SetNumberOfMinorDivisions(int choice, double count)
{
    ZLinearAxis* master = m_plot.GetMasterDependentAxis();
    QList<ZLinearAxis*> axes;
    switch (choice) {
    case ZPlotArea::BothAxes:
        axes = {m_plot.m_independentAxis, master};
        break;
    case ZPlotArea::DependentAxis:
        axes = {master};
        break;
    case ZPlotArea::IndependentAxis:
        axes = {m_plot.m_independentAxis};
        break;
    default:
        LogInvalidChoice();
        return;
    }
    for (ZLinearAxis* axis : axes) {
        if (axis)
            axis->SetNumberOfMinorDivisions(count);
    }
}

// Stores the mode directly and leaves the origin and scales flags as they are, so a later call to
// either of those setters can replace it with a mode derived from the flags.
void ZPlotAreaBehavior::SetMultiAxisLockMode(int mode)
{
    m_plot.m_multiAxisLockMode = mode;
    ResynchronizeDependentAxes();
}

void ZPlotAreaBehavior::LinkIndependentAxis(ZLinearAxis* axis, int mode)
{
    if (m_plot.m_independentAxis)
        m_plot.m_independentAxis->LinkToAxis(axis, mode);
}

// Chooses the master again and links the other dependent axes to it. It has to run after a list
// change that affects the first axis, since the master is taken by position: the first left axis,
// or the first right one when the left list is empty. With no dependent axes the master and the
// grid axis both become null.
void ZPlotAreaBehavior::ResynchronizeDependentAxes()
{
    ZLinearAxis* master = nullptr;
    if (!m_plot.m_leftAxes.isEmpty())
        master = m_plot.m_leftAxes.first();
    else if (!m_plot.m_rightAxes.isEmpty())
        master = m_plot.m_rightAxes.first();
    m_plot.m_masterDependentAxis = master;
    QList<ZLinearAxis*> axes;
    m_plot.GetDependentAxes(axes);
    for (ZLinearAxis* axis : axes) {
        // The master takes the lock mode too, but never follows itself.
        axis->LinkToAxis(axis == master ? nullptr : master, m_plot.m_multiAxisLockMode);
    }
    m_plot.m_dataArea.SetGridAxis(master);
}

// Changes only the mode of the existing links; unlike ResynchronizeDependentAxes it neither picks
// a master nor relinks. The two lock setters use it when a lock is released.
void ZPlotAreaBehavior::ApplyLockModeToDependentAxes()
{
    QList<ZLinearAxis*> axes;
    m_plot.GetDependentAxes(axes);
    for (ZLinearAxis* axis : axes)
        axis->SetLinkMode(m_plot.m_multiAxisLockMode);
}

void ZPlotAreaBehavior::SetOriginLockedForMultiAxis(bool locked)
{
    // Locked scales take precedence: while they are on, the mode stays as it is and only the flag
    // below is remembered, to be used when the scales are released.
    if (!m_plot.m_scalesLockedForMultiAxis)
        m_plot.m_multiAxisLockMode = locked ? ZLinearAxis::ZeroLineLink : ZLinearAxis::NoLink;
    m_plot.m_originLockedForMultiAxis = locked;
    if (locked)
        ResynchronizeDependentAxes();
    else
        ApplyLockModeToDependentAxes();
}

void ZPlotAreaBehavior::SetScalesLockedForMultiAxis(bool locked)
{
    // Releasing the scales returns to whatever the origin flag asks for. Locking the origin and
    // then the scales gives ZeroLineLink, then CopyLink; unlocking the scales brings back
    // ZeroLineLink, and unlocking the origin then gives NoLink.
    if (locked)
        m_plot.m_multiAxisLockMode = ZLinearAxis::CopyLink;
    else
        m_plot.m_multiAxisLockMode =
            m_plot.m_originLockedForMultiAxis ? ZLinearAxis::ZeroLineLink : ZLinearAxis::NoLink;
    m_plot.m_scalesLockedForMultiAxis = locked;
    if (locked)
        ResynchronizeDependentAxes();
    else
        ApplyLockModeToDependentAxes();
    m_plot.m_dataArea.RecomputeGridlines();
}

void ZPlotAreaBehavior::SetShowIndependentAxis(bool show)
{
    // An unchanged value stops here, so no layout or owner call follows from it.
    if (show == m_plot.GetShowIndependentAxis())
        return;
    // The qualified call stores the flag in the base class directly. The plot area overrides this
    // setter to pass it on, so a plain virtual call would come back here.
    m_plot.ZPlotAreaAppearanceControl::SetShowIndependentAxis(show);
    if (m_plot.m_independentAxis)
        m_plot.m_independentAxis->setVisible(show);
    // An owner that lays the plot out hears of it through the layout; the
    // last thing sent, since an owner may let go of the plot on it.
    if (m_plot.GetSelfLayout()) {
        m_plot.UpdateDataAreaGeometry();
        if (m_plot.m_owner)
            m_plot.m_owner->OnPlotAreaAppearanceChanged(&m_plot);
    } else if (m_plot.m_owner) {
        m_plot.m_owner->OnLayoutChanged(&m_plot);
    }
}

void ZPlotAreaBehavior::ApplyFont()
{
    // SetFont stores the new font before it calls ApplyFont, so this already reads the new one.
    // The owner is told last, once the axes and render sets have it.
    const QFont font = m_plot.GetFont();
    QList<ZLinearAxis*> axes;
    m_plot.GetDependentAxes(axes);
    for (ZLinearAxis* axis : axes)
        axis->SetFont(font);
    if (m_plot.m_independentAxis)
        m_plot.m_independentAxis->SetFont(font);
    for (ZRenderSet* set : m_plot.m_renderSets)
        set->SetFont(font);
    if (m_plot.m_owner)
        m_plot.m_owner->OnPlotAreaAppearanceChanged(&m_plot);
}

void ZPlotAreaBehavior::UndoableSetBehaviorWhenNewDataSetAdded(int behavior)
{
    ZUndoStack* stack = ZUndoStack::Instance();
    stack->BeginMacro(QStringLiteral("UndoableSetBehaviorWhenNewDataSetAdded"));
    // The behaviour currently in force is read while the command is being built, before the push,
    // so the command receives both the new value and the one it replaces.
    stack->Push(
        new ZUndoRedoBehaviorWhenNewDataSetAdded(&m_plot, behavior, m_plot.GetBehaviorWhenNewDataSetAdded()));
    stack->EndMacro();
}

// Keeps a reference and no axis state of its own, so the plot must outlive this object.
ZPlotAreaBehavior::ZPlotAreaBehavior(ZPlotArea& owner) : m_plot(owner) {}
