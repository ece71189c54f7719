/*
 * Draws one bundle's points as a curve on the plot and keeps it in step with its axes, bundle and
 * owner. The work is divided among helper objects that are given this renderer, for data events,
 * queries, drawing, layers, statistics lines, uncertainty and the hover marker, and many methods
 * here only pass the call on. Input 1, the dependent one, gives the curve its token and colour;
 * input 0 supplies the independent values. Axis, error option and activity changes lead to
 * StartIncrementalDrawing. The bundle, axes, owner, aggregator and plot area are not owned, so
 * construction, bundle deletion and destruction each attach or detach them in a fixed order.
 */
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include "Render/TwoDimension/ZRendererInputFollower.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderBundleEvents.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderData.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderDrawing.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderHoverMarker.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderLayers.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderPalette.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderQueries.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderStatistics.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderUncertainty.h"

#include "Analysis/ZDataStatsEventArgs.h"
#include "DataBundles/ZDataBundleDeletedEventArgs.h"
#include "DataBundles/ZErrorOptionsChangedEventArgs.h"
#include "DataBundles/ZInputUnitChangedEventArgs.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "Foundation/Process/ZExperimentUIDManager.h"
#include "Plot/ZLinearAxis.h"
#include "Render/Contracts/IRendererDataBundle.h"
#include "Render/Contracts/ITwoDimensionDataRendererOwner.h"
#include "Render/CurveFits/ZCurveFitDisplayItem.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/SingleValue/ZSingleValueDataRenderer.h"
#include "Render/SingleValue/ZSingleValueRenderer.h"
#include "Render/TwoDimension/ZPixelBlock.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderAggregator.h"

#include <QPainter>
#include <cmath>

namespace {

// The process-wide count of renderers made; never reset.
int g_rendererCounter = 0;

} // namespace

// Builds a renderer without a plot area, so it keeps the given parent and takes over no renderer
// defaults. A plot area can still be set later.
ZTwoDimensionDataRender::ZTwoDimensionDataRender(QGraphicsItem* parent, IRendererDataBundle* bundle,
                                                 ITwoDimensionDataRendererOwner* owner,
                                                 ZLinearAxis* independentAxis, ZLinearAxis* dependentAxis,
                                                 ZTwoDimensionDataRenderAggregator* aggregator)
    : ZTwoDimensionDataRender(parent, bundle, owner, independentAxis, dependentAxis, aggregator, nullptr)
{
}

// The helpers receive a renderer that is still being built, so their constructors cannot rely on
// anything the body below sets up. Both followers are made with watchesBundle false: this renderer
// hears the bundle's events already and tells them when to rebind or let go.
ZTwoDimensionDataRender::ZTwoDimensionDataRender(QGraphicsItem* parent, IRendererDataBundle* bundle,
                                                 ITwoDimensionDataRendererOwner* owner,
                                                 ZLinearAxis* independentAxis, ZLinearAxis* dependentAxis,
                                                 ZTwoDimensionDataRenderAggregator* aggregator,
                                                 ZPlotArea* plotArea, bool applyDefaultRanges)
    : QGraphicsWidget(parent), m_bundle(bundle), m_owner(owner), m_independentAxis(independentAxis),
      m_dependentAxis(dependentAxis), m_aggregator(aggregator),
      m_uncertainty(std::make_unique<ZTwoDimensionDataRenderUncertainty>(*this)),
      m_statisticsLines(std::make_unique<ZTwoDimensionDataRenderStatistics>(*this)),
      m_data(std::make_unique<ZTwoDimensionDataRenderData>(*this)),
      m_queries(std::make_unique<ZTwoDimensionDataRenderQueries>(*this)),
      m_drawing(std::make_unique<ZTwoDimensionDataRenderDrawing>(*this)),
      m_layers(std::make_unique<ZTwoDimensionDataRenderLayers>(*this)),
      m_bundleEvents(std::make_unique<ZTwoDimensionDataRenderBundleEvents>(*this)),
      m_hoverMarker(std::make_unique<ZTwoDimensionDataRenderHoverMarker>(*this)),
      m_dependentRunLook(std::make_unique<ZRendererInputFollower>(m_bundle, 1, false)),
      m_independentRunLook(std::make_unique<ZRendererInputFollower>(m_bundle, 0, false))
{
    setFocusPolicy(Qt::NoFocus);
    // The item takes no hover events of its own; the marker is placed from outside through
    // SetHoverMarker.
    setAcceptHoverEvents(false);
    // Taken before the palette is asked, since the serial picks both the colour and the line
    // style. The count runs across all plots, so the third renderer made in the process has serial
    // 2, wherever it is shown.
    m_rendererSerial = g_rendererCounter++;
    // A data set's own colour and symbol win over the palette's colour; the
    // palette's line style applies in both cases.
    ZDataSymbol symbol;
    if (m_bundle && m_bundle->GetInputDataSymbol(1, symbol)) {
        baseColor = QColor::fromRgba(symbol.GetColor());
        SetDataSymbol(symbol);
    } else {
        baseColor = QColor(QString::fromLatin1(ZTwoDimensionDataRenderPalette::ColorName(m_rendererSerial)));
        baseColor.setAlpha(255);
    }
    lineStyle = ZTwoDimensionDataRenderPalette::LineStyle(m_rendererSerial);
    // Comes before the single-value line is made, because that line is given the plot area, the
    // base colour and the dependent axis as they are at that moment.
    if (plotArea)
        SetPlotArea(plotArea);
    // As a customer the renderer is told of range changes, geometry changes, shifts and the end of
    // the axis, through the methods further down.
    if (m_dependentAxis)
        m_dependentAxis->AddCustomer(this);
    if (m_independentAxis)
        m_independentAxis->AddCustomer(this);
    SubscribeToBundleEvents();
    // Does nothing unless the dependent source holds a single value.
    if (m_bundle)
        CreateSingleValueRenderer(m_bundle->GetInputDataSource(1));
    // The uncertainty options start as the sources propose.
    ResetErrorOptions(true);
    if (m_bundle && applyDefaultRanges) {
        constexpr int kSensorMeasurement = 1000;
        // Each input is judged on its own token: only one with source type 1000 asks its axis to
        // include a starting range, -7 to 7 for the dependent axis and 0 to 17 for the independent
        // one.
        if (m_dependentAxis && m_bundle->GetResolvedInputToken(1).GetSourceType() == kSensorMeasurement)
            m_dependentAxis->AutoScaleToIncludeRange(-7.0, 7.0);
        if (m_independentAxis && m_bundle->GetResolvedInputToken(0).GetSourceType() == kSensorMeasurement)
            m_independentAxis->AutoScaleToIncludeRange(0.0, 17.0);
    }
    // The owner is called before the plot area's defaults are copied and before the unique id is
    // made, so its RendererCreated cannot rely on either.
    if (m_owner)
        m_owner->RendererCreated(this);
    if (m_plotArea) {
        const ZDataRenderBasicProperties& defaults = m_plotArea->GetRendererDefaults();
        CopyRendererDefaults(defaults);
        showAreaUnderCurve = defaults.showAreaUnderCurve;
    }
    // Not the virtual: a derived renderer is not built yet.
    FollowVisibility();
    m_uniqueId = ZExperimentUIDManager::Instance().CreateUID();
}

// Takes the renderer apart from the outside in: drawing stops, the owner and aggregator let go,
// then whatever needs the bundle is removed while the bundle pointer is still set, and the axes
// come last.
ZTwoDimensionDataRender::~ZTwoDimensionDataRender()
{
    // Comes first so that no drawing step runs on a renderer that is partly taken down.
    StopIncrementalDrawing();
    m_image.reset();
    if (ITwoDimensionDataRendererOwner* owner = m_owner) {
        // Cleared before the call, so nothing that follows can notify the owner again. The token
        // passed along can still be worked out, because the bundle and the single-value line are
        // in place.
        m_owner = nullptr;
        owner->ReleaseRenderer(this, GetDataToken());
    }
    showRenderer = false;
    // Run with the renderer marked hidden, this parks it in the aggregator and hides the line and
    // the fits; the removal below then takes it out of the aggregator altogether.
    FollowVisibility();
    if (m_aggregator)
        m_aggregator->RemoveRenderer(this);
    // With this null, a later visibility update cannot add the renderer back.
    m_aggregator = nullptr;
    // The items still follow the bundle: they go while it is there.
    m_curveFits.DeleteAll();
    // The handlers are removed before the bundle pointer is cleared, so the helper can still reach
    // the bundle.
    UnsubscribeFromBundleEvents();
    m_bundle = nullptr;
    // The line is given the renderer's parent widget as its parent, not the renderer itself, so it
    // does not go with the renderer's child items and is deleted by hand.
    delete singleValueRenderer;
    singleValueRenderer = nullptr;
    DeleteStatistics(true, true);
    if (m_dependentAxis)
        m_dependentAxis->RemoveCustomer(this);
    // One axis may serve both directions; the removal above has then already covered it.
    if (m_independentAxis && m_independentAxis != m_dependentAxis)
        m_independentAxis->RemoveCustomer(this);
}

// Connects the bundle events and sets both symbol handlers before following starts, so a symbol
// change cannot arrive without a handler. The constructor runs this after choosing the first look,
// since following reports only later changes.
void ZTwoDimensionDataRender::SubscribeToBundleEvents()
{
    m_bundleEvents->Subscribe();
    // A run given a new symbol is drawn in it: the dependent run's colour and
    // marks, the statistics lines of both inputs in their runs' colours.
    m_dependentRunLook->SetSymbolHandler([this](const ZDataSymbol& symbol) {
        SetBaseColor(QColor::fromRgba(symbol.GetColor()));
        SetDataSymbol(symbol);
        ApplyStatisticsColours();
        update();
    });
    // The independent run's symbol itself is ignored: it affects the statistics lines of that
    // input, while the curve keeps the dependent run's look.
    m_independentRunLook->SetSymbolHandler([this](const ZDataSymbol&) {
        ApplyStatisticsColours();
        update();
    });
    m_dependentRunLook->SetFollowing(true);
    m_independentRunLook->SetFollowing(true);
}

// Called after the inputs were handled as moved. A follower whose data set and source are
// unchanged returns early, so calling both costs little even if one input moved.
void ZTwoDimensionDataRender::FollowRunLooks()
{
    // The inputs read other runs (or sources) now: their symbols are followed.
    m_dependentRunLook->Rebind();
    m_independentRunLook->Rebind();
}

void ZTwoDimensionDataRender::UnsubscribeFromBundleEvents()
{
    m_bundleEvents->Unsubscribe();
    m_dependentRunLook->SetFollowing(false);
    m_independentRunLook->SetFollowing(false);
}

ZDataToken ZTwoDimensionDataRender::GetToken() const
{
    return m_bundle ? m_bundle->GetResolvedInputToken(1) : ZDataToken::DefaultToken();
}

// Answers with the token of what is really on the plot: the single-value line's token while that
// line is shown, otherwise the dependent input's. The line is used without a null test, so the
// drawing helper must report it as shown only when it exists.
ZDataToken ZTwoDimensionDataRender::GetDataToken() const
{
    if (m_drawing->IsSingleValueLineShown())
        return singleValueRenderer->GetDataToken();
    return GetToken();
}

// Compares against the token now shown first and asks the single-value line afterwards, so a
// renderer can match by either. Without a repository only the line can match.
bool ZTwoDimensionDataRender::MatchesToken(const ZDataToken& token) const
{
    // 16 and 32 are separate bits, so the sum 48 asks for both comparisons in one call.
    constexpr int kSameMeasurementAndDataSet = 16 + 32;
    ZDataRepository* repository = ZDataRepository::Instance();
    if (repository && repository->CompareTokens(GetDataToken(), token, kSameMeasurementAndDataSet))
        return true;
    return singleValueRenderer && singleValueRenderer->MatchesToken(token);
}

// ---- the single-value line -------------------------------------------------------

void ZTwoDimensionDataRender::CreateSingleValueRenderer(ZData::IDataSource* source)
{
    // A null source or one of another kind ends here and leaves an existing line untouched.
    auto* single = dynamic_cast<ZData::ISingleValueDataSource*>(source);
    if (!single || !m_dependentAxis)
        return;
    // The old line goes only once it is certain that a new one will be made.
    delete singleValueRenderer;
    singleValueRenderer = nullptr;
    SingleValueDataRendererSetup setup;
    setup.line.parent = parentWidget();
    setup.line.ownerRenderer = this;
    setup.line.axis = m_dependentAxis;
    setup.line.plotArea = m_plotArea;
    setup.line.name = GetInputDescription(1);
    setup.line.value = ZDataValue(0.0);
    setup.line.kind = 0;
    setup.line.color = baseColor;
    setup.line.opacity = statisticsOpacity;
    setup.line.labelFont = GetFont();
    setup.source = single;
    singleValueRenderer = new ZSingleValueDataRenderer(setup);
    // A line made while the renderer is hidden must start hidden, since FollowVisibility acts only
    // when it is called.
    singleValueRenderer->setVisible(showRenderer);
    // While the line stands for the run there is no curve to draw step by step.
    if (m_drawing->IsSingleValueLineShown())
        StopIncrementalDrawing();
}

// Clears the pointer without deleting, for a line that goes by itself; otherwise the destructor
// would delete it a second time. The comparison ignores a call about a line that has already been
// replaced.
void ZTwoDimensionDataRender::ForgetSingleValueRenderer(ZSingleValueDataRenderer* line)
{
    if (singleValueRenderer == line)
        singleValueRenderer = nullptr;
}

void ZTwoDimensionDataRender::RefreshSingleValueRenderer()
{
    if (singleValueRenderer) {
        singleValueRenderer->UpdateLabelText();
        singleValueRenderer->UpdateGeometry();
    }
}

// Changes only the single-value line; the bundle's own unit is not set here.
void ZTwoDimensionDataRender::SetDependentUnitType(int unitType)
{
    if (singleValueRenderer)
        singleValueRenderer->SetUnit(unitType);
}

// The descriptor goes to the bundle for the curve's data and to the line separately, because the
// line was set up with its own source.
void ZTwoDimensionDataRender::ApplyDependentAdapter(const ZDataAdapterDescriptor& descriptor)
{
    if (m_bundle)
        m_bundle->ApplyAdapterDescriptor(1, descriptor);
    if (singleValueRenderer)
        singleValueRenderer->ApplyAdapter(descriptor);
}

void ZTwoDimensionDataRender::SetIndependentAxis(ZLinearAxis* axis)
{
    // Returning here keeps the renderer from being added twice as a customer of the same axis.
    if (axis == m_independentAxis)
        return;
    // If the old axis also serves as the dependent one, the registration must stay, or its notices
    // would stop for that direction too.
    if (m_independentAxis && m_independentAxis != m_dependentAxis)
        m_independentAxis->RemoveCustomer(this);
    m_independentAxis = axis;
    if (m_independentAxis)
        m_independentAxis->AddCustomer(this);
}

// Hands the new plot area on to the statistics lines and the single-value line as well, so all of
// them move together. With null the data area is forgotten, but the item keeps its current parent
// and geometry.
void ZTwoDimensionDataRender::SetPlotArea(ZPlotArea* plotArea)
{
    m_plotArea = plotArea;
    m_dataArea = plotArea ? plotArea->GetDataArea() : nullptr;
    if (m_dataArea) {
        // The parent is changed before the geometry is set, because Qt takes an item's geometry in
        // its parent's coordinates.
        setParentItem(m_dataArea);
        UpdateGeometryFromDataArea();
    }
    m_statisticsLines->SetPlotArea(plotArea);
    if (singleValueRenderer)
        singleValueRenderer->SetPlotArea(plotArea);
}

void ZTwoDimensionDataRender::UpdateGeometryFromDataArea()
{
    if (!m_dataArea)
        return;
    setGeometry(m_dataArea->rect());
    // Called directly because Qt sends a resize event only when the size changes, and the overlay
    // items are to be laid out in the other case too.
    LayoutOverlayItems();
}

// Brings the aggregator, this item, the single-value line and the fits in line with showRenderer,
// without telling the owner. It can be repeated, and the constructor and destructor use it as
// well.
void ZTwoDimensionDataRender::FollowVisibility()
{
    // A hidden renderer is parked rather than removed; RemoveRenderer is left to the destructor.
    if (m_aggregator) {
        if (showRenderer)
            m_aggregator->AddRenderer(this);
        else
            m_aggregator->ParkRenderer(this);
    }
    setVisible(showRenderer);
    if (singleValueRenderer)
        singleValueRenderer->setVisible(showRenderer);
    // The fits lie on the data area beside the curve: a hidden run's fit is
    // hidden with it.
    for (ZCurveFitDisplayItem* item : m_curveFits.Items())
        item->SetRendererVisible(showRenderer);
}

// The full reaction to a change of showRenderer: the items follow first, then the owner is told.
// Drawing restarts only when the renderer is shown.
void ZTwoDimensionDataRender::ApplyRendererVisibility()
{
    FollowVisibility();
    UpdateStatisticsVisibility();
    if (m_owner)
        m_owner->RendererVisibilityChanged(this, GetDataToken(), showRenderer);
    if (showRenderer)
        StartIncrementalDrawing();
}

void ZTwoDimensionDataRender::ApplyActive()
{
    UpdateStatisticsVisibility();
    // The line and the fits count as active only while the renderer is visible, but the owner is
    // told the plain setting. With active true and showRenderer false they get false and the owner
    // gets true.
    const bool shownActive = active && showRenderer;
    if (singleValueRenderer) {
        singleValueRenderer->active = shownActive;
        singleValueRenderer->ApplyActive();
    }
    m_curveFits.SetRendererActive(shownActive);
    if (m_owner)
        m_owner->RendererActiveChanged(this, active);
    StartIncrementalDrawing();
    update();
}

void ZTwoDimensionDataRender::ApplyRendererLock()
{
    if (m_owner)
        m_owner->RendererLockChanged(this, GetDataToken(), lockRenderer);
}

// The switch is kept by the bundle, not by this renderer, so without a bundle it has no effect and
// reads back as false. The drawing restarts because the bars are part of the picture.
void ZTwoDimensionDataRender::SetShowDependentUncertainty(bool show)
{
    if (m_bundle)
        m_bundle->SetShowUncertainty(1, show);
    StartIncrementalDrawing();
}

bool ZTwoDimensionDataRender::GetShowDependentUncertainty() const
{
    return m_bundle && m_bundle->GetShowUncertainty(1);
}

void ZTwoDimensionDataRender::SetShowIndependentUncertainty(bool show)
{
    if (m_bundle)
        m_bundle->SetShowUncertainty(0, show);
    StartIncrementalDrawing();
}

bool ZTwoDimensionDataRender::GetShowIndependentUncertainty() const
{
    return m_bundle && m_bundle->GetShowUncertainty(0);
}

// False means that there is nothing to add, and both points are left as the caller passed them.
bool ZTwoDimensionDataRender::GetAdditionalExtents(QPointF&, QPointF&) const
{
    return false;
}

bool ZTwoDimensionDataRender::GetUncertaintyExtents(QPointF& minimum, QPointF& maximum) const
{
    // The data range widened by the shown uncertainty bars.
    return GetDataRangeWithUncertainty(minimum, maximum);
}

void ZTwoDimensionDataRender::SetHoverMarker(int state, const QPointF& itemPosition, const QPointF& dataPoint)
{
    m_hoverMarker->Set(state, itemPosition, dataPoint);
}

QRectF ZTwoDimensionDataRender::boundingRect() const
{
    // Qt repaints an item only within these bounds, so the marker helper works them out from the
    // item's rectangle.
    return m_hoverMarker->BoundingRect(rect());
}

void ZTwoDimensionDataRender::DrawNearestPointHighlight(QPainter* painter)
{
    // The painter is passed on as a reference and must not be null.
    m_hoverMarker->Draw(*painter);
}

void ZTwoDimensionDataRender::RangeChanged(ZLinearAxis*)
{
    OnAxisRangeNotice();
}

void ZTwoDimensionDataRender::GeometryChanged(ZLinearAxis*)
{
    OnAxisRangeNotice();
}

void ZTwoDimensionDataRender::Translated(ZLinearAxis*)
{
    OnAxisRangeNotice();
}

// The common reaction to the three axis notices above. The marker was placed at a position in item
// pixels that belongs to the old range, so it is cleared before the curve is drawn again.
void ZTwoDimensionDataRender::OnAxisRangeNotice()
{
    m_hoverMarker->Clear();
    StartIncrementalDrawing();
}

// The two pointers are tested separately because one axis may serve both directions. The renderer
// does not unregister, as the axis is going anyway.
void ZTwoDimensionDataRender::AxisDestroyed(ZLinearAxis* axis)
{
    if (axis == m_independentAxis)
        m_independentAxis = nullptr;
    if (axis == m_dependentAxis)
        m_dependentAxis = nullptr;
}

// Detaches from a bundle that is being deleted, and the order matters: the fits and the followers
// leave their sources first, then the event handlers come off, and the pointer is cleared last.
// The followers keep their own bundle pointer, but they are stopped, so a later Rebind returns
// before using it.
void ZTwoDimensionDataRender::LetGoOfBundle()
{
    m_curveFits.ReleaseSources();
    m_dependentRunLook->Release();
    m_independentRunLook->Release();
    UnsubscribeFromBundleEvents();
    m_bundle = nullptr;
}

void ZTwoDimensionDataRender::OnBundleDeleted(ZData::IDataBundle&, ZData::ZDataBundleDeletedEventArgs&)
{
    LetGoOfBundle();
    // Stopped before the window is reset, so no drawing step works on indexes that are being
    // cleared.
    StopIncrementalDrawing();
    windowStartIndex = NoIndex;
    windowEndIndex = NoIndex;
    // The prepared geometry came from the deleted bundle's points; it is dropped before the
    // repaint is requested.
    m_geometry.Reset();
    update();
}

void ZTwoDimensionDataRender::OnErrorOptionsChanged(ZData::IDataBundle&,
                                                    ZData::ZErrorOptionsChangedEventArgs&)
{
    StartIncrementalDrawing();
}

void ZTwoDimensionDataRender::OnBundleDataChangedEvent(ZData::IDataBundle& bundle,
                                                       ZData::ZBundleDataChangedEventArgs& args)
{
    OnBundleDataChanged(bundle, args);
}

// ---- curve fits ----------------------------------------------------------------------

ZCurveFitDisplayItem* ZTwoDimensionDataRender::AddCurveFit(int fitType, bool, bool loading)
{
    // The unnamed argument has no effect here; only the fit type and the loading flag are passed
    // on.
    return m_curveFits.Add(fitType, loading);
}

void ZTwoDimensionDataRender::RemoveCurveFit(int fitType)
{
    m_curveFits.Remove(fitType);
}

void ZTwoDimensionDataRender::AdoptCurveFit(ZCurveFitDisplayItem* item)
{
    m_curveFits.Adopt(item);
}

void ZTwoDimensionDataRender::OnInputUnitChanged(ZData::IDataBundle&, ZData::ZInputUnitChangedEventArgs& args)
{
    // Each fit shows its data in the unit the renderer's input now has.
    m_curveFits.FollowInputUnit(args.GetInputIndex(), args.GetNewUnit());
}

void ZTwoDimensionDataRender::SetCurveFitOwner(ICurveFitDisplayItemOwner* owner)
{
    m_curveFits.SetOwner(owner);
}

// Applies the stored showCurveFits. SetCurveFitsVisible does not change that setting, so a direct
// call to it lasts only until this method runs again.
void ZTwoDimensionDataRender::ApplyCurveFitsVisibility()
{
    SetCurveFitsVisible(showCurveFits);
}

void ZTwoDimensionDataRender::SetCurveFitsVisible(bool visible)
{
    m_curveFits.SetVisible(visible);
}

void ZTwoDimensionDataRender::SetDependentAccuracyType(int type)
{
    m_uncertainty->SetDependentAccuracyType(type);
}

int ZTwoDimensionDataRender::GetDependentAccuracyType() const
{
    return m_uncertainty->GetDependentAccuracyType();
}

void ZTwoDimensionDataRender::SetIndependentAccuracyType(int type)
{
    m_uncertainty->SetIndependentAccuracyType(type);
}

int ZTwoDimensionDataRender::GetIndependentAccuracyType() const
{
    return m_uncertainty->GetIndependentAccuracyType();
}

double ZTwoDimensionDataRender::ErrorAmount(int input, int which) const
{
    return m_uncertainty->ErrorAmount(input, which);
}

void ZTwoDimensionDataRender::SetErrorAmount(int input, int which, double value)
{
    m_uncertainty->SetErrorAmount(input, which, value);
}

void ZTwoDimensionDataRender::ReapplyErrorAmount(int input, int which)
{
    m_uncertainty->ReapplyErrorAmount(input, which);
}

void ZTwoDimensionDataRender::ReapplyErrorMode(int input)
{
    m_uncertainty->ReapplyErrorMode(input);
}

ZDataTokenProperty ZTwoDimensionDataRender::ErrorColumn(int input, int which) const
{
    return m_uncertainty->ErrorColumn(input, which);
}

void ZTwoDimensionDataRender::SetErrorColumn(int input, int which, const ZDataToken& token)
{
    m_uncertainty->SetErrorColumn(input, which, token);
}

void ZTwoDimensionDataRender::ReapplyErrorColumn(int input, int which)
{
    m_uncertainty->ReapplyErrorColumn(input, which);
}

// The constructor passes true, so a new renderer starts with the error options its sources
// propose.
void ZTwoDimensionDataRender::ResetErrorOptions(bool toSourceProposal)
{
    m_uncertainty->ResetErrorOptions(toSourceProposal);
}

// The two flags choose the inputs separately. The destructor asks for both after the bundle
// pointer is cleared, so the removal must work without a bundle.
void ZTwoDimensionDataRender::DeleteStatistics(bool independent, bool dependent)
{
    m_statisticsLines->DeleteStatistics(independent, dependent);
}

void ZTwoDimensionDataRender::CreateOrUpdateStatistics(bool independent, bool dependent)
{
    m_statisticsLines->CreateOrUpdateStatistics(independent, dependent);
}

void ZTwoDimensionDataRender::ApplyNumberFormatsToStatistics(bool independent, bool dependent)
{
    m_statisticsLines->ApplyNumberFormatsToStatistics(independent, dependent);
}

void ZTwoDimensionDataRender::UpdateStatistics()
{
    m_statisticsLines->UpdateStatistics();
}

void ZTwoDimensionDataRender::UpdateStatisticsVisibility()
{
    m_statisticsLines->UpdateStatisticsVisibility();
}

void ZTwoDimensionDataRender::UpdateStatisticItems()
{
    m_statisticsLines->UpdateStatisticItems();
}

// Both symbol handlers end here: a new symbol on either run recolours the lines, even when the
// curve's own colour stays the same.
void ZTwoDimensionDataRender::ApplyStatisticsColours()
{
    m_statisticsLines->ApplyStatisticsColours();
}

void ZTwoDimensionDataRender::ApplyFontToStatistics()
{
    m_statisticsLines->ApplyFontToStatistics();
}

void ZTwoDimensionDataRender::ApplyStandardDeviationGradientVisibility()
{
    m_statisticsLines->ApplyStandardDeviationGradientVisibility();
}

void ZTwoDimensionDataRender::ApplyStatisticsOpacity()
{
    m_statisticsLines->ApplyStatisticsOpacity();
}

void ZTwoDimensionDataRender::OnStatisticsReady(ZData::IDataBundle&, ZData::ZDataStatsEventArgs& args)
{
    m_statisticsLines->OnStatisticsReady(args);
}

// The subscribed event reaches this method through OnBundleDataChangedEvent, and the data helper
// then decides what the change means for the curve.
void ZTwoDimensionDataRender::OnBundleDataChanged(ZData::IDataBundle&,
                                                  ZData::ZBundleDataChangedEventArgs& args)
{
    m_data->OnBundleDataChanged(args);
}

bool ZTwoDimensionDataRender::ComputeNewDataRange(QPointF& minimum, QPointF& maximum, bool& hasIndependent,
                                                  bool& hasDependent, uint32_t first, uint32_t last) const
{
    return m_data->ComputeNewDataRange(minimum, maximum, hasIndependent, hasDependent, first, last);
}

bool ZTwoDimensionDataRender::GetPixelMargins(double& left, double& right, double& bottom, double& top) const
{
    return m_data->GetPixelMargins(left, right, bottom, top);
}

bool ZTwoDimensionDataRender::WidenRangeByPixelMargins(QPointF& minimum, QPointF& maximum) const
{
    return m_data->WidenRangeByPixelMargins(minimum, maximum);
}

// The followers are not rebound here. They test whether their event is still registered before
// touching a remembered source, so one that has gone does them no harm.
void ZTwoDimensionDataRender::OnSourceDeleted(ZData::IDataBundle&,
                                              ZData::ZInputDataSourceDeletedEventArgs& args)
{
    m_data->OnSourceDeleted(args);
}

void ZTwoDimensionDataRender::OnSourceUndeleted(ZData::IDataBundle&,
                                                ZData::ZInputDataSourceChangedEventArgs& args)
{
    m_data->OnSourceUndeleted(args);
    // The followers do not watch the bundle themselves, so without this call they would stay on
    // what the input read before. The same holds for the other handlers that end this way.
    FollowRunLooks();
}

void ZTwoDimensionDataRender::OnInputSourceChanged(ZData::IDataBundle&,
                                                   ZData::ZInputDataSourceChangedEventArgs& args)
{
    m_data->OnInputSourceChanged(args);
    FollowRunLooks();
}

void ZTwoDimensionDataRender::OnInputDataSetChanged(ZData::IDataBundle&,
                                                    ZData::ZInputDataSetChangedEventArgs&)
{
    m_data->OnInputDataSetChanged();
    // The arguments do not matter here, since each follower asks the bundle what its input reads
    // now.
    FollowRunLooks();
}

void ZTwoDimensionDataRender::OnNumberFormatterChanged(ZData::IDataBundle&,
                                                       ZData::ZInputNumberFormatterChangedEventArgs& args)
{
    m_data->OnNumberFormatterChanged(args);
}

void ZTwoDimensionDataRender::OnDataSetDeletedEvent(ZData::IDataBundle& bundle,
                                                    ZData::ZInputDataSetDeletedEventArgs& args)
{
    m_data->OnDataSetDeletedEvent(bundle, args);
}

void ZTwoDimensionDataRender::OnDataSetRestoredEvent(ZData::IDataBundle& bundle,
                                                     ZData::ZInputDataSetChangedEventArgs& args)
{
    m_data->OnDataSetRestoredEvent(bundle, args);
    // A restored data set can be a different object from the one followed before, so the symbol
    // handlers are moved once the helper has finished.
    FollowRunLooks();
}

void ZTwoDimensionDataRender::OnInputDataSetDeleted(ZData::IDataBundle&,
                                                    ZData::ZInputDataSetDeletedEventArgs& args)
{
    m_data->OnInputDataSetDeleted(args);
}

void ZTwoDimensionDataRender::OnInputDataSetUndeleted(ZData::IDataBundle&,
                                                      ZData::ZInputDataSetChangedEventArgs& args)
{
    m_data->OnInputDataSetUndeleted(args);
}

void ZTwoDimensionDataRender::OnSelectionChanged(ZData::IDataBundle&, bool armsStatistics)
{
    m_data->OnSelectionChanged(armsStatistics);
}

void ZTwoDimensionDataRender::OnSelectionArming(ZData::IDataBundle& bundle, ZData::ZSelectionEventArgs&)
{
    m_data->OnSelectionArming(bundle);
}

void ZTwoDimensionDataRender::OnSelectionUpdated(ZData::IDataBundle& bundle,
                                                 ZData::ZSelectionUpdatedEventArgs&)
{
    m_data->OnSelectionUpdated(bundle);
}

void ZTwoDimensionDataRender::OnSelectionQuiet(ZData::IDataBundle& bundle, ZData::ZSelectionEventArgs&)
{
    m_data->OnSelectionQuiet(bundle);
}

void ZTwoDimensionDataRender::ApplyOffsetAdapter(int input, double offset)
{
    m_data->ApplyOffsetAdapter(input, offset);
}

void ZTwoDimensionDataRender::ApplySmoothingAdapter(int input, int pointCount)
{
    m_data->ApplySmoothingAdapter(input, pointCount);
}

void ZTwoDimensionDataRender::Save(QDomElement& element) const
{
    m_queries->Save(element);
}

void ZTwoDimensionDataRender::Load(const QDomElement& element)
{
    m_queries->Load(element);
}

int ZTwoDimensionDataRender::FindNearestDataPoint(int index, const QPointF& scenePosition,
                                                  double maximumSquaredDistance, QPointF& point) const
{
    return m_queries->FindNearestDataPoint(index, scenePosition, maximumSquaredDistance, point);
}

int ZTwoDimensionDataRender::FindNearestPointOnCurve(int index, const QPointF& scenePosition,
                                                     double maximumSquaredDistance, QPointF& point) const
{
    return m_queries->FindNearestPointOnCurve(index, scenePosition, maximumSquaredDistance, point);
}

void ZTwoDimensionDataRender::ErrorBounds(int input, double value, double& low, double& high) const
{
    m_queries->ErrorBounds(input, value, low, high);
}

bool ZTwoDimensionDataRender::GetDataRangeWithUncertainty(QPointF& minimum, QPointF& maximum) const
{
    return m_queries->GetDataRangeWithUncertainty(minimum, maximum);
}

QString ZTwoDimensionDataRender::GetInputDescription(int input) const
{
    return m_queries->GetInputDescription(input);
}

// Goes to the helper's class rather than to m_queries, so the name depends on the code alone and
// not on a renderer's state.
QString ZTwoDimensionDataRender::SourceTypeName(int code)
{
    return ZTwoDimensionDataRenderQueries::SourceTypeName(code);
}

QString ZTwoDimensionDataRender::DescribeToken(const ZDataToken& token)
{
    return ZTwoDimensionDataRenderQueries::DescribeToken(token);
}

bool ZTwoDimensionDataRender::MapDataPointToPixels(const ZDataValue& x, const ZDataValue& y,
                                                   QPointF& pixel) const
{
    return m_drawing->MapDataPointToPixels(x, y, pixel);
}

QColor ZTwoDimensionDataRender::GetDrawingColor() const
{
    return m_drawing->GetDrawingColor();
}

// Axis notices, changes of activity, uncertainty switches and error options come through here, so
// the drawing helper has one way in for a picture that is out of date.
void ZTwoDimensionDataRender::StartIncrementalDrawing()
{
    m_drawing->StartIncrementalDrawing();
}

void ZTwoDimensionDataRender::StopIncrementalDrawing()
{
    m_drawing->StopIncrementalDrawing();
}

void ZTwoDimensionDataRender::Redraw()
{
    m_drawing->Redraw();
}

void ZTwoDimensionDataRender::OnDataAppended(uint32_t lastIndex)
{
    m_drawing->OnDataAppended(lastIndex);
}

void ZTwoDimensionDataRender::SetDrawingPointCount(uint32_t count)
{
    m_drawing->SetDrawingPointCount(count);
}

const QImage* ZTwoDimensionDataRender::GetOffscreenImage() const
{
    return m_drawing->GetOffscreenImage();
}

void ZTwoDimensionDataRender::SetImageEnabled(bool on)
{
    m_drawing->SetImageEnabled(on);
}

// Reached from UpdateGeometryFromDataArea once the item has its new geometry, so the overlay is
// placed against the current size.
void ZTwoDimensionDataRender::LayoutOverlayItems()
{
    m_drawing->LayoutOverlayItems();
}

void ZTwoDimensionDataRender::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    m_drawing->resizeEvent(event);
}

// Qt delivers timer events to this object, and the drawing helper handles them as part of its own
// work.
void ZTwoDimensionDataRender::timerEvent(QTimerEvent* event)
{
    m_drawing->timerEvent(event);
}

// The style option and widget are not used; what is painted depends on the renderer's own state.
void ZTwoDimensionDataRender::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    m_drawing->paint(painter);
}

// The painter comes from the caller, so the layer code is independent of the device it draws on.
void ZTwoDimensionDataRender::DrawGeometry(QPainter* painter)
{
    m_layers->DrawGeometry(painter);
}

void ZTwoDimensionDataRender::DrawPointSet(QPainter* painter, const QVector<QPointF>& points,
                                           const QColor& color)
{
    m_layers->DrawPointSet(painter, points, color);
}

void ZTwoDimensionDataRender::DrawDataPoints(QPainter* painter, const QVector<QPointF>& points)
{
    m_layers->DrawDataPoints(painter, points);
}

void ZTwoDimensionDataRender::DrawHeadOfData(QPainter* painter)
{
    m_layers->DrawHeadOfData(painter);
}
