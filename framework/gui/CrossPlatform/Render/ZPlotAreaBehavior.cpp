// ZPlotArea: behaviour requests for the axes as a whole (locks, limits,
// automatic scaling, multi-axis locking) and the plot-wide appearance.
#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoStack.h"
#include "Render/IPlotAreaOwner.h"
#include "Render/ZPlotArea.h"
#include "Render/ZRenderSet.h"
#include "Render/ZUndoRedoBehaviorWhenNewDataSetAdded.h"

#include <QDebug>

namespace {

void LogInvalidChoice()
{
    qDebug().noquote() << QStringLiteral("AffectedAxisChoice is not valid for this request");
}

// The mechanisms a plot-level code gives the dependent and the independent axes.
void MechanismsForCode(int code, int& dependent, int& independent)
{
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

// Appends to the caller's list without clearing it. The dependent side is represented by the
// master axis alone, not by the whole set of dependent axes. False means the choice was invalid; a
// missing axis still gives true, possibly with an empty list, so callers must not take true to
// mean an axis was found.
bool ZPlotArea::AxesForSetter(int choice, QList<ZLinearAxis*>& axes) const
{
    ZLinearAxis* master = GetMasterDependentAxis();
    switch (choice) {
    case BothAxes:
        if (m_independentAxis)
            axes.append(m_independentAxis);
        if (master)
            axes.append(master);
        return true;
    case DependentAxis:
        if (master)
            axes.append(master);
        return true;
    case IndependentAxis:
        if (m_independentAxis)
            axes.append(m_independentAxis);
        return true;
    default:
        LogInvalidChoice();
        return false;
    }
}

// A getter can report only one axis, so BothAxes counts as invalid here and is logged. Null
// therefore means either a bad choice or an axis that does not exist.
ZLinearAxis* ZPlotArea::AxisForGetter(int choice) const
{
    switch (choice) {
    case DependentAxis:
        return GetMasterDependentAxis();
    case IndependentAxis:
        return m_independentAxis;
    default:
        LogInvalidChoice();
        return nullptr;
    }
}

// Unlike the setters built on AxesForSetter, this reaches every axis that GetDependentAxes
// returns, not just the master.
void ZPlotArea::ApplyAutoScalingBehaviorWhenDataPointChanges(int code)
{
    int dependent = 0;
    int independent = 0;
    MechanismsForCode(code, dependent, independent);
    QList<ZLinearAxis*> axes;
    GetDependentAxes(axes);
    for (ZLinearAxis* axis : axes)
        axis->SetAutomaticScalingMechanism(dependent);
    if (m_independentAxis)
        m_independentAxis->SetAutomaticScalingMechanism(independent);
}

// Takes a mechanism directly, with no translation through MechanismsForCode. A choice that matches
// none of the three values changes nothing and is not logged.
void ZPlotArea::SetAxisAutoScalingBehaviorWhenDataPointChanges(int choice, int mechanism)
{
    if (choice == BothAxes || choice == DependentAxis) {
        QList<ZLinearAxis*> axes;
        GetDependentAxes(axes);
        for (ZLinearAxis* axis : axes)
            axis->SetAutomaticScalingMechanism(mechanism);
    }
    if ((choice == BothAxes || choice == IndependentAxis) && m_independentAxis)
        m_independentAxis->SetAutomaticScalingMechanism(mechanism);
}

bool ZPlotArea::GetAxisAutoScalingBehaviorWhenDataPointChanges(int choice, int& mechanism)
{
    ZLinearAxis* master = GetMasterDependentAxis();
    switch (choice) {
    case DependentAxis:
    case IndependentAxis: {
        ZLinearAxis* axis = choice == DependentAxis ? master : m_independentAxis;
        if (!axis)
            return false;
        mechanism = axis->GetAutomaticScalingMechanism();
        return true;
    }
    // With both axes present, true means they agree. If the independent axis has 2 and the master
    // 3, mechanism ends up as 3 and the result is false.
    case BothAxes: {
        bool result = false;
        if (m_independentAxis) {
            mechanism = m_independentAxis->GetAutomaticScalingMechanism();
            result = true;
        }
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

// Shared body of the simple per-axis setters. Value is deduced from both the member pointer and
// the argument, so the two types must match exactly: passing an int to a setter that takes a
// double will not compile.
template <typename Value>
void ZPlotArea::SetOnAxes(int choice, void (IAxisBehaviorControl::*set)(Value), Value value)
{
    QList<ZLinearAxis*> axes;
    if (AxesForSetter(choice, axes)) {
        for (ZLinearAxis* axis : axes)
            (axis->*set)(value);
    }
}

void ZPlotArea::SetTranslationLocked(int choice, bool locked)
{
    SetOnAxes(choice, &IAxisBehaviorControl::SetTranslationLocked, locked);
}

// False can mean unlocked, no such axis, or a choice AxisForGetter rejects, including BothAxes.
// The other boolean getters built on AxisForGetter behave the same way.
bool ZPlotArea::GetTranslationLocked(int choice)
{
    ZLinearAxis* axis = AxisForGetter(choice);
    return axis && axis->GetTranslationLocked();
}

void ZPlotArea::SetScalingLocked(int choice, bool locked)
{
    SetOnAxes(choice, &IAxisBehaviorControl::SetScalingLocked, locked);
}

bool ZPlotArea::GetScalingLocked(int choice)
{
    ZLinearAxis* axis = AxisForGetter(choice);
    return axis && axis->GetScalingLocked();
}

void ZPlotArea::SetEnforceMinimumAllowableUnitValue(int choice, bool enforce)
{
    SetOnAxes(choice, &IAxisBehaviorControl::SetEnforceMinimumAllowableUnitValue, enforce);
}

bool ZPlotArea::GetEnforceMinimumAllowableUnitValue(int choice)
{
    ZLinearAxis* axis = AxisForGetter(choice);
    return axis && axis->GetEnforceMinimumAllowableUnitValue();
}

void ZPlotArea::SetMinimumAllowableUnitValue(int choice, double value)
{
    SetOnAxes(choice, &IAxisBehaviorControl::SetMinimumAllowableUnitValue, value);
}

// Zero is also the answer when there is no axis to ask, so it cannot be told apart from a stored
// limit of zero.
double ZPlotArea::GetMinimumAllowableUnitValue(int choice)
{
    ZLinearAxis* axis = AxisForGetter(choice);
    return axis ? axis->GetMinimumAllowableUnitValue() : 0.0;
}

void ZPlotArea::SetEnforceMaximumAllowableUnitValue(int choice, bool enforce)
{
    SetOnAxes(choice, &IAxisBehaviorControl::SetEnforceMaximumAllowableUnitValue, enforce);
}

bool ZPlotArea::GetEnforceMaximumAllowableUnitValue(int choice)
{
    ZLinearAxis* axis = AxisForGetter(choice);
    return axis && axis->GetEnforceMaximumAllowableUnitValue();
}

void ZPlotArea::SetMaximumAllowableUnitValue(int choice, double value)
{
    SetOnAxes(choice, &IAxisBehaviorControl::SetMaximumAllowableUnitValue, value);
}

double ZPlotArea::GetMaximumAllowableUnitValue(int choice)
{
    ZLinearAxis* axis = AxisForGetter(choice);
    return axis ? axis->GetMaximumAllowableUnitValue() : 0.0;
}

void ZPlotArea::SetMaximumNumberOfMajorDivisions(int choice, double count)
{
    ZLinearAxis* master = GetMasterDependentAxis();
    QList<ZLinearAxis*> axes;
    switch (choice) {
    case BothAxes:
        axes = {master, m_independentAxis};
        break;
    case DependentAxis:
        axes = {master};
        break;
    case IndependentAxis:
        axes = {m_independentAxis};
        break;
    default:
        LogInvalidChoice();
        return;
    }
    // The lists above are filled without checking the pointers, so either entry may be null and
    // has to be skipped here.
    for (ZLinearAxis* axis : axes) {
        if (!axis)
            continue;
        // An explicit maximum replaces automatic division counting, which stays off for this axis
        // after the call.
        axis->SetAutomaticDivisionCount(false);
        axis->SetMaximumNumberOfMajorDivisions(count);
    }
}

void ZPlotArea::SetNumberOfMinorDivisions(int choice, double count)
{
    ZLinearAxis* master = GetMasterDependentAxis();
    QList<ZLinearAxis*> axes;
    switch (choice) {
    case BothAxes:
        axes = {m_independentAxis, master};
        break;
    case DependentAxis:
        axes = {master};
        break;
    case IndependentAxis:
        axes = {m_independentAxis};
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

// Stores the mode without touching the origin and scale lock flags, so a later call to either of
// those lock setters can replace it.
void ZPlotArea::SetMultiAxisLockMode(int mode)
{
    m_multiAxisLockMode = mode;
    ResynchronizeDependentAxes();
}

// The mode goes straight to the axis and is not kept in m_multiAxisLockMode, which concerns
// dependent axes only.
void ZPlotArea::LinkIndependentAxis(ZLinearAxis* axis, int mode)
{
    if (m_independentAxis)
        m_independentAxis->LinkToAxis(axis, mode);
}

// Chooses the master again and relinks every dependent axis to it. The first left axis wins, then
// the first right one; with no left axes and right axes R1 and R2, R1 becomes master and R2
// follows it. With neither, the master and the grid axis become null. Run it after the axis lists
// change, or the links and the grid keep referring to the earlier master.
void ZPlotArea::ResynchronizeDependentAxes()
{
    ZLinearAxis* master = nullptr;
    if (!m_leftAxes.isEmpty())
        master = m_leftAxes.first();
    else if (!m_rightAxes.isEmpty())
        master = m_rightAxes.first();
    m_masterDependentAxis = master;
    QList<ZLinearAxis*> axes;
    GetDependentAxes(axes);
    for (ZLinearAxis* axis : axes) {
        // The master takes the lock mode too, but never follows itself.
        axis->LinkToAxis(axis == master ? nullptr : master, m_multiAxisLockMode);
    }
    m_dataArea.SetGridAxis(master);
}

// Changes only the link mode; the master and the axes' link targets stay as they were. The lock
// setters use it when unlocking, where no new master has to be chosen.
void ZPlotArea::ApplyLockModeToDependentAxes()
{
    QList<ZLinearAxis*> axes;
    GetDependentAxes(axes);
    for (ZLinearAxis* axis : axes)
        axis->SetLinkMode(m_multiAxisLockMode);
}

void ZPlotArea::SetOriginLockedForMultiAxis(bool locked)
{
    // The scale lock takes precedence: while it is on, only the origin flag is recorded and the
    // mode is left alone. SetScalesLockedForMultiAxis reads that flag on release, so locking
    // scales, locking the origin and then unlocking scales ends in ZeroLineLink.
    if (!m_scalesLockedForMultiAxis)
        m_multiAxisLockMode = locked ? ZLinearAxis::ZeroLineLink : ZLinearAxis::NoLink;
    m_originLockedForMultiAxis = locked;
    if (locked)
        ResynchronizeDependentAxes();
    else
        ApplyLockModeToDependentAxes();
}

void ZPlotArea::SetScalesLockedForMultiAxis(bool locked)
{
    if (locked)
        m_multiAxisLockMode = ZLinearAxis::CopyLink;
    else
        m_multiAxisLockMode = m_originLockedForMultiAxis ? ZLinearAxis::ZeroLineLink : ZLinearAxis::NoLink;
    m_scalesLockedForMultiAxis = locked;
    if (locked)
        ResynchronizeDependentAxes();
    else
        ApplyLockModeToDependentAxes();
    // Done for locking and unlocking alike, after the axes have received their new link mode.
    m_dataArea.RecomputeGridlines();
}

void ZPlotArea::SetShowIndependentAxis(bool show)
{
    if (show == GetShowIndependentAxis())
        return;
    // The base class qualifier is required, since an unqualified call would recurse into this
    // override. The flag is stored before the layout work below.
    ZPlotAreaAppearanceControl::SetShowIndependentAxis(show);
    if (m_independentAxis)
        m_independentAxis->setVisible(show);
    // A plot area that lays itself out updates its own geometry; otherwise the owner is told, and
    // without an owner no layout is triggered here.
    if (GetSelfLayout())
        UpdateDataAreaGeometry();
    else if (m_owner)
        m_owner->OnLayoutChanged(this);
}

// Copies the current font to the axes and render sets that exist now; ones added later need their
// own call.
void ZPlotArea::ApplyFont()
{
    const QFont font = GetFont();
    QList<ZLinearAxis*> axes;
    GetDependentAxes(axes);
    for (ZLinearAxis* axis : axes)
        axis->SetFont(font);
    if (m_independentAxis)
        m_independentAxis->SetFont(font);
    for (ZRenderSet* set : m_renderSets)
        set->SetFont(font);
}

void ZPlotArea::UndoableSetBehaviorWhenNewDataSetAdded(int behavior)
{
    ZUndoStack* stack = ZUndoStack::Instance();
    stack->BeginMacro(QStringLiteral("UndoableSetBehaviorWhenNewDataSetAdded"));
    // The behaviour is not set directly here. The command receives the new value and the current
    // one, which is read before the push so that undo has a value to restore.
    stack->Push(new ZUndoRedoBehaviorWhenNewDataSetAdded(this, behavior, GetBehaviorWhenNewDataSetAdded()));
    stack->EndMacro();
}
