/*
 * Builds and tears down one graph widget and acts as the meeting point for its owner, axes, render
 * sets and data area. Callbacks from those parties arrive here and are answered from the owner,
 * spread over the render sets, or passed to one of nine collaborators that work on this object's
 * own fields as friends. Ownership is manual: axes and render sets sit in raw-pointer lists, and
 * what is taken off a list belongs to the caller. Every use of the owner is guarded, so a plot
 * area without one still works and answers 0, 0.0 or false. The constructor needs its
 * collaborators before it attaches the first axis, and the destructor depends on a strict order of
 * release.
 */
#include "Render/PlotArea/ZPlotArea.h"

#include "Render/PlotArea/ZPlotAreaAxes.h"
#include "Render/PlotArea/ZPlotAreaAxisMoves.h"
#include "Render/PlotArea/ZPlotAreaBehavior.h"
#include "Render/PlotArea/ZPlotAreaDataRange.h"
#include "Render/PlotArea/ZPlotAreaIndependentMeasurement.h"
#include "Render/PlotArea/ZPlotAreaLayout.h"
#include "Render/PlotArea/ZPlotAreaPersistence.h"
#include "Render/PlotArea/ZPlotAreaPointer.h"
#include "Render/PlotArea/ZPlotAreaUndoableControls.h"

#include "DataStore/Values/ZDataToken.h"
#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoStack.h"
#include "Render/Contracts/IPlotAreaOwner.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "Render/RenderSets/ZRenderSetAggregator.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include <QGraphicsSceneMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// Shared by every plot area in the process and not lowered when one dies, so a number is not
// handed out again. It is a plain int without locking, which fits the GUI-thread rule of the
// class.
int s_plotAreaCounter = 0;

} // namespace

// The header declares the collaborators after all plain fields, so those fields exist when each
// collaborator receives *this, and the collaborators are destroyed before them. The aggregator
// pointer is still null during this list, so a collaborator's constructor must not use it.
ZPlotArea::ZPlotArea(QGraphicsItem* parent, IPlotAreaOwner* owner)
    : QGraphicsWidget(parent), m_owner(owner), m_dataArea(this),
      m_independentMeasurementName(QStringLiteral("Uninitialized Independent Source")),
      m_behavior(std::make_unique<ZPlotAreaBehavior>(*this)),
      m_dataRange(std::make_unique<ZPlotAreaDataRange>(*this)),
      m_persistence(std::make_unique<ZPlotAreaPersistence>(*this)),
      m_pointer(std::make_unique<ZPlotAreaPointer>(*this)),
      m_undoableControls(std::make_unique<ZPlotAreaUndoableControls>(*this)),
      m_layout(std::make_unique<ZPlotAreaLayout>(*this)), m_axes(std::make_unique<ZPlotAreaAxes>(*this)),
      m_axisMoves(std::make_unique<ZPlotAreaAxisMoves>(*this)),
      m_independentMeasurement(std::make_unique<ZPlotAreaIndependentMeasurement>(*this))
{
    // Takes the value before the increment: the first plot area gets 0, the second 1.
    m_instanceNumber = s_plotAreaCounter++;
    // Made before any render set, so every set's renderer aggregator
    // registers with it.
    m_aggregator = std::make_unique<ZRenderSetAggregator>(this);
    // The plot area's own factory, not a subclass's: a subclass that wants
    // another kind replaces the axis afterwards.
    if (ZLinearAxis* axis = ZPlotArea::CreateLinearAxis(1)) {
        // SetIndependentAxis runs through m_axes, so this step belongs in the body, after the
        // initializer list has made that collaborator.
        axis->SetFont(GetFont());
        SetIndependentAxis(axis);
    }
    // Qt sends hover events only to items that ask for them; without this call the three hover
    // handlers would not run.
    setAcceptHoverEvents(true);
}

// Must be defined in this source file, because the header only forward-declares the types held by
// unique_ptr and deleting them needs their full definitions. The body releases everything that
// points back to the plot area while the collaborators and the data area are still alive.
ZPlotArea::~ZPlotArea()
{
    // Set before anything is deleted, so that AxisDestroyed leaves the lists alone while this
    // destructor empties them itself.
    m_destroying = true;
    // The owner hears of it first, while sets and axes can still be queried. A derived class's
    // part is already gone, so virtual calls made from here reach ZPlotArea's own versions.
    if (m_owner)
        m_owner->OnPlotAreaDestroying(this);
    // Render sets go before the axes they draw against.
    while (!m_renderSets.isEmpty()) {
        // Taken off the list before the delete, so the list does not hold a dying set. Testing
        // isEmpty on each round, instead of iterating, also keeps the loop valid if the list
        // changes meanwhile.
        ZRenderSet* set = m_renderSets.takeFirst();
        set->SetPlotArea(nullptr);
        delete set;
    }
    // The data area is a member and outlives this body, so its two axis pointers are cleared
    // before the axes they may refer to are deleted.
    m_dataArea.SetIndependentAxis(nullptr);
    m_dataArea.SetGridAxis(nullptr);
    if (ZLinearAxis* axis = m_independentAxis) {
        // The field is nulled before the delete, so a call arriving during the axis's destruction
        // finds no independent axis rather than a half-destroyed one.
        m_independentAxis = nullptr;
        axis->SetOwner(nullptr);
        delete axis;
    }
    // Both lists are emptied before the first axis is deleted. Code that runs during the deletions
    // and asks for the left or right axes gets empty lists instead of dangling pointers.
    const QList<ZLinearAxis*> left = std::exchange(m_leftAxes, {});
    const QList<ZLinearAxis*> right = std::exchange(m_rightAxes, {});
    for (ZLinearAxis* axis : left) {
        // The plot area withdraws as customer first, so that the axis has no reason to report its
        // changes or its end to an object being destroyed.
        axis->RemoveCustomer(this);
        delete axis;
    }
    for (ZLinearAxis* axis : right) {
        axis->RemoveCustomer(this);
        delete axis;
    }
    // The render sets unregistered themselves on their way out.
    m_aggregator.reset();
}

// The pointer argument is not used. A result of 0 can come from the owner or mean that there is no
// owner.
int ZPlotArea::ForwardMeasurementToOwner(void*, int request, const ZDataToken& token)
{
    return m_owner ? m_owner->OnMeasurementRequest(this, request, token) : 0;
}

void ZPlotArea::ForwardToRenderSetsA()
{
    for (ZRenderSet* set : m_renderSets)
        set->NotifyActiveRenderersA();
}

void ZPlotArea::ForwardToRenderSetsB()
{
    for (ZRenderSet* set : m_renderSets)
        set->NotifyActiveRenderersB();
}

// The new set knows this plot area and its aggregator but is not yet in m_renderSets; until
// AddRenderSet lists it, the caller must keep or delete it.
ZRenderSet* ZPlotArea::CreateRenderSet()
{
    auto* set = new ZRenderSet(this, m_aggregator.get());
    set->SetFont(GetFont());
    return set;
}

// The plot area is passed three times because it fills three separate roles for the axis. Any
// orientation other than 1 gives a vertical axis. The result is not attached: SetIndependentAxis
// or AddDependentAxis does that, and the caller owns the axis until then.
ZLinearAxis* ZPlotArea::CreateLinearAxis(int orientation)
{
    auto* axis = new ZLinearAxis(this, this, this, orientation == 1, true);
    axis->InitializeDataSelector();
    return axis;
}

// --- Widths and layout --------------------------------------------------------

double ZPlotArea::GetIndependentAxisHeight()
{
    // For a horizontal axis the thickness is its height; without an axis no room is taken.
    return m_independentAxis ? m_independentAxis->GetThickness() : 0.0;
}

int ZPlotArea::SumOfAxisThicknesses(const QList<ZLinearAxis*>& axes) const
{
    return ZPlotAreaLayout::SumOfAxisThicknesses(axes);
}

int ZPlotArea::GetLeftAxesWidth()
{
    return ZPlotAreaLayout::SideWidth(m_leftAxes);
}

int ZPlotArea::GetRightAxesWidth()
{
    return ZPlotAreaLayout::SideWidth(m_rightAxes);
}

QRectF ZPlotArea::ComputeDataAreaRect()
{
    return m_layout->ComputeDataAreaRect();
}

void ZPlotArea::UpdateDataAreaGeometry()
{
    m_layout->UpdateDataAreaGeometry();
}

void ZPlotArea::LayoutAxes(const QRectF& dataArea)
{
    m_layout->LayoutAxes(dataArea);
}

void ZPlotArea::RelayoutOrNotify()
{
    m_layout->RelayoutOrNotify();
}

void ZPlotArea::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    // With self-layout off, the new size alone moves nothing here and the arrangement is left to
    // the owner.
    if (GetSelfLayout())
        UpdateDataAreaGeometry();
}

// --- Axes -----------------------------------------------------------------------

void ZPlotArea::AddDependentAxis(ZLinearAxis* axis, const ZAxisUsage& usage)
{
    m_axes->AddDependent(axis, usage);
}

ZLinearAxis* ZPlotArea::RemoveDependentAxis(const ZAxisUsage& usage)
{
    return m_axes->RemoveDependent(usage);
}

void ZPlotArea::AddDependentAxisOnEmptierSide()
{
    m_axes->AddDependentOnEmptierSide();
}

bool ZPlotArea::DeleteDependentAxis(ZLinearAxis* axis)
{
    return m_axes->DeleteDependent(axis);
}

ZAxisUsage ZPlotArea::FindAxisUsage(ZLinearAxis* axis)
{
    return m_axes->FindUsage(axis);
}

ZLinearAxis* ZPlotArea::GetDependentAxis(int role, int index) const
{
    return m_axes->GetDependent(role, index);
}

void ZPlotArea::SetIndependentAxis(ZLinearAxis* axis)
{
    m_axes->SetIndependent(axis);
}

void ZPlotArea::DeleteIndependentAxis()
{
    m_axes->DeleteIndependent();
}

void ZPlotArea::SetIndependentMeasurement(const ZDataToken& token)
{
    m_independentMeasurement->Set(token);
}

void ZPlotArea::UserRequestMeasurementChange(ZLinearAxis* axis, const ZDataToken& newToken,
                                             const ZDataToken& replaced)
{
    m_independentMeasurement->RequestChange(axis, newToken, replaced);
}

void ZPlotArea::UserRequestAdapterChange(ZLinearAxis* axis, const ZDataAdapterDescriptor& descriptor)
{
    m_independentMeasurement->RequestAdapterChange(axis, descriptor);
}

// The axis is not examined, since the unit belongs to the plot's one independent measurement.
void ZPlotArea::UserRequestUnitChange(ZLinearAxis*, int unitType)
{
    m_independentMeasurement->RequestUnitChange(unitType);
}

QString ZPlotArea::GetIndependentUnitName() const
{
    return m_independentMeasurement->GetUnitName();
}

ZDataToken ZPlotArea::GetIndependentDataToken() const
{
    return m_independentMeasurement->GetToken();
}

// Appends without clearing, so a caller wanting only this plot's axes must pass an empty list.
// Left axes come before right ones: left A, B and right C give A, B, C.
void ZPlotArea::GetDependentAxes(QList<ZLinearAxis*>& axes) const
{
    axes.append(m_leftAxes);
    axes.append(m_rightAxes);
}

ZAxisUsage ZPlotArea::GetAxisUsageForSide(int side) const
{
    return m_axes->UsageForSide(side);
}

void ZPlotArea::SetDependentAxesSnapToZero(bool snap)
{
    m_axes->SetDependentSnapToZero(snap);
}

// This and the next two queries share one walk in AnyDependent and differ only in the predicate.
// The independent axis is not part of the question.
bool ZPlotArea::AnyDependentAxisHasFocus() const
{
    return m_axes->AnyDependent([](const ZLinearAxis& axis) { return axis.hasFocus(); });
}

bool ZPlotArea::AnyDependentAxisHighlighted() const
{
    return m_axes->AnyDependent([](const ZLinearAxis& axis) { return axis.IsHovered(); });
}

bool ZPlotArea::AnyDependentAxisScalingLocked() const
{
    return m_axes->AnyDependent([](const ZLinearAxis& axis) { return axis.GetScalingLocked(); });
}

// --- Render sets ------------------------------------------------------------

void ZPlotArea::AddRenderSet(ZRenderSet* set)
{
    // A second entry for the same set must be refused: the destructor deletes what it takes from
    // the list, so a duplicate would be deleted twice.
    if (!set || m_renderSets.contains(set))
        return;
    set->SetPlotArea(this);
    m_renderSets.append(set);
}

// Removes without deleting; on true the caller becomes responsible for the set. Null or a set of
// another plot gives false and changes nothing.
bool ZPlotArea::RemoveRenderSet(ZRenderSet* set)
{
    if (!set || !m_renderSets.contains(set))
        return false;
    // Detached from this plot's aggregator before leaving the list, so the plot-wide ranges and
    // nearest-point searches no longer count on it.
    set->SetRenderSetAggregator(nullptr);
    m_renderSets.removeAll(set);
    return true;
}

ZRenderSet* ZPlotArea::RemoveRenderSetOfAxis(const ZAxisUsage& usage)
{
    // Every role but RightDependent is treated as left, so a usage with the independent role and
    // index 0 looks up the first left axis.
    const int role = usage.GetRole() == ZAxisUsage::RightDependent ? ZAxisUsage::RightDependent
                                                                   : ZAxisUsage::LeftDependent;
    ZLinearAxis* axis = GetDependentAxis(role, usage.GetIndex());
    if (!axis)
        return nullptr;
    ZRenderSet* set = FindRenderSetOfAxis(axis);
    // An axis without a set yields null from the search; RemoveRenderSet refuses null, so the
    // method then returns null as well.
    return RemoveRenderSet(set) ? set : nullptr;
}

ZRenderSet* ZPlotArea::FindRenderSetOfAxis(ZLinearAxis* axis) const
{
    const int index = FindRenderSetIndexOfAxis(axis);
    return index >= 0 ? m_renderSets.at(index) : nullptr;
}

int ZPlotArea::FindRenderSetIndexOfAxis(ZLinearAxis* axis) const
{
    // Without this test a null axis would match the first set that has no dependent axis.
    if (!axis)
        return -1;
    for (int i = 0; i < m_renderSets.size(); ++i) {
        // The first match wins, so if two sets drew against one axis, the earlier in the list
        // would be returned.
        if (m_renderSets.at(i)->GetDependentAxis() == axis)
            return i;
    }
    return -1;
}

void ZPlotArea::OnRenderSetMeasurement(ZRenderSet* set, const ZDataToken& token)
{
    if (m_owner)
        m_owner->OnRenderSetMeasurement(this, set, token);
}

void ZPlotArea::SetIndependentUnitType(int unitType)
{
    for (ZRenderSet* set : m_renderSets)
        set->SetIndependentUnitType(unitType);
}

// Reaches the render sets only and leaves the independent axis alone. That suits
// OnAxisTokenAssigned, where the axis already has the token; SetIndependentMeasurement is the
// route that gives it to the axis too.
void ZPlotArea::SetIndependentToken(const ZDataToken& token)
{
    for (ZRenderSet* set : m_renderSets)
        set->SetIndependentToken(token, false);
}

int ZPlotArea::NotifyOwnerDataSetAdded(const ZDataToken& token)
{
    return m_owner ? m_owner->OnDataSetAdded(token) : 0;
}

// --- Services to the data area ------------------------------------------------

void ZPlotArea::OnDataAreaDragEnded(int)
{
    // The end of a drag commits the moves gathered in m_axisMoves, while a plain click, below,
    // drops them. A click therefore adds no undo step of its own here.
    m_axisMoves->PushPendingChanges();
}

void ZPlotArea::OnDataAreaClicked(int)
{
    m_axisMoves->DiscardPendingChanges();
}

// Null is ignored, so callers may pass on a command that was not created. The stack comes from
// Instance() and is not held by the plot area, so undo order runs across plots.
void ZPlotArea::PushUndoCommand(QUndoCommand* command)
{
    if (command)
        ZUndoStack::Instance()->Push(command);
}

int ZPlotArea::GetOwnerPointerInteractionMode() const
{
    return m_owner ? m_owner->GetInteractionMode() : 0;
}

// A non-zero owner mode wins over focus: in mode 4 the answer is false even when an axis has
// focus. In mode 0, focus on the plot area itself or on one dependent axis is enough; focus on the
// independent axis is not tested.
bool ZPlotArea::IsPlotActive()
{
    if (GetOwnerPointerInteractionMode() != 0)
        return false;
    return hasFocus() || AnyDependentAxisHasFocus();
}

// Reports the same event to the owner as the plot area's own focus handlers. When focus passes
// between data area and plot area, the owner may hear false and then true, so it should not take
// false as final.
void ZPlotArea::OnDataAreaFocusIn(QFocusEvent*)
{
    if (m_owner)
        m_owner->OnPlotFocusChanged(this, true);
    update();
}

void ZPlotArea::OnDataAreaFocusOut(QFocusEvent*)
{
    if (m_owner)
        m_owner->OnPlotFocusChanged(this, false);
    update();
}

// The second argument is ignored; only the distance and the choice between independent and
// dependent axes reach the move.
bool ZPlotArea::TranslateAxesByPixels(double pixels, bool, bool independent)
{
    return m_axisMoves->TranslateByPixels(pixels, independent);
}

void ZPlotArea::focusInEvent(QFocusEvent* event)
{
    QGraphicsWidget::focusInEvent(event);
    if (m_owner)
        m_owner->OnPlotFocusChanged(this, true);
    update();
}

void ZPlotArea::focusOutEvent(QFocusEvent* event)
{
    QGraphicsWidget::focusOutEvent(event);
    if (m_owner)
        m_owner->OnPlotFocusChanged(this, false);
    update();
}

// --- Services to the axes ---------------------------------------------------

int ZPlotArea::GetOwnerInteractionMode()
{
    // The axes use a numbering of their own, so the result must not be compared with
    // GetOwnerPointerInteractionMode: owner mode 3 becomes 1 and mode 6 becomes 4. Mode 2 has no
    // case and gives 0, like the ordinary mode.
    switch (GetOwnerPointerInteractionMode()) {
    case 1:
    case 3:
        return 1;
    case 4:
        return 2;
    case 5:
        return 3;
    case 6:
        return 4;
    case 7:
        return 5;
    default:
        return 0;
    }
}

// Decided by orientation alone, not by looking in the left and right lists, so an axis counts as
// dependent even before it has been added.
bool ZPlotArea::IsDependentAxis(ZLinearAxis* axis)
{
    return axis && !axis->IsHorizontal();
}

bool ZPlotArea::ShouldResetRangeOnMeasurement()
{
    return m_owner && m_owner->ShouldResetRangeOnMeasurement();
}

double ZPlotArea::GetClockTimeOrigin()
{
    return m_owner ? double(m_owner->GetClockTimeOrigin()) : 0.0;
}

// Only the horizontal axis carries the plot-wide token; a token assigned to a vertical axis is
// left to others and not spread to the sets.
void ZPlotArea::OnAxisTokenAssigned(ZLinearAxis* axis, const ZDataToken& token)
{
    if (axis && axis->IsHorizontal())
        SetIndependentToken(token);
}

void ZPlotArea::OnAxisUnitTypeChanged(ZLinearAxis*, int unitType)
{
    SetIndependentUnitType(unitType);
}

// Gridlines are drawn at the axis divisions, so they are recomputed whichever axis reports new
// ones.
void ZPlotArea::DivisionsChanged(ZLinearAxis*)
{
    m_dataArea.RecomputeGridlines();
}

// Range changes and translations take the same route through FollowDependent; the type constant
// tells it which kind of change the other dependent axes may have to follow.
void ZPlotArea::RangeChanged(ZLinearAxis* axis)
{
    m_axisMoves->FollowDependent(ZLinearAxis::RangeChangedType, axis);
}

void ZPlotArea::Translated(ZLinearAxis* axis)
{
    m_axisMoves->FollowDependent(ZLinearAxis::TranslatedType, axis);
}

// Only forgets the pointer and must not delete it, because the axis is already being destroyed
// when this call arrives.
void ZPlotArea::AxisDestroyed(ZLinearAxis* axis)
{
    // An axis deleted behind the plot area's back (a render set replacing
    // its axis) must not stay listed.
    if (!m_destroying)
        m_axes->Forget(axis);
}

void ZPlotArea::FocusChanged(ZLinearAxis*, bool)
{
    update();
}

// The hover highlight is painted only in non-ordinary modes, so mode 0 needs no repaint here.
void ZPlotArea::HoverChanged(ZLinearAxis*, bool)
{
    if (GetOwnerPointerInteractionMode() != 0)
        update();
}

void ZPlotArea::FollowAxis(ZLinearAxis* axis)
{
    m_axisMoves->CopyScaleOf(axis);
}

// The flag given to AxisSizeChanged tells the two directions apart: true for horizontal objects,
// false for vertical ones in the next method.
void ZPlotArea::OnHorizontalObjectSizeChanged(QGraphicsItem*, double)
{
    m_layout->AxisSizeChanged(true);
}

void ZPlotArea::OnVerticalObjectSizeChanged(QGraphicsItem*, double)
{
    m_layout->AxisSizeChanged(false);
}

void ZPlotArea::ApplyAutoScalingBehaviorWhenDataPointChanges(int code)
{
    m_behavior->ApplyAutoScalingBehaviorWhenDataPointChanges(code);
}

void ZPlotArea::SetAxisAutoScalingBehaviorWhenDataPointChanges(int choice, int mechanism)
{
    m_behavior->SetAxisAutoScalingBehaviorWhenDataPointChanges(choice, mechanism);
}

// The mechanism is returned through the reference, and the bool is the collaborator's own answer,
// passed on unchanged.
bool ZPlotArea::GetAxisAutoScalingBehaviorWhenDataPointChanges(int choice, int& mechanism)
{
    return m_behavior->GetAxisAutoScalingBehaviorWhenDataPointChanges(choice, mechanism);
}

void ZPlotArea::SetTranslationLocked(int choice, bool locked)
{
    m_behavior->SetTranslationLocked(choice, locked);
}

bool ZPlotArea::GetTranslationLocked(int choice)
{
    return m_behavior->GetTranslationLocked(choice);
}

void ZPlotArea::SetScalingLocked(int choice, bool locked)
{
    m_behavior->SetScalingLocked(choice, locked);
}

bool ZPlotArea::GetScalingLocked(int choice)
{
    return m_behavior->GetScalingLocked(choice);
}

void ZPlotArea::SetEnforceMinimumAllowableUnitValue(int choice, bool enforce)
{
    m_behavior->SetEnforceMinimumAllowableUnitValue(choice, enforce);
}

bool ZPlotArea::GetEnforceMinimumAllowableUnitValue(int choice)
{
    return m_behavior->GetEnforceMinimumAllowableUnitValue(choice);
}

void ZPlotArea::SetMinimumAllowableUnitValue(int choice, double value)
{
    m_behavior->SetMinimumAllowableUnitValue(choice, value);
}

double ZPlotArea::GetMinimumAllowableUnitValue(int choice)
{
    return m_behavior->GetMinimumAllowableUnitValue(choice);
}

void ZPlotArea::SetEnforceMaximumAllowableUnitValue(int choice, bool enforce)
{
    m_behavior->SetEnforceMaximumAllowableUnitValue(choice, enforce);
}

bool ZPlotArea::GetEnforceMaximumAllowableUnitValue(int choice)
{
    return m_behavior->GetEnforceMaximumAllowableUnitValue(choice);
}

void ZPlotArea::SetMaximumAllowableUnitValue(int choice, double value)
{
    m_behavior->SetMaximumAllowableUnitValue(choice, value);
}

double ZPlotArea::GetMaximumAllowableUnitValue(int choice)
{
    return m_behavior->GetMaximumAllowableUnitValue(choice);
}

void ZPlotArea::SetMaximumNumberOfMajorDivisions(int choice, double count)
{
    m_behavior->SetMaximumNumberOfMajorDivisions(choice, count);
}

void ZPlotArea::SetNumberOfMinorDivisions(int choice, double count)
{
    m_behavior->SetNumberOfMinorDivisions(choice, count);
}

void ZPlotArea::SetMultiAxisLockMode(int mode)
{
    m_behavior->SetMultiAxisLockMode(mode);
}

void ZPlotArea::LinkIndependentAxis(ZLinearAxis* axis, int mode)
{
    m_behavior->LinkIndependentAxis(axis, mode);
}

void ZPlotArea::ResynchronizeDependentAxes()
{
    m_behavior->ResynchronizeDependentAxes();
}

void ZPlotArea::ApplyLockModeToDependentAxes()
{
    m_behavior->ApplyLockModeToDependentAxes();
}

void ZPlotArea::SetOriginLockedForMultiAxis(bool locked)
{
    m_behavior->SetOriginLockedForMultiAxis(locked);
}

void ZPlotArea::SetScalesLockedForMultiAxis(bool locked)
{
    m_behavior->SetScalesLockedForMultiAxis(locked);
}

void ZPlotArea::SetShowIndependentAxis(bool show)
{
    m_behavior->SetShowIndependentAxis(show);
}

void ZPlotArea::ApplyFont()
{
    m_behavior->ApplyFont();
}

void ZPlotArea::UndoableSetBehaviorWhenNewDataSetAdded(int behavior)
{
    m_behavior->UndoableSetBehaviorWhenNewDataSetAdded(behavior);
}

bool ZPlotArea::GetDataRange(double* minimum, double* maximum)
{
    return m_dataRange->GetDataRange(minimum, maximum);
}

// Static, so it works on a plain pair of values without a plot. For example 3 to 8 becomes 0 to 8,
// -8 to -3 becomes -8 to 0, and -2 to 5 stays.
void ZPlotArea::IncludeZero(double* minimum, double* maximum)
{
    ZPlotAreaDataRange::IncludeZero(minimum, maximum);
}

void ZPlotArea::SetCurveFitSelections(const ZCurveFitSelections& selections)
{
    m_persistence->SetCurveFitSelections(selections);
}

void ZPlotArea::Save(QDomNode& parent)
{
    m_persistence->Save(parent);
}

bool ZPlotArea::Load(const QDomNode& parent, QString* error)
{
    return m_persistence->Load(parent, error);
}

bool ZPlotArea::ShowsHoverHighlight() const
{
    return m_pointer->ShowsHoverHighlight();
}

void ZPlotArea::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    m_pointer->paint(painter);
}

// Unlike the focus and resize handlers, the hover handlers do not call the base class. Qt's
// default repaint on entering is therefore skipped, and updating is up to m_pointer.
void ZPlotArea::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    m_pointer->hoverEnterEvent();
}

void ZPlotArea::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    m_pointer->hoverMoveEvent(event);
}

void ZPlotArea::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    m_pointer->hoverLeaveEvent();
}

void ZPlotArea::OnNearestPointFound(ZRenderSetAggregator* aggregator, ZTwoDimensionDataRender* renderer,
                                    const ZData::ZFindNearestPointEventArgs& answer, int distance)
{
    m_pointer->OnNearestPointFound(aggregator, renderer, answer, distance);
}

// Second half of a round trip: RequestDataRangesFromRenderSets sends a code out and the aggregator
// brings it back here. Only that code is passed on; the extents and the completeness flag are
// dropped.
void ZPlotArea::OnDataRangesFound(ZRenderSetAggregator*, const QList<ZPhysicalQuantity>&,
                                  const QList<ZPhysicalQuantity>&, bool, int requesterCode)
{
    m_pointer->OnDataRangesFound(requesterCode);
}

void ZPlotArea::RequestDataRangesFromRenderSets(int requesterCode)
{
    m_pointer->RequestDataRangesFromRenderSets(requesterCode);
}

// Also reached from the nested RendererDefaults, whose ApplyColorChoiceStrategy override calls it,
// so changing the plot-wide strategy is enough to update existing renderers.
void ZPlotArea::ApplyColorChoiceStrategyToRenderers()
{
    m_pointer->ApplyColorChoiceStrategyToRenderers();
}

void ZPlotArea::OnDataAreaMousePressed(QGraphicsSceneMouseEvent* event)
{
    m_pointer->OnDataAreaMousePressed(event);
}

// The base class is not called, so whether a key is accepted or travels on to the parent item
// depends on what m_pointer does with the event.
void ZPlotArea::keyPressEvent(QKeyEvent* event)
{
    m_pointer->keyPressEvent(event);
}

void ZPlotArea::keyReleaseEvent(QKeyEvent* event)
{
    m_pointer->keyReleaseEvent(event);
}

void ZPlotArea::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    m_pointer->wheelEvent(event);
}

// Two adjacent flags, with the dependent axes first although the name speaks of the independent
// one: (false, true) fits only the independent axis, (true, false) only the dependent ones.
void ZPlotArea::ScaleIndependentAxis(bool rescaleDependentAxes, bool scaleIndependentAxis)
{
    m_undoableControls->ScaleIndependentAxis(rescaleDependentAxes, scaleIndependentAxis);
}

void ZPlotArea::RescaleDependentAxes()
{
    m_undoableControls->RescaleDependentAxes();
}

// A double click on the data area ends here too, but that caller ignores the result; others can
// use false to learn that nothing changed.
bool ZPlotArea::AutoScale()
{
    return m_undoableControls->AutoScale();
}

// Const and separate from the methods that change data sets, so the undo text can be had without
// performing the action. The lock flag picks the lock wording over the show wording.
QString ZPlotArea::GetDataSetItemText(const ZAvailableDataSetListItem& item, bool lock) const
{
    return m_undoableControls->GetDataSetItemText(item, lock);
}

QString ZPlotArea::GetOffsetText(int axisChoice, int mode, double value) const
{
    return m_undoableControls->GetOffsetText(axisChoice, mode, value);
}

void ZPlotArea::SetDataSetVisible(const ZAvailableDataSetListItem& item)
{
    m_undoableControls->SetDataSetVisible(item);
}

void ZPlotArea::SetDataSetLocked(const ZAvailableDataSetListItem& item)
{
    m_undoableControls->SetDataSetLocked(item);
}

// The three arguments are the same as those of GetOffsetText, so step and undo text can be made
// from one request and must be kept in agreement.
void ZPlotArea::OffsetRenderers(int axisChoice, int mode, double value)
{
    m_undoableControls->OffsetRenderers(axisChoice, mode, value);
}

void ZPlotArea::SetDataSmoothingSpan(int count)
{
    m_undoableControls->SetDataSmoothingSpan(count);
}

void ZPlotArea::SetShowAreaUnderCurve(bool show)
{
    m_undoableControls->SetShowAreaUnderCurve(show);
}

void ZPlotArea::UpdateCurveFit(const ZCurveFitUpdate& update)
{
    m_undoableControls->UpdateCurveFit(update);
}

void ZPlotArea::SetCurveFitsShownForActiveData(bool show)
{
    m_undoableControls->SetCurveFitsShownForActiveData(show);
}
