/*
 * Changes a plot area's axis lists and brings the plot's other state into line with them. Adding
 * or removing a dependent axis edits the left or right list first, then relinks the axes to their
 * master where needed, and only then runs the layout through LayOutAfter, because an owner may
 * delete the plot during that call. The undoable entry points do not edit the lists themselves:
 * they work out a ZAxisUsage, which names a role and an index, and push commands carrying it
 * inside one macro. The lists belong to the plot and are reached through m_plot.
 */
#include "Render/PlotArea/ZPlotAreaAxes.h"

#include "Render/PlotArea/ZPlotAreaLayout.h"

#include "DataStore/Values/ZDataToken.h"
#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoStack.h"
#include "Render/Contracts/IPlotAreaOwner.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "Render/UndoCommands/UndoLinearAxisCreation.h"
#include "Render/UndoCommands/UndoLinearAxisDelete.h"
#include "Render/UndoCommands/UndoRenderSetCreation.h"
#include "Render/UndoCommands/UndoRenderSetDeletion.h"

#include <QPointer>
#include <algorithm>

ZPlotAreaAxes::ZPlotAreaAxes(ZPlotArea& owner) : m_plot(owner) {}

// A plot that lays itself out never calls its owner from here. Otherwise the owner hears first
// which axis changed and then that the layout did, and the result tells the caller whether m_plot
// may still be touched.
bool ZPlotAreaAxes::LayOutAfter(const ZAxisUsage& usage, bool added)
{
    if (m_plot.GetSelfLayout()) {
        m_plot.UpdateDataAreaGeometry();
        return true;
    }
    IPlotAreaOwner* owner = m_plot.m_owner;
    if (!owner)
        return true;
    // Either owner call can destroy the plot, so it is watched from before the first one. The
    // second call is skipped once the plot is gone, and the final check covers a deletion during
    // the second.
    const QPointer<ZPlotArea> self(&m_plot);
    if (added)
        owner->OnDependentAxisAdded(&m_plot, usage);
    else
        owner->OnDependentAxisRemoved(&m_plot, usage);
    if (self)
        owner->OnLayoutChanged(&m_plot);
    return !self.isNull();
}

void ZPlotAreaAxes::AddDependent(ZLinearAxis* axis, const ZAxisUsage& usage)
{
    if (!axis)
        return;
    axis->setParentItem(&m_plot);
    axis->show();
    axis->AddCustomer(&m_plot);
    // The master is read before the new axis enters a list, so it is an axis that was already
    // there. With two or more dependent axes none snaps to zero; the new one needs its own call
    // because SetDependentSnapToZero reaches listed axes only.
    if (ZLinearAxis* master = m_plot.GetMasterDependentAxis()) {
        axis->SetAutomaticScalingMechanism(master->GetAutomaticScalingMechanism());
        axis->SetSnapToZero(false);
        SetDependentSnapToZero(false);
    }
    auto insert = [&](QList<ZLinearAxis*>& list) {
        const int index = usage.GetIndex();
        // An index outside the list appends: with two axes, index 1 inserts between them, while 2,
        // 7 or -1 goes to the end.
        if (index < 0 || index >= list.size())
            list.append(axis);
        else
            list.insert(index, axis);
    };
    if (usage.GetRole() == ZAxisUsage::LeftDependent) {
        axis->SetOppositeSide(false);
        insert(m_plot.m_leftAxes);
    } else if (usage.GetRole() == ZAxisUsage::RightDependent) {
        axis->SetOppositeSide(true);
        insert(m_plot.m_rightAxes);
    }
    // An axis inserted at the front of the left list becomes the master, so the links are rebuilt
    // before the layout runs.
    m_plot.ResynchronizeDependentAxes();
    // The owner may delete this plot area (and with it the axis) when asked
    // to lay it out.
    const QPointer<ZLinearAxis> guard(axis);
    if (!LayOutAfter(usage, true))
        return;
    if (guard)
        guard->NotifyCustomers(ZLinearAxis::AddedToPlotType, true);
}

ZLinearAxis* ZPlotAreaAxes::RemoveDependent(const ZAxisUsage& usage)
{
    QList<ZLinearAxis*>* list = nullptr;
    if (usage.GetRole() == ZAxisUsage::LeftDependent)
        list = &m_plot.m_leftAxes;
    else if (usage.GetRole() == ZAxisUsage::RightDependent)
        list = &m_plot.m_rightAxes;
    if (!list || usage.GetIndex() < 0 || usage.GetIndex() >= list->size())
        return nullptr;
    // The axis leaves its list here, so a hidden axis is never laid out or
    // followed; the command that removed it owns it from now on.
    ZLinearAxis* axis = list->takeAt(usage.GetIndex());
    // The axis has already left its list, so the resynchronisation picks the new master from those
    // that remain.
    if (axis == m_plot.m_masterDependentAxis)
        m_plot.ResynchronizeDependentAxes();
    if (axis == m_plot.m_primaryDependentAxis)
        m_plot.m_primaryDependentAxis = nullptr;
    axis->hide();
    axis->RemoveCustomer(&m_plot);
    axis->NotifyCustomers(ZLinearAxis::RemovedFromPlotType, true);
    // The axis stays a (hidden) child item, so an owner that deletes this
    // plot area while it is told deletes the axis too.
    const QPointer<ZLinearAxis> guard(axis);
    if (!LayOutAfter(usage, false))
        return guard.data();
    // Undoes what AddDependent switched off: when two axes become one, the survivor snaps to zero
    // again.
    if (m_plot.m_leftAxes.size() + m_plot.m_rightAxes.size() == 1 && m_plot.GetMasterDependentAxis())
        m_plot.GetMasterDependentAxis()->SetSnapToZero(true);
    return guard.data();
}

void ZPlotAreaAxes::AddDependentOnEmptierSide()
{
    ZLinearAxis* axis = m_plot.CreateLinearAxis(0);
    if (!axis)
        return;
    // Any side other than 0 or 1 asks for the emptier one. The usage is taken before the creation
    // command is pushed, while the lists do not yet count the new axis.
    const ZAxisUsage usage = UsageForSide(2);
    ZUndoStack* stack = ZUndoStack::Instance();
    stack->BeginMacro(m_plot.GetUIText(ZPlotArea::CreateDependentAxisWithData));
    stack->Push(new UndoLinearAxisCreation(&m_plot, axis, usage));
    if (ZRenderSet* set = m_plot.CreateRenderSet()) {
        axis->SetOwner(set);
        set->SetDependentAxis(axis);
        stack->Push(new UndoRenderSetCreation(&m_plot, ZDataToken::DefaultToken(), set));
    }
    stack->EndMacro();
    // The first dependent axis is its own master and has no range to take over.
    if (ZLinearAxis* master = m_plot.GetMasterDependentAxis(); master && master != axis)
        axis->SyncWithAxis(ZLinearAxis::RangeChangedType, master);
    axis->ReportSizeToContainer();
    axis->update();
    axis->SetFont(m_plot.GetFont());
    m_plot.UpdateDataAreaGeometry();
}

bool ZPlotAreaAxes::DeleteDependent(ZLinearAxis* axis)
{
    if (m_plot.m_leftAxes.size() + m_plot.m_rightAxes.size() < 2)
        return false;
    // The usage and the render set are looked up before the commands are pushed, while the axis
    // still has its place in a list.
    const ZAxisUsage usage = FindUsage(axis);
    if (usage.GetRole() != ZAxisUsage::LeftDependent && usage.GetRole() != ZAxisUsage::RightDependent)
        return false;
    ZRenderSet* set = m_plot.FindRenderSetOfAxis(axis);
    const QString text = set ? set->GetDeletionText() : m_plot.GetUIText(ZPlotArea::LinearAxisDeletion);
    ZUndoStack* stack = ZUndoStack::Instance();
    stack->BeginMacro(text);
    stack->Push(new UndoLinearAxisDelete(&m_plot, usage));
    if (set)
        stack->Push(new UndoRenderSetDeletion(&m_plot, set));
    stack->EndMacro();
    return true;
}

ZAxisUsage ZPlotAreaAxes::FindUsage(ZLinearAxis* axis) const
{
    // Without this check a null axis would match a plot that has no independent axis and be
    // reported as Independent.
    if (axis) {
        if (const int left = m_plot.m_leftAxes.indexOf(axis); left >= 0)
            return ZAxisUsage(&m_plot, ZAxisUsage::LeftDependent, left);
        if (const int right = m_plot.m_rightAxes.indexOf(axis); right >= 0)
            return ZAxisUsage(&m_plot, ZAxisUsage::RightDependent, right);
        if (axis == m_plot.m_independentAxis)
            return ZAxisUsage(&m_plot, ZAxisUsage::Independent, -1);
    }
    return ZAxisUsage(nullptr, ZAxisUsage::NoRole, -1);
}

ZLinearAxis* ZPlotAreaAxes::GetDependent(int role, int index) const
{
    // Any role other than RightDependent reads the left list.
    const QList<ZLinearAxis*>& list =
        role == ZAxisUsage::RightDependent ? m_plot.m_rightAxes : m_plot.m_leftAxes;
    return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

ZAxisUsage ZPlotAreaAxes::UsageForSide(int side) const
{
    const QList<ZLinearAxis*>& left = m_plot.m_leftAxes;
    const QList<ZLinearAxis*>& right = m_plot.m_rightAxes;
    bool onRight = side == 1;
    // A tie goes left: two left and one right give right index 1, two and two give left index 2.
    // The index is one past the end, so AddDependent appends.
    if (side != 0 && side != 1)
        onRight = right.size() < left.size();
    return onRight ? ZAxisUsage(&m_plot, ZAxisUsage::RightDependent, right.size())
                   : ZAxisUsage(&m_plot, ZAxisUsage::LeftDependent, left.size());
}

void ZPlotAreaAxes::SetIndependent(ZLinearAxis* axis)
{
    // A null axis leaves the current one in place and only triggers the layout. The axis replaced
    // here is not deleted.
    if (axis) {
        m_plot.m_independentAxis = axis;
        m_plot.m_dataArea.SetIndependentAxis(axis);
        axis->setVisible(m_plot.GetShowIndependentAxis());
    }
    m_plot.RelayoutOrNotify();
}

void ZPlotAreaAxes::DeleteIndependent()
{
    ZLinearAxis* axis = m_plot.m_independentAxis;
    // Both pointers are cleared before the delete, so neither the data area nor the plot refers to
    // a dead axis during the layout.
    m_plot.m_dataArea.SetIndependentAxis(nullptr);
    m_plot.m_independentAxis = nullptr;
    delete axis;
    m_plot.RelayoutOrNotify();
}

void ZPlotAreaAxes::SetDependentSnapToZero(bool snap)
{
    for (ZLinearAxis* axis : m_plot.m_leftAxes)
        axis->SetSnapToZero(snap);
    for (ZLinearAxis* axis : m_plot.m_rightAxes)
        axis->SetSnapToZero(snap);
}

bool ZPlotAreaAxes::AnyDependent(bool (*test)(const ZLinearAxis&)) const
{
    const auto passes = [test](ZLinearAxis* axis) { return test(*axis); };
    return std::any_of(m_plot.m_leftAxes.begin(), m_plot.m_leftAxes.end(), passes) ||
           std::any_of(m_plot.m_rightAxes.begin(), m_plot.m_rightAxes.end(), passes);
}

// Compares the pointer without dereferencing it, so it can be called for an axis that is being
// destroyed.
void ZPlotAreaAxes::Forget(ZLinearAxis* axis)
{
    m_plot.m_leftAxes.removeAll(axis);
    m_plot.m_rightAxes.removeAll(axis);
    if (m_plot.m_independentAxis == axis)
        m_plot.m_independentAxis = nullptr;
}
