/*
 * Manages one plot: a data area, dependent axes in lists to its left and right, an independent
 * axis below it and the render sets that draw against those axes. Changes of size or axes end in
 * UpdateDataAreaGeometry when the plot lays itself out, and otherwise in a call to the owner,
 * which may supply the side margins. User requests become commands on the shared undo stack,
 * grouped in macros where several belong together. Axes report back through callbacks such as
 * RangeChanged and Translated, which keep the dependent axes in step and refresh the gridlines.
 * The owner is optional and may delete the plot area during some of its calls.
 */
#include "Render/ZPlotArea.h"

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Values/ZDataToken.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Plot/IAxisDataBundle.h"
#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoStack.h"
#include "Render/IPlotAreaOwner.h"
#include "Render/UndoLinearAxisCreation.h"
#include "Render/UndoLinearAxisDelete.h"
#include "Render/UndoRenderSetCreation.h"
#include "Render/UndoRenderSetDeletion.h"
#include "Render/ZRedoUndoIndependentMeasurementChange.h"
#include "Render/ZRedoUndoPlotAreaAdapterChange.h"
#include "Render/ZRedoUndoPlotAreaUnitOfMeasureChange.h"
#include "Render/ZRenderSet.h"
#include "Render/ZRenderSetAggregator.h"
#include "Render/ZTwoDimensionDataRender.h"

#include <QGraphicsSceneMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// Source of the instance numbers: it only counts up, so a number is not reused after its plot area
// is gone.
int s_plotAreaCounter = 0;

// An axis thickness as the layout adds it: a whole number of pixels, with a
// thickness that is not a number or negative counted as 0 and one beyond any
// screen capped, so the sums stay in range.
unsigned WholeThickness(double thickness)
{
    // Written as a negated comparison because NaN fails every comparison and so ends up as 0 too.
    // Other values lose their fraction: 12.7 counts as 12.
    constexpr double kLargest = 1.0e6;
    if (!(thickness > 0.0))
        return 0;
    return unsigned(std::min(thickness, kLargest));
}

} // namespace

// SetIndependentAxis ends in a relayout or a call to the owner, so an owner can hear from this
// plot area while it is still being constructed.
ZPlotArea::ZPlotArea(QGraphicsItem* parent, IPlotAreaOwner* owner)
    : QGraphicsWidget(parent), m_owner(owner), m_dataArea(this),
      m_independentMeasurementName(QStringLiteral("Uninitialized Independent Source"))
{
    m_instanceNumber = s_plotAreaCounter++;
    // Made before any render set, so every set's renderer aggregator
    // registers with it.
    m_aggregator = std::make_unique<ZRenderSetAggregator>(this);
    // The plot area's own factory, not a subclass's: a subclass that wants
    // another kind replaces the axis afterwards.
    if (ZLinearAxis* axis = ZPlotArea::CreateLinearAxis(1)) {
        axis->SetFont(GetFont());
        SetIndependentAxis(axis);
    }
    setAcceptHoverEvents(true);
}

// The order matters: the owner is told first, then render sets, axes and aggregator go, each while
// what it relies on still exists.
ZPlotArea::~ZPlotArea()
{
    // From here on AxisDestroyed leaves the axis lists alone, as the destructor clears them
    // itself.
    m_destroying = true;
    if (m_owner)
        m_owner->OnPlotAreaDestroying(this);
    // Render sets go before the axes they draw against.
    while (!m_renderSets.isEmpty()) {
        // Taken off the list before it is deleted, so a callback that walks m_renderSets does not
        // meet a dying set.
        ZRenderSet* set = m_renderSets.takeFirst();
        set->SetPlotArea(nullptr);
        delete set;
    }
    // The data area must let go of its axes before they are deleted below.
    m_dataArea.SetIndependentAxis(nullptr);
    m_dataArea.SetGridAxis(nullptr);
    if (ZLinearAxis* axis = m_independentAxis) {
        m_independentAxis = nullptr;
        axis->SetOwner(nullptr);
        delete axis;
    }
    // The members are emptied before the first axis is deleted, so code that runs during the
    // deletions finds empty lists and not a mix of live and dead axes.
    const QList<ZLinearAxis*> left = std::exchange(m_leftAxes, {});
    const QList<ZLinearAxis*> right = std::exchange(m_rightAxes, {});
    for (ZLinearAxis* axis : left) {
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

// Only builds the set; it is AddRenderSet that puts it in m_renderSets. Until then the caller has
// to look after it.
ZRenderSet* ZPlotArea::CreateRenderSet()
{
    auto* set = new ZRenderSet(this, m_aggregator.get());
    set->SetFont(GetFont());
    return set;
}

// Orientation 1 is what the constructor asks for its independent axis and 0 what
// AddDependentAxisOnEmptierSide asks for a dependent one; any value but 1 is treated like 0. The
// axis is returned without being placed in a list.
ZLinearAxis* ZPlotArea::CreateLinearAxis(int orientation)
{
    auto* axis = new ZLinearAxis(this, this, this, orientation == 1, true);
    axis->InitializeDataSelector();
    return axis;
}

// --- Widths and layout --------------------------------------------------------

double ZPlotArea::GetIndependentAxisHeight()
{
    return m_independentAxis ? m_independentAxis->GetThickness() : 0.0;
}

// Each thickness is cut to whole pixels before it is added, so 40.9 and 35.2 give 40 + 35 = 75.
// The running sum passes through the same cap, so it fits an int however many axes there are.
int ZPlotArea::SumOfAxisThicknesses(const QList<ZLinearAxis*>& axes) const
{
    unsigned sum = 0;
    for (ZLinearAxis* axis : axes)
        sum = WholeThickness(double(sum) + double(WholeThickness(axis->GetThickness())));
    return int(sum);
}

// The space from the widget's edge to the data area. Two axes of 40 and 35 take the edge gap, 75
// pixels, the gap to the data area and one gap between the axes; with no axis only the edge gap
// remains.
int ZPlotArea::GetLeftAxesWidth()
{
    if (m_leftAxes.isEmpty())
        return kAxisToEdgeGap;
    return kAxisToEdgeGap + SumOfAxisThicknesses(m_leftAxes) + kAxisToDataAreaGap +
           (m_leftAxes.size() - 1) * kAxisToAxisGap;
}

int ZPlotArea::GetRightAxesWidth()
{
    if (m_rightAxes.isEmpty())
        return kAxisToEdgeGap;
    return kAxisToEdgeGap + SumOfAxisThicknesses(m_rightAxes) + kAxisToDataAreaGap +
           (m_rightAxes.size() - 1) * kAxisToAxisGap;
}

// Works out the rectangle from this plot's own axes alone. It can come out inverted when the
// widget is too small, which UpdateDataAreaGeometry corrects.
QRectF ZPlotArea::ComputeDataAreaRect()
{
    const QRectF widget = rect();
    QRectF r = widget.adjusted(kTopBottomInset, kTopBottomInset, -kTopBottomInset, -kTopBottomInset);
    // The inset height is rounded down to whole pixels, so 250.6 becomes 250, and a negative one
    // counts as 0.
    const double height = r.height() > 0.0 ? std::floor(r.height()) : 0.0;
    const double top = r.top();
    QRectF d;
    d.setLeft(r.left() + GetLeftAxesWidth());
    d.setRight(r.right() - GetRightAxesWidth());
    d.setTop(top);
    d.setBottom(top + height);
    // A shown independent axis replaces the bottom edge: it is measured from the widget's own
    // bottom, not from the inset one, and leaves room for the axis and a gap on either side of it.
    if (m_independentAxis && GetShowIndependentAxis())
        d.setBottom(widget.bottom() -
                    (m_independentAxis->GetThickness() + kAxisToDataAreaGap + kAxisToEdgeGap));
    return d;
}

// The single place that moves the data area. It sets the data area first, then the axes and render
// sets that depend on it, and calls the hook last, when everything is in place.
void ZPlotArea::UpdateDataAreaGeometry()
{
    QRectF d = ComputeDataAreaRect();
    // Under an owner's layout the side margins come from the owner and replace those computed from
    // the axes; top and bottom stay as computed.
    if (m_owner && !GetSelfLayout()) {
        double left = 0.0;
        double right = 0.0;
        m_owner->GetDataAreaMargins(left, right);
        d.setLeft(rect().left() + left);
        d.setRight(rect().right() - right);
    }
    // A plot smaller than its axes gets an empty data area, not an inverted one.
    if (d.width() < 0.0)
        d.setWidth(0.0);
    if (d.height() < 0.0)
        d.setHeight(0.0);
    m_dataArea.setGeometry(d);
    LayoutAxes(d);
    OnDataAreaGeometryChanged();
}

// Places the axes outwards from the data area d, so index 0 in either list is the axis next to the
// data. Their top and bottom come from d, which keeps the scales level with the data.
void ZPlotArea::LayoutAxes(const QRectF& d)
{
    QRectF slot = d;
    slot.setRight(d.left() - kAxisToDataAreaGap);
    for (ZLinearAxis* axis : m_leftAxes) {
        slot.setLeft(slot.right() - axis->GetThickness());
        axis->setGeometry(slot);
        axis->ChooseDivisionsForLabels();
        const double nextRight = slot.left() - kAxisToAxisGap;
        // Both edges are set because QRectF's setLeft and setRight move one edge only. The slot is
        // now empty at the inner edge of the next axis, and the next pass widens it by that axis's
        // thickness.
        slot.setLeft(nextRight);
        slot.setRight(nextRight);
    }
    slot = d;
    slot.setLeft(d.right() + kAxisToDataAreaGap);
    for (ZLinearAxis* axis : m_rightAxes) {
        slot.setRight(slot.left() + axis->GetThickness());
        axis->setGeometry(slot);
        axis->ChooseDivisionsForLabels();
        const double nextLeft = slot.right() + kAxisToAxisGap;
        slot.setRight(nextLeft);
        slot.setLeft(nextLeft);
    }
    if (GetShowIndependentAxis() && m_independentAxis) {
        QRectF r = d;
        r.setTop(d.bottom() + kAxisToDataAreaGap);
        r.setBottom(r.top() + m_independentAxis->GetThickness());
        m_independentAxis->setGeometry(r);
        m_independentAxis->ChooseDivisionsForLabels();
    }
    // Last, since the sets take their geometry from the data area.
    for (ZRenderSet* set : m_renderSets)
        set->UpdateGeometryFromDataArea();
}

// Without self layout the plot does not move anything itself and leaves the timing to the owner;
// with no owner either, nothing happens.
void ZPlotArea::RelayoutOrNotify()
{
    if (GetSelfLayout())
        UpdateDataAreaGeometry();
    else if (m_owner)
        m_owner->OnLayoutChanged(this);
}

// Under an owner's layout a resize by itself does not move the data area.
void ZPlotArea::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    if (GetSelfLayout())
        UpdateDataAreaGeometry();
}

// --- Axes -----------------------------------------------------------------------

void ZPlotArea::AddDependentAxis(ZLinearAxis* axis, const ZAxisUsage& usage)
{
    // A null axis is ignored. An axis whose usage names neither the left nor the right side
    // becomes a child and a customer's axis, but enters no list.
    if (!axis)
        return;
    axis->setParentItem(this);
    axis->show();
    axis->AddCustomer(this);
    // The master is looked up before the new axis is listed. Once there is more than one axis,
    // snapping to zero is switched off for all; the new axis needs its own call because
    // SetDependentAxesSnapToZero reaches listed axes only.
    if (ZLinearAxis* master = GetMasterDependentAxis()) {
        axis->SetAutomaticScalingMechanism(master->GetAutomaticScalingMechanism());
        axis->SetSnapToZero(false);
        SetDependentAxesSnapToZero(false);
    }
    auto insert = [&](QList<ZLinearAxis*>& list) {
        // An index that is negative or past the end means append: in a list of three, index 1 goes
        // between the first two and index 3 goes last.
        const int index = usage.GetIndex();
        if (index < 0 || index >= list.size())
            list.append(axis);
        else
            list.insert(index, axis);
    };
    if (usage.GetRole() == ZAxisUsage::LeftDependent) {
        axis->SetOppositeSide(false);
        insert(m_leftAxes);
    } else if (usage.GetRole() == ZAxisUsage::RightDependent) {
        axis->SetOppositeSide(true);
        insert(m_rightAxes);
    }
    ResynchronizeDependentAxes();
    // The owner may delete this plot area (and with it the axis) when asked
    // to lay it out.
    const QPointer<ZLinearAxis> guard(axis);
    if (GetSelfLayout()) {
        UpdateDataAreaGeometry();
    } else if (m_owner) {
        const QPointer<ZPlotArea> self(this);
        // Two separate calls to the owner, the second only if the plot area outlived the first.
        // After the block no member may be touched unless self is still set, hence the early
        // return.
        m_owner->OnDependentAxisAdded(this, usage);
        if (self)
            m_owner->OnLayoutChanged(this);
        if (!self)
            return;
    }
    // Customers hear of the new axis only after the layout has been done or requested.
    if (guard)
        guard->NotifyCustomers(ZLinearAxis::AddedToPlotType, true);
}

// Detaches an axis without deleting it. Returns null when the usage names no listed axis, or when
// the owner's reaction destroyed the axis.
ZLinearAxis* ZPlotArea::RemoveDependentAxis(const ZAxisUsage& usage)
{
    QList<ZLinearAxis*>* list = nullptr;
    if (usage.GetRole() == ZAxisUsage::LeftDependent)
        list = &m_leftAxes;
    else if (usage.GetRole() == ZAxisUsage::RightDependent)
        list = &m_rightAxes;
    if (!list || usage.GetIndex() < 0 || usage.GetIndex() >= list->size())
        return nullptr;
    // The axis leaves its list here, so a hidden axis is never laid out or
    // followed; the command that removed it owns it from now on.
    ZLinearAxis* axis = list->takeAt(usage.GetIndex());
    // Runs after takeAt, so the departing axis is no longer in the lists when the others are
    // synchronized again.
    if (axis == m_masterDependentAxis)
        ResynchronizeDependentAxes();
    if (axis == m_primaryDependentAxis)
        m_primaryDependentAxis = nullptr;
    axis->hide();
    // Unregistered before the notification, so this plot area does not react to the removal it is
    // carrying out.
    axis->RemoveCustomer(this);
    axis->NotifyCustomers(ZLinearAxis::RemovedFromPlotType, true);
    // The axis stays a (hidden) child item, so an owner that deletes this
    // plot area while it is told deletes the axis too.
    const QPointer<ZLinearAxis> guard(axis);
    if (GetSelfLayout()) {
        UpdateDataAreaGeometry();
    } else if (m_owner) {
        const QPointer<ZPlotArea> self(this);
        m_owner->OnDependentAxisRemoved(this, usage);
        if (self)
            m_owner->OnLayoutChanged(this);
        if (!self)
            return guard.data();
    }
    // The counterpart of AddDependentAxis, which turned snapping off for several axes: a single
    // remaining axis snaps to zero again.
    if (m_leftAxes.size() + m_rightAxes.size() == 1 && GetMasterDependentAxis())
        GetMasterDependentAxis()->SetSnapToZero(true);
    return guard.data();
}

// Adds an axis together with a render set for it. The macro makes both commands one step for the
// user to undo.
void ZPlotArea::AddDependentAxisOnEmptierSide()
{
    ZLinearAxis* axis = CreateLinearAxis(0);
    if (!axis)
        return;
    // Side 2 is neither left nor right, so GetAxisUsageForSide picks the side with fewer axes. The
    // index is taken before the push and equals the current list size, which puts the axis
    // outermost.
    const ZAxisUsage usage = GetAxisUsageForSide(2);
    ZUndoStack* stack = ZUndoStack::Instance();
    stack->BeginMacro(GetUIText(CreateDependentAxisWithData));
    stack->Push(new UndoLinearAxisCreation(this, axis, usage));
    if (ZRenderSet* set = CreateRenderSet()) {
        // Axis and set are tied together before the set's command is pushed, so
        // FindRenderSetOfAxis can match them from then on.
        axis->SetOwner(set);
        set->SetDependentAxis(axis);
        stack->Push(new UndoRenderSetCreation(this, ZDataToken::DefaultToken(), set));
    }
    stack->EndMacro();
    // Lines the new axis up with the master's range, unless the new axis is itself the master.
    if (ZLinearAxis* master = GetMasterDependentAxis(); master && master != axis)
        axis->SyncWithAxis(ZLinearAxis::RangeChangedType, master);
    axis->ReportSizeToContainer();
    axis->update();
    axis->SetFont(GetFont());
    UpdateDataAreaGeometry();
}

// Refuses to remove the last dependent axis, the independent axis or an axis that is not listed
// here. True means that the commands were pushed.
bool ZPlotArea::DeleteDependentAxis(ZLinearAxis* axis)
{
    if (m_leftAxes.size() + m_rightAxes.size() < 2)
        return false;
    // The usage holds a list index, so it is taken before any command changes the lists. The
    // render set is likewise found by its axis first and handed to its command as a pointer.
    const ZAxisUsage usage = FindAxisUsage(axis);
    if (usage.GetRole() != ZAxisUsage::LeftDependent && usage.GetRole() != ZAxisUsage::RightDependent)
        return false;
    ZRenderSet* set = FindRenderSetOfAxis(axis);
    const QString text = set ? set->GetDeletionText() : GetUIText(LinearAxisDeletion);
    ZUndoStack* stack = ZUndoStack::Instance();
    stack->BeginMacro(text);
    stack->Push(new UndoLinearAxisDelete(this, usage));
    if (set)
        stack->Push(new UndoRenderSetDeletion(this, set));
    stack->EndMacro();
    return true;
}

// The index is the position in the list of that side, 0 being next to the data area. The
// independent axis has index -1, and null or an unknown axis gives NoRole without a plot area, so
// callers must check the role before using the index.
ZAxisUsage ZPlotArea::FindAxisUsage(ZLinearAxis* axis)
{
    if (axis) {
        if (const int left = m_leftAxes.indexOf(axis); left >= 0)
            return ZAxisUsage(this, ZAxisUsage::LeftDependent, left);
        if (const int right = m_rightAxes.indexOf(axis); right >= 0)
            return ZAxisUsage(this, ZAxisUsage::RightDependent, right);
        if (axis == m_independentAxis)
            return ZAxisUsage(this, ZAxisUsage::Independent, -1);
    }
    return ZAxisUsage(nullptr, ZAxisUsage::NoRole, -1);
}

// Every role other than RightDependent reads the left list, so pass only a dependent role. An
// index out of range gives null.
ZLinearAxis* ZPlotArea::GetDependentAxis(int role, int index) const
{
    const QList<ZLinearAxis*>& list = role == ZAxisUsage::RightDependent ? m_rightAxes : m_leftAxes;
    return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

// Null keeps the present axis and only asks for a new layout. An axis set before is not deleted
// here; DeleteIndependentAxis does that.
void ZPlotArea::SetIndependentAxis(ZLinearAxis* axis)
{
    if (axis) {
        m_independentAxis = axis;
        m_dataArea.SetIndependentAxis(axis);
        axis->setVisible(GetShowIndependentAxis());
    }
    RelayoutOrNotify();
}

void ZPlotArea::DeleteIndependentAxis()
{
    // Both references are dropped before the deletion, so nothing called while the axis is
    // destroyed can reach it through the plot area or data area.
    ZLinearAxis* axis = m_independentAxis;
    m_dataArea.SetIndependentAxis(nullptr);
    m_independentAxis = nullptr;
    delete axis;
    RelayoutOrNotify();
}

// Applies the change directly, without an undo command; UserRequestMeasurementChange is the route
// that records one. The name becomes empty when there is no repository or it does not know the
// token's source.
void ZPlotArea::SetIndependentMeasurement(const ZDataToken& token)
{
    QString name;
    if (ZDataRepository* repository = ZDataRepository::Instance()) {
        if (ZData::IDataSource* source = repository->FindDataSource(token.GetEUID()))
            name = source->GetMeasurementName();
    }
    m_independentMeasurementName = name;
    if (m_independentAxis)
        m_independentAxis->SetMeasurement(token);
    if (m_owner)
        m_owner->OnIndependentMeasurementChanged(this, token);
}

void ZPlotArea::UserRequestMeasurementChange(ZLinearAxis* axis, const ZDataToken& newToken,
                                             const ZDataToken& replaced)
{
    // Only the horizontal axis carries the independent measurement, so requests from other axes
    // are dropped.
    if (!axis || !axis->IsHorizontal())
        return;
    QString newName;
    if (ZDataRepository* repository = ZDataRepository::Instance()) {
        if (ZData::IDataSource* source = repository->FindDataSource(newToken.GetEUID()))
            newName = source->GetMeasurementName();
    }
    ZUndoStack* stack = ZUndoStack::Instance();
    // The text needs the old name, so it is built before anything changes. What the render sets
    // push and the plot area's own command lie inside one macro and are undone together.
    stack->BeginMacro(GetUIText(ChangeIndependentAxis).arg(m_independentMeasurementName, newName));
    for (ZRenderSet* set : m_renderSets)
        set->UserRequestIndependentMeasurementChange(newToken, replaced);
    stack->Push(new ZRedoUndoIndependentMeasurementChange(this, newToken, replaced));
    stack->EndMacro();
}

// A horizontal axis changes the adapter of the plot area as a whole through an undo command; for a
// vertical one the render set drawing against it decides, and without such a set nothing happens.
void ZPlotArea::UserRequestAdapterChange(ZLinearAxis* axis, const ZDataAdapterDescriptor& descriptor)
{
    if (!axis)
        return;
    if (axis->IsHorizontal()) {
        ZUndoStack::Instance()->Push(new ZRedoUndoPlotAreaAdapterChange(this, descriptor));
        return;
    }
    if (ZRenderSet* set = FindRenderSetOfAxis(axis))
        set->UserRequestAdapterChange(descriptor);
}

void ZPlotArea::UserRequestUnitChange(ZLinearAxis*, int unitType)
{
    ZUndoStack::Instance()->Push(new ZRedoUndoPlotAreaUnitOfMeasureChange(
        this, unitType, ZHWResourceInfo::Instance()->GetUnitName(unitType)));
}

QString ZPlotArea::GetIndependentUnitName() const
{
    // Unit type 0 stands in when there is no independent axis or it has no data bundle.
    int unitType = 0;
    if (m_independentAxis && m_independentAxis->GetDataBundle())
        unitType = m_independentAxis->GetDataBundle()->GetInputUnitType(0);
    return ZHWResourceInfo::Instance()->GetUnitName(unitType);
}

ZDataToken ZPlotArea::GetIndependentDataToken() const
{
    if (!m_independentAxis || !m_independentAxis->GetDataBundle())
        return ZDataToken::DefaultToken();
    return m_independentAxis->GetDataBundle()->GetInputToken(0);
}

// Appends left axes, then right ones, without clearing the list passed in. Callers loop over this
// copy, so a callback that changes the members does not upset their iteration.
void ZPlotArea::GetDependentAxes(QList<ZLinearAxis*>& axes) const
{
    axes.append(m_leftAxes);
    axes.append(m_rightAxes);
}

// Side 0 is left and 1 is right; any other value picks the side with fewer axes, left on a tie.
// With two axes on the left and one on the right it returns the right side with index 1, the place
// after the last axis.
ZAxisUsage ZPlotArea::GetAxisUsageForSide(int side) const
{
    bool right = side == 1;
    if (side != 0 && side != 1)
        right = m_rightAxes.size() < m_leftAxes.size();
    return right ? ZAxisUsage(const_cast<ZPlotArea*>(this), ZAxisUsage::RightDependent, m_rightAxes.size())
                 : ZAxisUsage(const_cast<ZPlotArea*>(this), ZAxisUsage::LeftDependent, m_leftAxes.size());
}

void ZPlotArea::SetDependentAxesSnapToZero(bool snap)
{
    for (ZLinearAxis* axis : m_leftAxes)
        axis->SetSnapToZero(snap);
    for (ZLinearAxis* axis : m_rightAxes)
        axis->SetSnapToZero(snap);
}

bool ZPlotArea::AnyDependentAxisHasFocus() const
{
    QList<ZLinearAxis*> axes;
    GetDependentAxes(axes);
    return std::any_of(axes.begin(), axes.end(), [](ZLinearAxis* axis) { return axis->hasFocus(); });
}

bool ZPlotArea::AnyDependentAxisHighlighted() const
{
    QList<ZLinearAxis*> axes;
    GetDependentAxes(axes);
    return std::any_of(axes.begin(), axes.end(), [](ZLinearAxis* axis) { return axis->IsHovered(); });
}

bool ZPlotArea::AnyDependentAxisScalingLocked() const
{
    QList<ZLinearAxis*> axes;
    GetDependentAxes(axes);
    return std::any_of(axes.begin(), axes.end(), [](ZLinearAxis* axis) { return axis->GetScalingLocked(); });
}

// Compares the pointer but never follows it, because AxisDestroyed calls this for an axis that is
// going away. Nothing is deleted or laid out.
void ZPlotArea::ForgetAxis(ZLinearAxis* axis)
{
    m_leftAxes.removeAll(axis);
    m_rightAxes.removeAll(axis);
    if (m_independentAxis == axis)
        m_independentAxis = nullptr;
}

// --- Render sets ------------------------------------------------------------

void ZPlotArea::AddRenderSet(ZRenderSet* set)
{
    // A second listing would make every forwarded call reach the set twice, so a set already
    // present is ignored.
    if (!set || m_renderSets.contains(set))
        return;
    set->SetPlotArea(this);
    m_renderSets.append(set);
}

// Takes the set off the aggregator and the list but does not delete it; the caller has to keep or
// delete it.
bool ZPlotArea::RemoveRenderSet(ZRenderSet* set)
{
    if (!set || !m_renderSets.contains(set))
        return false;
    set->SetRenderSetAggregator(nullptr);
    m_renderSets.removeAll(set);
    return true;
}

// Finds the set through the axis's current index, so it must run while the axis is still listed;
// after RemoveDependentAxis the same index would name a neighbour or nothing.
ZRenderSet* ZPlotArea::RemoveRenderSetOfAxis(const ZAxisUsage& usage)
{
    const int role = usage.GetRole() == ZAxisUsage::RightDependent ? ZAxisUsage::RightDependent
                                                                   : ZAxisUsage::LeftDependent;
    ZLinearAxis* axis = GetDependentAxis(role, usage.GetIndex());
    if (!axis)
        return nullptr;
    ZRenderSet* set = FindRenderSetOfAxis(axis);
    // RemoveRenderSet answers false for null, which covers an axis without a render set.
    return RemoveRenderSet(set) ? set : nullptr;
}

ZRenderSet* ZPlotArea::FindRenderSetOfAxis(ZLinearAxis* axis) const
{
    const int index = FindRenderSetIndexOfAxis(axis);
    return index >= 0 ? m_renderSets.at(index) : nullptr;
}

int ZPlotArea::FindRenderSetIndexOfAxis(ZLinearAxis* axis) const
{
    // Without this test null would match the first set that has no dependent axis.
    if (!axis)
        return -1;
    for (int i = 0; i < m_renderSets.size(); ++i) {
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
    for (ZLinearAxis* axis : m_leftAxes)
        axis->PushPendingChange();
    for (ZLinearAxis* axis : m_rightAxes)
        axis->PushPendingChange();
    if (m_independentAxis)
        m_independentAxis->PushPendingChange();
}

// A click is not a move, so the changes begun on the axes are dropped and leave no undo step.
void ZPlotArea::OnDataAreaClicked(int)
{
    for (ZLinearAxis* axis : m_leftAxes)
        axis->DiscardPendingChange();
    for (ZLinearAxis* axis : m_rightAxes)
        axis->DiscardPendingChange();
    if (m_independentAxis)
        m_independentAxis->DiscardPendingChange();
}

void ZPlotArea::PushUndoCommand(QUndoCommand* command)
{
    if (command)
        ZUndoStack::Instance()->Push(command);
}

int ZPlotArea::GetOwnerPointerInteractionMode() const
{
    return m_owner ? m_owner->GetInteractionMode() : 0;
}

// Any interaction mode but 0 makes the plot inactive whatever has the focus. Without an owner the
// mode is 0, so focus alone decides.
bool ZPlotArea::IsPlotActive()
{
    if (GetOwnerPointerInteractionMode() != 0)
        return false;
    return hasFocus() || AnyDependentAxisHasFocus();
}

// Focus on the data area counts as focus on the plot, so the owner gets the same call as from
// focusInEvent.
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

// Moves either the independent axis or all dependent axes and tells whether at least one moved.
// Axes with locked translation are passed over and keep their pending change as it was.
bool ZPlotArea::TranslateAxesByPixels(double pixels, bool, bool independent)
{
    // The pending change records the state after the move, so the step a
    // drag pushes ends where the drag ended.
    if (independent) {
        if (!m_independentAxis || m_independentAxis->GetTranslationLocked())
            return false;
        const bool moved = m_independentAxis->TranslateByPixels(pixels, true);
        m_independentAxis->UpdatePendingAfterState();
        return moved;
    }
    bool moved = false;
    QList<ZLinearAxis*> axes;
    GetDependentAxes(axes);
    for (ZLinearAxis* axis : axes) {
        if (axis->GetTranslationLocked())
            continue;
        // The loop goes on after the first axis that moved: each unlocked one must be moved and
        // have its after state recorded.
        if (axis->TranslateByPixels(pixels, true))
            moved = true;
        axis->UpdatePendingAfterState();
    }
    return moved;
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

// Only the horizontal axis holds the independent token, so a token given to a vertical axis is not
// passed to the render sets.
void ZPlotArea::OnAxisTokenAssigned(ZLinearAxis* axis, const ZDataToken& token)
{
    if (axis && axis->IsHorizontal())
        SetIndependentToken(token);
}

void ZPlotArea::OnAxisUnitTypeChanged(ZLinearAxis*, int unitType)
{
    SetIndependentUnitType(unitType);
}

void ZPlotArea::DivisionsChanged(ZLinearAxis*)
{
    m_dataArea.RecomputeGridlines();
}

// Keeps the dependent axes in step: the others follow the one that changed, which is itself left
// out. The gridlines are recomputed once, after all axes have followed.
void ZPlotArea::RangeChanged(ZLinearAxis* axis)
{
    QList<ZLinearAxis*> axes;
    GetDependentAxes(axes);
    for (ZLinearAxis* other : axes) {
        if (other != axis)
            other->SyncWithAxis(ZLinearAxis::RangeChangedType, axis);
    }
    m_dataArea.RecomputeGridlines();
}

void ZPlotArea::Translated(ZLinearAxis* axis)
{
    QList<ZLinearAxis*> axes;
    GetDependentAxes(axes);
    for (ZLinearAxis* other : axes) {
        // Unlike RangeChanged, this respects the translation lock, so a locked axis stays where it
        // is while the others move along.
        if (other != axis && !other->GetTranslationLocked())
            other->SyncWithAxis(ZLinearAxis::TranslatedType, axis);
    }
    m_dataArea.RecomputeGridlines();
}

// The plot area must not outlive its knowledge of an axis: a stale pointer in a list would be used
// by the next layout.
void ZPlotArea::AxisDestroyed(ZLinearAxis* axis)
{
    // An axis deleted behind the plot area's back (a render set replacing
    // its axis) must not stay listed.
    if (!m_destroying)
        ForgetAxis(axis);
}

void ZPlotArea::FocusChanged(ZLinearAxis*, bool)
{
    update();
}

void ZPlotArea::HoverChanged(ZLinearAxis*, bool)
{
    // Hovering changes the picture only in a mode other than 0, so the repaint is spared
    // otherwise.
    if (GetOwnerPointerInteractionMode() != 0)
        update();
}

// Like RangeChanged, but the others also take over the scale of the given axis.
void ZPlotArea::FollowAxis(ZLinearAxis* axis)
{
    QList<ZLinearAxis*> axes;
    GetDependentAxes(axes);
    for (ZLinearAxis* other : axes) {
        if (other != axis)
            other->SyncWithAxisCopyingScale(ZLinearAxis::RangeChangedType, axis);
    }
    m_dataArea.RecomputeGridlines();
}

// A new axis height changes the room left for the data area, so the plot lays itself out again or
// tells the owner. Height and width have separate owner calls, which lets an owner treat them
// differently.
void ZPlotArea::OnHorizontalObjectSizeChanged(QGraphicsItem*, double)
{
    if (GetSelfLayout())
        UpdateDataAreaGeometry();
    else if (m_owner)
        m_owner->OnHorizontalAxisSizeChanged(this);
}

void ZPlotArea::OnVerticalObjectSizeChanged(QGraphicsItem*, double)
{
    if (GetSelfLayout())
        UpdateDataAreaGeometry();
    else if (m_owner)
        m_owner->OnVerticalAxisSizeChanged(this);
}
