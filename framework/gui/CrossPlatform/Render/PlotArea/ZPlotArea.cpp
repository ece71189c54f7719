#include "Render/PlotArea/ZPlotArea.h"

#include "Render/PlotArea/ZPlotAreaBehavior.h"
#include "Render/PlotArea/ZPlotAreaDataRange.h"
#include "Render/PlotArea/ZPlotAreaPersistence.h"
#include "Render/PlotArea/ZPlotAreaPointer.h"
#include "Render/PlotArea/ZPlotAreaUndoableControls.h"

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Values/ZDataToken.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Plot/IAxisDataBundle.h"
#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoStack.h"
#include "Render/Contracts/IPlotAreaOwner.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "Render/RenderSets/ZRenderSetAggregator.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "Render/UndoCommands/UndoLinearAxisCreation.h"
#include "Render/UndoCommands/UndoLinearAxisDelete.h"
#include "Render/UndoCommands/UndoRenderSetCreation.h"
#include "Render/UndoCommands/UndoRenderSetDeletion.h"
#include "Render/UndoCommands/ZRedoUndoIndependentMeasurementChange.h"
#include "Render/UndoCommands/ZRedoUndoPlotAreaAdapterChange.h"
#include "Render/UndoCommands/ZRedoUndoPlotAreaUnitOfMeasureChange.h"

#include <QGraphicsSceneMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

int s_plotAreaCounter = 0;

// An axis thickness as the layout adds it: a whole number of pixels, with a
// thickness that is not a number or negative counted as 0 and one beyond any
// screen capped, so the sums stay in range.
unsigned WholeThickness(double thickness)
{
    constexpr double kLargest = 1.0e6;
    if (!(thickness > 0.0))
        return 0;
    return unsigned(std::min(thickness, kLargest));
}

} // namespace

ZPlotArea::ZPlotArea(QGraphicsItem* parent, IPlotAreaOwner* owner)
    : QGraphicsWidget(parent), m_owner(owner), m_dataArea(this),
      m_independentMeasurementName(QStringLiteral("Uninitialized Independent Source")),
      m_behavior(std::make_unique<ZPlotAreaBehavior>(*this)),
      m_dataRange(std::make_unique<ZPlotAreaDataRange>(*this)),
      m_persistence(std::make_unique<ZPlotAreaPersistence>(*this)),
      m_pointer(std::make_unique<ZPlotAreaPointer>(*this)),
      m_undoableControls(std::make_unique<ZPlotAreaUndoableControls>(*this))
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

ZPlotArea::~ZPlotArea()
{
    m_destroying = true;
    if (m_owner)
        m_owner->OnPlotAreaDestroying(this);
    // Render sets go before the axes they draw against.
    while (!m_renderSets.isEmpty()) {
        ZRenderSet* set = m_renderSets.takeFirst();
        set->SetPlotArea(nullptr);
        delete set;
    }
    m_dataArea.SetIndependentAxis(nullptr);
    m_dataArea.SetGridAxis(nullptr);
    if (ZLinearAxis* axis = m_independentAxis) {
        m_independentAxis = nullptr;
        axis->SetOwner(nullptr);
        delete axis;
    }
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

ZRenderSet* ZPlotArea::CreateRenderSet()
{
    auto* set = new ZRenderSet(this, m_aggregator.get());
    set->SetFont(GetFont());
    return set;
}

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

int ZPlotArea::SumOfAxisThicknesses(const QList<ZLinearAxis*>& axes) const
{
    unsigned sum = 0;
    for (ZLinearAxis* axis : axes)
        sum = WholeThickness(double(sum) + double(WholeThickness(axis->GetThickness())));
    return int(sum);
}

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

QRectF ZPlotArea::ComputeDataAreaRect()
{
    const QRectF widget = rect();
    QRectF r = widget.adjusted(kTopBottomInset, kTopBottomInset, -kTopBottomInset, -kTopBottomInset);
    const double height = r.height() > 0.0 ? std::floor(r.height()) : 0.0;
    const double top = r.top();
    QRectF d;
    d.setLeft(r.left() + GetLeftAxesWidth());
    d.setRight(r.right() - GetRightAxesWidth());
    d.setTop(top);
    d.setBottom(top + height);
    if (m_independentAxis && GetShowIndependentAxis())
        d.setBottom(widget.bottom() -
                    (m_independentAxis->GetThickness() + kAxisToDataAreaGap + kAxisToEdgeGap));
    return d;
}

void ZPlotArea::UpdateDataAreaGeometry()
{
    QRectF d = ComputeDataAreaRect();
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

void ZPlotArea::LayoutAxes(const QRectF& d)
{
    QRectF slot = d;
    slot.setRight(d.left() - kAxisToDataAreaGap);
    for (ZLinearAxis* axis : m_leftAxes) {
        slot.setLeft(slot.right() - axis->GetThickness());
        axis->setGeometry(slot);
        axis->ChooseDivisionsForLabels();
        const double nextRight = slot.left() - kAxisToAxisGap;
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
    for (ZRenderSet* set : m_renderSets)
        set->UpdateGeometryFromDataArea();
}

void ZPlotArea::RelayoutOrNotify()
{
    if (GetSelfLayout())
        UpdateDataAreaGeometry();
    else if (m_owner)
        m_owner->OnLayoutChanged(this);
}

void ZPlotArea::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    if (GetSelfLayout())
        UpdateDataAreaGeometry();
}

// --- Axes -----------------------------------------------------------------------

void ZPlotArea::AddDependentAxis(ZLinearAxis* axis, const ZAxisUsage& usage)
{
    if (!axis)
        return;
    axis->setParentItem(this);
    axis->show();
    axis->AddCustomer(this);
    if (ZLinearAxis* master = GetMasterDependentAxis()) {
        axis->SetAutomaticScalingMechanism(master->GetAutomaticScalingMechanism());
        axis->SetSnapToZero(false);
        SetDependentAxesSnapToZero(false);
    }
    auto insert = [&](QList<ZLinearAxis*>& list) {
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
        m_owner->OnDependentAxisAdded(this, usage);
        if (self)
            m_owner->OnLayoutChanged(this);
        if (!self)
            return;
    }
    if (guard)
        guard->NotifyCustomers(ZLinearAxis::AddedToPlotType, true);
}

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
    if (axis == m_masterDependentAxis)
        ResynchronizeDependentAxes();
    if (axis == m_primaryDependentAxis)
        m_primaryDependentAxis = nullptr;
    axis->hide();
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
    if (m_leftAxes.size() + m_rightAxes.size() == 1 && GetMasterDependentAxis())
        GetMasterDependentAxis()->SetSnapToZero(true);
    return guard.data();
}

void ZPlotArea::AddDependentAxisOnEmptierSide()
{
    ZLinearAxis* axis = CreateLinearAxis(0);
    if (!axis)
        return;
    const ZAxisUsage usage = GetAxisUsageForSide(2);
    ZUndoStack* stack = ZUndoStack::Instance();
    stack->BeginMacro(GetUIText(CreateDependentAxisWithData));
    stack->Push(new UndoLinearAxisCreation(this, axis, usage));
    if (ZRenderSet* set = CreateRenderSet()) {
        axis->SetOwner(set);
        set->SetDependentAxis(axis);
        stack->Push(new UndoRenderSetCreation(this, ZDataToken::DefaultToken(), set));
    }
    stack->EndMacro();
    if (ZLinearAxis* master = GetMasterDependentAxis(); master && master != axis)
        axis->SyncWithAxis(ZLinearAxis::RangeChangedType, master);
    axis->ReportSizeToContainer();
    axis->update();
    axis->SetFont(GetFont());
    UpdateDataAreaGeometry();
}

bool ZPlotArea::DeleteDependentAxis(ZLinearAxis* axis)
{
    if (m_leftAxes.size() + m_rightAxes.size() < 2)
        return false;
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

ZLinearAxis* ZPlotArea::GetDependentAxis(int role, int index) const
{
    const QList<ZLinearAxis*>& list = role == ZAxisUsage::RightDependent ? m_rightAxes : m_leftAxes;
    return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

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
    ZLinearAxis* axis = m_independentAxis;
    m_dataArea.SetIndependentAxis(nullptr);
    m_independentAxis = nullptr;
    delete axis;
    RelayoutOrNotify();
}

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
    if (!axis || !axis->IsHorizontal())
        return;
    QString newName;
    if (ZDataRepository* repository = ZDataRepository::Instance()) {
        if (ZData::IDataSource* source = repository->FindDataSource(newToken.GetEUID()))
            newName = source->GetMeasurementName();
    }
    ZUndoStack* stack = ZUndoStack::Instance();
    stack->BeginMacro(GetUIText(ChangeIndependentAxis).arg(m_independentMeasurementName, newName));
    for (ZRenderSet* set : m_renderSets)
        set->UserRequestIndependentMeasurementChange(newToken, replaced);
    stack->Push(new ZRedoUndoIndependentMeasurementChange(this, newToken, replaced));
    stack->EndMacro();
}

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

void ZPlotArea::GetDependentAxes(QList<ZLinearAxis*>& axes) const
{
    axes.append(m_leftAxes);
    axes.append(m_rightAxes);
}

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
    if (!set || m_renderSets.contains(set))
        return;
    set->SetPlotArea(this);
    m_renderSets.append(set);
}

bool ZPlotArea::RemoveRenderSet(ZRenderSet* set)
{
    if (!set || !m_renderSets.contains(set))
        return false;
    set->SetRenderSetAggregator(nullptr);
    m_renderSets.removeAll(set);
    return true;
}

ZRenderSet* ZPlotArea::RemoveRenderSetOfAxis(const ZAxisUsage& usage)
{
    const int role = usage.GetRole() == ZAxisUsage::RightDependent ? ZAxisUsage::RightDependent
                                                                   : ZAxisUsage::LeftDependent;
    ZLinearAxis* axis = GetDependentAxis(role, usage.GetIndex());
    if (!axis)
        return nullptr;
    ZRenderSet* set = FindRenderSetOfAxis(axis);
    return RemoveRenderSet(set) ? set : nullptr;
}

ZRenderSet* ZPlotArea::FindRenderSetOfAxis(ZLinearAxis* axis) const
{
    const int index = FindRenderSetIndexOfAxis(axis);
    return index >= 0 ? m_renderSets.at(index) : nullptr;
}

int ZPlotArea::FindRenderSetIndexOfAxis(ZLinearAxis* axis) const
{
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

bool ZPlotArea::IsPlotActive()
{
    if (GetOwnerPointerInteractionMode() != 0)
        return false;
    return hasFocus() || AnyDependentAxisHasFocus();
}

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
        if (other != axis && !other->GetTranslationLocked())
            other->SyncWithAxis(ZLinearAxis::TranslatedType, axis);
    }
    m_dataArea.RecomputeGridlines();
}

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
    if (GetOwnerPointerInteractionMode() != 0)
        update();
}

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

bool ZPlotArea::AxesForSetter(int choice, QList<ZLinearAxis*>& axes) const
{
    return m_behavior->AxesForSetter(choice, axes);
}

ZLinearAxis* ZPlotArea::AxisForGetter(int choice) const
{
    return m_behavior->AxisForGetter(choice);
}

void ZPlotArea::ApplyAutoScalingBehaviorWhenDataPointChanges(int code)
{
    m_behavior->ApplyAutoScalingBehaviorWhenDataPointChanges(code);
}

void ZPlotArea::SetAxisAutoScalingBehaviorWhenDataPointChanges(int choice, int mechanism)
{
    m_behavior->SetAxisAutoScalingBehaviorWhenDataPointChanges(choice, mechanism);
}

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

void ZPlotArea::IncludeZero(double* minimum, double* maximum)
{
    ZPlotAreaDataRange::IncludeZero(minimum, maximum);
}

ZPlotArea::OriginPosition ZPlotArea::CombineOriginPositions(const QList<OriginPosition>& positions)
{
    return ZPlotAreaDataRange::CombineOriginPositions(positions);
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

void ZPlotArea::OnDataRangesFound(ZRenderSetAggregator*, const QList<ZPhysicalQuantity>&,
                                  const QList<ZPhysicalQuantity>&, bool, int requesterCode)
{
    m_pointer->OnDataRangesFound(requesterCode);
}

void ZPlotArea::RequestDataRangesFromRenderSets(int requesterCode)
{
    m_pointer->RequestDataRangesFromRenderSets(requesterCode);
}

void ZPlotArea::ApplyColorChoiceStrategyToRenderers()
{
    m_pointer->ApplyColorChoiceStrategyToRenderers();
}

void ZPlotArea::OnDataAreaMousePressed(QGraphicsSceneMouseEvent* event)
{
    m_pointer->OnDataAreaMousePressed(event);
}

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

void ZPlotArea::ScaleIndependentAxis(bool rescaleDependentAxes, bool scaleIndependentAxis)
{
    m_undoableControls->ScaleIndependentAxis(rescaleDependentAxes, scaleIndependentAxis);
}

void ZPlotArea::RescaleDependentAxes()
{
    m_undoableControls->RescaleDependentAxes();
}

void ZPlotArea::ArrangeLockedOrigins()
{
    m_undoableControls->ArrangeLockedOrigins();
}

void ZPlotArea::ArrangeDivisionCounts(int direction)
{
    m_undoableControls->ArrangeDivisionCounts(direction);
}

int ZPlotArea::SearchDivisionCount(int limit, int direction, const std::function<bool(int)>& roundFits)
{
    return ZPlotAreaUndoableControls::SearchDivisionCount(limit, direction, roundFits);
}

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
