/*
 * Draws a profile's target curve and a live measurement against time, both listed as tokens in the
 * first render set of one plot area. ShowProfile drives the path: it turns the profile's ids into
 * tokens through the repository, lists the target, hands the live token to SetLiveToken and sets
 * the axes last. m_targetToken and m_liveToken remember what was listed, so a later call can keep
 * a drawn curve instead of making it anew. Run fits go into m_runFits before curves are taken off
 * and come back once the live curve stands. The plot area has to exist before the axis pointers
 * are fetched from it.
 */
#include "Graph/KNLineGraph.h"

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Display/KNShownRun.h"
#include "Game/KNProfile.h"
#include "Graph/KNLinearAxis.h"
#include "Graph/KNPlotArea.h"
#include "Graph/KNRenderSet.h"
#include "Graph/KNTwoDimensionDataRender.h"
#include "Plot/UndoLinearAxisChange.h"
#include "Plot/ZDataSelectorGraphicsItem.h"
#include "Plot/ZUndoStack.h"
#include "Render/Contracts/IRendererDataBundle.h"
#include "Render/RenderSets/ZRenderSetRoster.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include <QPainter>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr int kRunDataGroup = 1;
constexpr double kMaximumMajorDivisions = 10.0;
// Stands until a profile with finite limits picks its own step through DependentStepForSpan.
constexpr double kDependentStartStep = 0.1;
constexpr double kIndependentStep = 1.0;
// A profile whose dependent limits meet (or an edited document that swaps
// them) still gets an axis of this span around their middle.
constexpr double kMinimumSpan = 0.1;
constexpr double kEmptyPlotMinimum = -1.0;
constexpr double kEmptyPlotMaximum = 10.0;

// Passes the null run id to get the source's own token. The target and the time column belong to
// the profile, not to a run, so they are looked up this way.
ZDataToken SourceTokenOf(const QUuid& euid)
{
    return KNLineGraph::RunTokenOf(euid, Namespaces::ZNumberedObjectID::Null());
}

// Puts the limits in order and keeps them at least the minimum span apart;
// false when either is not a finite number.
bool OrderedRange(double first, double second, double& lo, double& hi)
{
    // Tested before the ordering because comparisons with NaN are false, so std::min and std::max
    // could pass a NaN on to the axis. On false, lo and hi are left untouched.
    if (!std::isfinite(first) || !std::isfinite(second))
        return false;
    lo = std::min(first, second);
    hi = std::max(first, second);
    // Limits 5 and 5 give a span of 0 and become 4.95 to 5.05. Swapped limits 3 and 1 are only put
    // in order, as 1 to 3.
    if (hi - lo < kMinimumSpan) {
        // Each limit is halved before adding, as the plain sum of two very large limits could
        // overflow to infinity.
        const double middle = lo / 2.0 + hi / 2.0;
        lo = middle - kMinimumSpan / 2.0;
        hi = middle + kMinimumSpan / 2.0;
    }
    return true;
}

// A missing axis or a limit that is not finite leaves the axis as it was. Widening comes before
// SetUnitRange, which applies lo and hi as they stand by then.
void SetWidenedRange(KNLinearAxis* axis, double first, double second)
{
    double lo = 0.0;
    double hi = 0.0;
    if (!axis || !OrderedRange(first, second, lo, hi))
        return;
    axis->WidenRangeByPixels(lo, hi);
    axis->SetUnitRange(lo, hi);
}

} // namespace

// Failure is reported by the token itself: without a repository, with a null id or with an unknown
// source the default token comes back, and callers test its EUID.
ZDataToken KNLineGraph::RunTokenOf(const QUuid& euid, const Namespaces::ZNumberedObjectID& runId)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    ZData::IDataSource* source = repository && !euid.isNull() ? repository->FindDataSource(euid) : nullptr;
    if (!source)
        return ZDataToken::DefaultToken();
    const ZDataToken own = source->GetDataToken();
    // Only run numbers above 0 name a run. Run 3 is looked up as data group 1, group number 3, in
    // the source's own unit type; a token with a null EUID means no data for that run, and the
    // source's own token is used instead.
    if (runId.GetNumber() > 0) {
        ZData::ZRunSelector run;
        run.dataGroup = kRunDataGroup;
        run.groupNumber = runId.GetNumber();
        const ZDataToken inRun = repository->MakeRunToken(euid, run, own.GetUnitType());
        if (!inRun.GetEUID().isNull())
            return inRun;
    }
    return own;
}

KNLineGraph::KNLineGraph()
{
    // Virtual calls made while the constructor runs resolve to this class's overrides, so a
    // subclass cannot change the setup done here.
    Initialize();
    setAcceptDrops(false);
}

KNLineGraph::~KNLineGraph()
{
    // Done in this destructor because the graph is the plot area's owner: calls back to the owner
    // still reach the overrides here, which they no longer would once the base destructors run.
    ReleasePlotArea();
}

ZPlotArea* KNLineGraph::CreatePlotArea(QGraphicsWidget* parent, IPlotAreaOwner* owner,
                                       ZData::IDataBundle* bundle, bool withAxes)
{
    auto* plotArea = new KNPlotArea(parent, owner, bundle, withAxes);
    plotArea->SetBehaviorWhenNewDataSetAdded(1);
    return plotArea;
}

void KNLineGraph::Initialize()
{
    // Comes first since the steps below work on the plot area and the axes fetched from it.
    // Without a plot area both axis pointers stay null, and the methods that need them return
    // early.
    InstallPlotArea();
    KNPlotArea* plotArea = GetGamePlotArea();
    if (!plotArea)
        return;
    ApplyAutoScalingMode(m_measurementKind);
    m_dependentAxis = plotArea->GetFirstDependentAxis();
    m_independentAxis = plotArea->GetGameIndependentAxis();
    plotArea->SetMaximumNumberOfMajorDivisions(IPlotAreaBehaviorControl::DependentAxis,
                                               kMaximumMajorDivisions);
    plotArea->SetMaximumNumberOfMajorDivisions(IPlotAreaBehaviorControl::IndependentAxis,
                                               kMaximumMajorDivisions);
    plotArea->SetNumberOfMinorDivisions(IPlotAreaBehaviorControl::DependentAxis, 0.0);
    plotArea->SetNumberOfMinorDivisions(IPlotAreaBehaviorControl::IndependentAxis, 0.0);
    // A placeholder range until ApplyProfileScales sets the profile's.
    if (m_dependentAxis)
        m_dependentAxis->SetUnitRange(0.0, 1.0);
    // The axes' labels name what the game shows and offer no picks.
    for (KNLinearAxis* axis : {m_dependentAxis.data(), m_independentAxis.data()}) {
        if (ZDataSelectorGraphicsItem* label = axis ? axis->GetMeasurementLabel() : nullptr) {
            label->SetUnitSelectionEnabled(true);
            label->SetMeasurementSelectionEnabled(false);
            label->SetCustomTextDisplayFlag(true);
        }
    }
    plotArea->SetAxisStep(kDependentStartStep, IPlotAreaBehaviorControl::DependentAxis);
    plotArea->SetAxisStep(kIndependentStep, IPlotAreaBehaviorControl::IndependentAxis);
    if (m_dependentAxis && m_independentAxis) {
        m_dependentAxis->SetManualScaleControl(true);
        m_independentAxis->SetManualScaleControl(true);
    }
}

// The kind is accepted but makes no difference: the same behaviour is set for changed data points
// and for added data sets.
void KNLineGraph::ApplyAutoScalingMode(int measurementKind)
{
    Q_UNUSED(measurementKind);
    KNPlotArea* plotArea = GetGamePlotArea();
    if (!plotArea)
        return;
    plotArea->SetAutoScalingBehaviorWhenDataPointChanges(0);
    plotArea->ApplyAutoScalingBehaviorWhenDataPointChanges(0);
    plotArea->SetAutoScalingBehaviorWhenNewDataSetAdded(0);
}

KNPlotArea* KNLineGraph::GetGamePlotArea() const
{
    // The cast is unchecked and relies on CreatePlotArea making a KNPlotArea. A null plot area
    // stays null.
    return static_cast<KNPlotArea*>(GetPlotArea());
}

// The pointer is a QPointer, which turns null by itself when the axis is deleted, so callers must
// test the result.
KNLinearAxis* KNLineGraph::GetFirstDependentAxis() const
{
    return m_dependentAxis.data();
}

KNLinearAxis* KNLineGraph::GetIndependentAxis() const
{
    return m_independentAxis.data();
}

void KNLineGraph::ShowProfile(const KNProfile& profile, const Namespaces::ZNumberedObjectID& runId)
{
    KNPlotArea* plotArea = GetGamePlotArea();
    if (!plotArea || !m_independentAxis)
        return;
    // Compared before m_timeSourceId is overwritten on the next line; the other way round it would
    // hold for every profile and a target could keep a curve drawn against the former time.
    const bool sameTime = m_timeSourceId == profile.TimeId;
    m_timeSourceId = profile.TimeId;
    const ZDataToken profileTime = SourceTokenOf(profile.TimeId);
    m_independentAxis->SetMeasurement(profileTime);

    const ZDataToken live = RunTokenOf(profile.DependentAxisId, runId);
    const ZDataToken target = SourceTokenOf(profile.UedId);
    ZDataRepository* repository = ZDataRepository::Instance();
    const ZDataToken repositoryTime =
        repository ? repository->GetMasterTimeToken() : ZDataToken::DefaultToken();
    // IsOwnerBusy reports this flag to the plot while tokens are exchanged. An early return added
    // between here and the reset would leave the graph busy for good.
    m_busy = true;
    // The time axis names the repository's time, which the plot shows.
    m_independentAxis->SetLabelToken(repositoryTime);
    if (target.GetEUID().isNull()) {
        m_profileShown = false;
        plotArea->SetProfileShown(false);
        plotArea->SetIndependentMeasurement(repositoryTime);
        // Forgetting the target makes IsTargetDrawn fail for the next profile that has one, so it
        // is listed again after the live measurement has taken its place.
        m_targetToken = ZDataToken::DefaultToken();
        ShowDependentToken(live);
    } else {
        m_profileShown = true;
        plotArea->SetProfileShown(true);
        plotArea->SetIndependentMeasurement(repositoryTime);
        plotArea->SetProfileTimeToken(profileTime);
        // A target already drawn against the same time keeps its curve:
        // listing it anew would leave the plot empty until the new curve
        // has drawn its first chunk.
        if (!sameTime || !IsTargetDrawn(target)) {
            // The null token goes first because that branch also resets m_liveToken. SetLiveToken
            // then finds no former live curve to keep or remove.
            ShowDependentToken(ZDataToken::DefaultToken());
            ShowDependentToken(target);
        }
        // Stored after IsTargetDrawn has compared the new target with the former one.
        m_targetToken = target;
        SetLiveToken(live);
    }
    // Runs for both branches and after the tokens are listed, so the profile's ranges are set
    // last.
    ApplyProfileScales(profile);
    m_busy = false;
}

void KNLineGraph::ShowDependentToken(const ZDataToken& token)
{
    KNPlotArea* plotArea = GetGamePlotArea();
    if (!plotArea || !m_dependentAxis)
        return;
    plotArea->SetTranslationLocked(IPlotAreaBehaviorControl::BothAxes, true);
    plotArea->SetScalingLocked(IPlotAreaBehaviorControl::BothAxes, true);
    KNRenderSet* set = plotArea->GetFirstRenderSet();
    if (!set)
        return;
    // The fits are read from the active renderers, so they must be kept before ClearDataTokens
    // empties the set. Putting them back is left to SetLiveToken.
    KeepRunFits(*set);
    if (token.GetEUID().isNull()) {
        set->ClearDataTokens();
        m_liveToken = ZDataToken::DefaultToken();
        return;
    }
    set->ClearDataTokens();
    set->AddDataToken(token, true, false, ZAvailableDataSetList(), false);
    m_dependentAxis->SetLabelToken(token);
}

// The list is searched by source alone but the renderer by the full token, so a target that is
// listed without a curve counts as not drawn and is listed anew.
bool KNLineGraph::IsTargetDrawn(const ZDataToken& target) const
{
    KNPlotArea* plotArea = GetGamePlotArea();
    KNRenderSet* set = plotArea ? plotArea->GetFirstRenderSet() : nullptr;
    return set && SameToken(target, m_targetToken) && set->ContainsToken(target.SourceOnly()) &&
           set->Roster().FindRendererForToken(target);
}

// Only source and data set count: tokens that differ just in unit type are the same here.
bool KNLineGraph::SameToken(const ZDataToken& first, const ZDataToken& second)
{
    return first.GetEUID() == second.GetEUID() && first.GetDataSetID() == second.GetDataSetID();
}

// Changes nothing until every check has passed, so on false the caller can still take the old
// curve off and add a new one. It compares against m_liveToken, which the caller must not have
// updated yet.
bool KNLineGraph::KeepDrawnLiveRun(KNRenderSet& set, const ZDataToken& token)
{
    if (token.GetEUID().isNull() || token.GetEUID() != m_liveToken.GetEUID() ||
        !set.ContainsToken(token.SourceOnly()))
        return false;
    // The measurement shown as before needs nothing new: its watch follows
    // the newest run.
    if (token.GetDataSetID().isNull())
        return SameToken(token, m_liveToken);
    // A run drawn already (the one drawn while it was recorded): its curve
    // stays, the measurement's other runs go. A curve that shows nothing
    // (its sensor was lost and came back) is made anew.
    ZTwoDimensionDataRender* kept = set.Roster().FindRendererForToken(token);
    const IRendererDataBundle* bundle = kept ? kept->GetDataBundle() : nullptr;
    if (!kept || !kept->isVisible() || !bundle || !bundle->AreAllInputsValid() ||
        bundle->GetPointCount() == 0)
        return false;
    // Tokens are collected first and removed in a second loop, so the walk never meets a renderer
    // already taken off. With runs 2, 3 and 4 drawn and the token naming run 4, the curves of 2
    // and 3 go; a curve without a data set is left alone.
    QList<ZDataToken> others;
    for (const ZTwoDimensionDataRender* renderer : set.GetActiveRenderers()) {
        const ZDataToken drawn = renderer->GetToken();
        if (renderer != kept && drawn.GetEUID() == token.GetEUID() && !drawn.GetDataSetID().isNull())
            others << drawn;
    }
    KeepRunFits(set);
    for (const ZDataToken& other : others)
        set.Roster().RemoveRenderersForToken(other);
    set.SetRendererVisibility(token, true, false);
    return true;
}

// Either keeps the drawn curve or swaps the old token for the new one. A null token is refused by
// KeepDrawnLiveRun, so it takes the second way and just removes the live curve, leaving the
// target.
void KNLineGraph::SetLiveToken(const ZDataToken& token)
{
    KNPlotArea* plotArea = GetGamePlotArea();
    KNRenderSet* set = plotArea ? plotArea->GetFirstRenderSet() : nullptr;
    if (set && KeepDrawnLiveRun(*set, token)) {
        m_liveToken = token;
        WithholdRunsOfOthers(*set);
        RestoreRunFits(*set);
        return;
    }
    // Needs the old m_liveToken, so it runs before the assignment below, and the fits are kept
    // before their renderers go.
    if (set && !m_liveToken.GetEUID().isNull()) {
        KeepRunFits(*set);
        set->Roster().RemoveRenderersForToken(m_liveToken);
        set->RemoveDataToken(m_liveToken);
    }
    m_liveToken = token;
    if (set && !token.GetEUID().isNull())
        set->AddDataToken(token, true, false, ZAvailableDataSetList(), false);
    // WithholdRunsOfOthers reads the new m_liveToken, and RestoreRunFits skips curves that are
    // withholding. Hence the order: assign, withhold, restore.
    if (set) {
        WithholdRunsOfOthers(*set);
        RestoreRunFits(*set);
    }
}

void KNLineGraph::KeepRunFits(KNRenderSet& set)
{
    m_runFits.Keep(set.GetActiveRenderers());
}

void KNLineGraph::RestoreRunFits(KNRenderSet& set)
{
    const KNPlotArea* plotArea = GetGamePlotArea();
    if (!plotArea)
        return;
    // A copy of the menu's choices by fit type, so adding fits below cannot disturb the loop over
    // it.
    const QMap<int, bool> fitted = plotArea->GetCurveFitSelections().checked;
    for (ZTwoDimensionDataRender* renderer : set.GetActiveRenderers()) {
        auto* curve = dynamic_cast<KNTwoDimensionDataRender*>(renderer);
        if (!curve || !curve->IsSensorData() || !curve->showRenderer || curve->IsWithholding())
            continue;
        // Kept fits return before the check for missing ones; otherwise a run would get a new fit
        // where it had one to take back. With type 1 ticked and type 2 not, a run without fits
        // gets one of type 1 only.
        m_runFits.Restore(*curve, fitted);
        // The graph fits every run it shows while its menu says so: a run
        // that had no fit of a type gets one.
        for (auto type = fitted.cbegin(); type != fitted.cend(); ++type) {
            if (type.value() && !KNRunCurveFits::HasFit(*curve, type.key()))
                set.AddCurveFit(ZRenderSet::RendererList{curve}, type.key(), true);
        }
    }
}

void KNLineGraph::WithholdRunsOfOthers(KNRenderSet& set)
{
    // A live token of the measurement alone follows its newest run, so that
    // the run about to be recorded is drawn as it comes; the run it reads now
    // is another player's or another profile's and is not drawn. A run
    // being recorded is the one to draw. The meters follow the same rule.
    for (ZTwoDimensionDataRender* renderer : set.GetActiveRenderers()) {
        auto* curve = dynamic_cast<KNTwoDimensionDataRender*>(renderer);
        // Curves of other sources, the target's among them, are passed over, and with a null live
        // token nothing is changed.
        if (!curve || m_liveToken.GetEUID().isNull() || curve->GetToken().GetEUID() != m_liveToken.GetEUID())
            continue;
        const IRendererDataBundle* bundle = curve->GetDataBundle();
        // Worked out anew for each live curve on every call, from the run it shows and whether
        // data is arriving. A curve without a bundle counts as not receiving.
        curve->SetWithheldDataSet(KNShownRun::WithheldDataSet(m_liveToken, curve->GetShownDataSet(),
                                                              bundle && bundle->IsReceivingData()));
    }
}

// The first two bounds are inclusive, the last is not: 0.2 gives 0.05 and 0.4 gives 0.1, both four
// steps, while 1.9 gives 0.2 and exactly 2.0 gives 0.4, five steps.
double KNLineGraph::DependentStepForSpan(double span)
{
    if (span <= 0.2)
        return 0.05;
    if (span <= 0.4)
        return 0.1;
    if (span < 2.0)
        return 0.2;
    return 0.4;
}

void KNLineGraph::ApplyProfileScales(const KNProfile& profile)
{
    KNPlotArea* plotArea = GetGamePlotArea();
    if (!plotArea || !m_dependentAxis)
        return;
    double lo = 0.0;
    double hi = 0.0;
    // The step comes from the profile's own span, before the pixel widening. Limits 0 and 0.4 give
    // 0.1, where the widened span would exceed 0.4 and give 0.2. Limits that are not finite keep
    // the former step.
    if (OrderedRange(profile.scaleYMin, profile.scaleYMax, lo, hi))
        plotArea->SetAxisStep(DependentStepForSpan(hi - lo), IPlotAreaBehaviorControl::DependentAxis);
    SetWidenedRange(m_dependentAxis, profile.scaleYMin, profile.scaleYMax);
    SetWidenedRange(m_independentAxis, profile.scaleXMin, profile.scaleXMax);
}

void KNLineGraph::AutoScale()
{
    KNPlotArea* plotArea = GetGamePlotArea();
    if (!plotArea || !m_independentAxis)
        return;
    // Whether any render set holds data: the plot's own answer, before the
    // game's plot reports its axes as the range.
    double dataMinimum[2] = {DBL_MAX, DBL_MAX};
    double dataMaximum[2] = {-DBL_MAX, -DBL_MAX};
    const bool hasData = plotArea->ZPlotArea::GetDataRange(dataMinimum, dataMaximum);
    // A second pair with fresh start values, so that nothing from the first query mixes into the
    // range used. Entry 0 is the independent direction, the only one read below.
    double minimum[2] = {DBL_MAX, DBL_MAX};
    double maximum[2] = {-DBL_MAX, -DBL_MAX};
    plotArea->GetDataRange(minimum, maximum);

    ZUndoStack* undo = ZUndoStack::Instance();
    undo->BeginMacro(QStringLiteral("AutoScale"));
    const double lo = hasData ? minimum[0] : kEmptyPlotMinimum;
    const double hi = hasData ? maximum[0] : kEmptyPlotMaximum;
    // Made before the range changes, so that it can hold the state to go back to;
    // CaptureAfterState follows the change. When that returns false nothing is pushed and the
    // object is deleted here.
    auto* change = new UndoLinearAxisChange(m_independentAxis, false, false);
    m_independentAxis->SetUnitRange(lo, hi);
    if (change->CaptureAfterState())
        undo->Push(change);
    else
        delete change;
    undo->EndMacro();
    plotArea->update();
}

// False tells the caller that the plot area is not this graph's and nothing was scaled.
bool KNLineGraph::RequestAutoScale(ZPlotArea* plotArea)
{
    if (plotArea != GetPlotArea())
        return false;
    AutoScale();
    return true;
}

void KNLineGraph::OnHoverHighlightChanged(ZPlotArea* plotArea, bool shown)
{
    if (shown)
        RepaintPlotArea(plotArea);
}

void KNLineGraph::RepaintPlotArea(ZPlotArea* plotArea)
{
    if (plotArea && plotArea == GetPlotArea())
        plotArea->update(plotArea->rect());
}

// The corner is mapped from the plot area's coordinates to the graph's. Without a plot area it is
// (0, 0), which looks like a real corner to the caller.
QPointF KNLineGraph::GetDataAreaTopLeft() const
{
    const ZPlotArea* plotArea = GetPlotArea();
    if (!plotArea)
        return QPointF();
    return mapFromItem(plotArea, plotArea->GetDataArea()->geometry().topLeft());
}

void KNLineGraph::GetDataAreaMargins(double& left, double& right)
{
    left = GetLeftMargin();
    right = GetRightMargin();
}

void KNLineGraph::OnLayoutChanged(ZPlotArea* plotArea)
{
    Q_UNUSED(plotArea);
    Relayout();
}

void KNLineGraph::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    Q_UNUSED(option);
    Q_UNUSED(widget);
    painter->setBrush(Qt::white);
    painter->setPen(Qt::white);
    painter->drawRect(rect());
    // mapFromItem returns a polygon, so its bounding rectangle is drawn. Pen and brush are still
    // the white ones set above.
    if (const ZPlotArea* plotArea = GetPlotArea())
        painter->drawRect(mapFromItem(plotArea, plotArea->GetDataArea()->geometry()).boundingRect());
    // Set after both rectangles, so it limits only what is drawn later with the same painter.
    painter->setClipRect(rect());
}

void KNLineGraph::SlotProfileChanged(const KNProfile& profile)
{
    Q_UNUSED(profile);
}

// Qt sends this event once the new size is in place, so the layout works from the current rect().
void KNLineGraph::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    RelayoutOnResize();
}

void KNLineGraph::showEvent(QShowEvent* event)
{
    QGraphicsWidget::showEvent(event);
    RelayoutOnShow();
}
