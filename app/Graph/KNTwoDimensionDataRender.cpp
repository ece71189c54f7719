/*
 * Draws a curve with the game's fixed look and steers the arrow that marks an out-of-range live
 * value. The constructor reads from the bundle's input whether the curve is a sensor measurement,
 * and that flag then selects colour and thickness. Appended data and each paint end in
 * UpdateIndicator, which reads the newest point and passes its position, value and mode to the
 * child indicator. A withheld data set suppresses both the curve and the arrow. The end of a
 * recording, reported by the experiment control, hides the arrow as well.
 */
#include "Graph/KNTwoDimensionDataRender.h"

#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Values/ZDataValue.h"
#include "Display/KNShownRun.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentControlEventArgs.h"
#include "Graph/KNRenderSet.h"
#include "Graph/KNSingleValueRenderer.h"
#include "Plot/ZLinearAxis.h"
#include "Render/Contracts/IRendererDataBundle.h"
#include "Render/PlotArea/ZPlotArea.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int kRecording = 2;
constexpr int kStopped = 0;
// The colour choice that keeps the base colour as it is.
constexpr int kKeepBaseColor = 0;

} // namespace

KNTwoDimensionDataRender::KNTwoDimensionDataRender(QGraphicsItem* parent, IRendererDataBundle* bundle,
                                                   ITwoDimensionDataRendererOwner* owner,
                                                   ZLinearAxis* independentAxis, ZLinearAxis* dependentAxis,
                                                   ZTwoDimensionDataRenderAggregator* aggregator,
                                                   KNRenderSet* renderSet, ZPlotArea* plotArea)
    : ZTwoDimensionDataRender(parent, bundle, owner, independentAxis, dependentAxis, aggregator),
      m_renderSet(renderSet), m_plotArea(plotArea)
{
    showDataSymbol = false;
    showDataPoints = false;
    // The game's axes stay where the profile puts them.
    keepDataInView = false;
    // Without a bundle the default token decides the source type. The flag must be set before
    // ApplyGameColors, which chooses by it.
    const ZDataToken token = bundle ? bundle->GetResolvedInputToken(1) : ZDataToken::DefaultToken();
    m_sensorData = token.GetSourceType() == kSensorSourceType;
    ApplyGameColors();
    if (ZExperimentControl* control = ZExperimentControl::GetCurrent()) {
        control->StateChanged.AddHandler(
            MakeDelegate(this, &KNTwoDimensionDataRender::OnExperimentStateChanged));
        // Kept so that the destructor can tell whether the control it subscribed to is still the
        // current one. It stays null when there was no control.
        m_experimentControl = control;
    }
    // A child item: it lies over the curve, follows its visibility and goes
    // with it.
    m_indicator = new KNSingleValueRenderer(this, dependentAxis, GetFont(), Qt::black, 0.0);
}

KNTwoDimensionDataRender::~KNTwoDimensionDataRender()
{
    // The stored pointer is not owned and may outlive its control, so it is only compared here and
    // used once it proves to be the current control. The delegate must name the same object and
    // method as the one added.
    if (m_experimentControl && m_experimentControl == ZExperimentControl::GetCurrent())
        m_experimentControl->StateChanged.RemoveHandler(
            MakeDelegate(this, &KNTwoDimensionDataRender::OnExperimentStateChanged));
    // A deleted graphics item takes itself off its parent's child list, so the base destructor
    // does not delete it a second time.
    delete m_indicator;
}

void KNTwoDimensionDataRender::ApplyGameColors()
{
    colorChoiceStrategy = kKeepBaseColor;
    lineThicknessSetting = m_sensorData ? kLiveThickness : kTargetThickness;
    SetBaseColor(m_sensorData ? QColor(Qt::red) : QColor(Qt::black));
    ApplyLineThickness();
}

void KNTwoDimensionDataRender::ApplyGameLook()
{
    const QColor color = m_sensorData ? QColor(Qt::red) : QColor(Qt::black);
    const int thickness = m_sensorData ? kLiveThickness : kTargetThickness;
    m_spare = false;
    // Point settings and line settings are checked separately, so a change in one group does not
    // reapply the other.
    if (dataPointSize != 0 || showDataPoints || showHeadOfDataWhenRecording) {
        dataPointSize = 0;
        showDataPoints = false;
        showHeadOfDataWhenRecording = false;
        ApplyDataPointSize();
        ApplyDataPointsVisibility();
        ApplyHeadOfDataWhenRecording();
    }
    if (baseColor != color || lineThicknessSetting != thickness || colorChoiceStrategy != kKeepBaseColor)
        ApplyGameColors();
}

void KNTwoDimensionDataRender::OnBundleDataChanged(ZData::IDataBundle& bundle,
                                                   ZData::ZBundleDataChangedEventArgs& args)
{
    // The look is restored before the base class handles the change. A bundle without points
    // leaves the current settings alone.
    if (IRendererDataBundle* data = GetDataBundle(); data && data->GetPointCount() != 0)
        ApplyGameLook();
    ZTwoDimensionDataRender::OnBundleDataChanged(bundle, args);
}

void KNTwoDimensionDataRender::OnDataAppended(uint32_t lastIndex)
{
    ZTwoDimensionDataRender::OnDataAppended(lastIndex);
    UpdateIndicator();
}

void KNTwoDimensionDataRender::ApplyRendererVisibility()
{
    // The pointer is null until the constructor's last statement. The arrow is hidden whether the
    // curve is being shown or hidden; the next UpdateIndicator brings it back if it still applies.
    if (m_indicator)
        m_indicator->SetIndicatorMode(KNSingleValueRenderer::NoIndicator);
    ZTwoDimensionDataRender::ApplyRendererVisibility();
}

void KNTwoDimensionDataRender::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                     QWidget* widget)
{
    if (IsWithholding()) {
        // The indicator is an item of its own and would go on showing over the empty area, so it
        // has to be told even though the curve draws nothing.
        UpdateIndicator();
        return;
    }
    ZTwoDimensionDataRender::paint(painter, option, widget);
    UpdateIndicator();
}

void KNTwoDimensionDataRender::SetWithheldDataSet(const QUuid& dataSetId)
{
    if (m_withheldDataSet == dataSetId)
        return;
    m_withheldDataSet = dataSetId;
    // The repaint also updates the arrow, because paint calls UpdateIndicator on either path.
    update();
}

QUuid KNTwoDimensionDataRender::GetShownDataSet() const
{
    const IRendererDataBundle* bundle = GetDataBundle();
    // Input 1 is the same input from which the constructor took the source type.
    return bundle ? bundle->GetResolvedInputToken(1).GetDataSetID() : QUuid();
}

bool KNTwoDimensionDataRender::IsWithholding() const
{
    // Worked out anew at each call, so a newer run ends the withholding without anyone resetting
    // the stored id.
    return !KNShownRun::Shows(m_withheldDataSet, GetShownDataSet());
}

void KNTwoDimensionDataRender::UpdateIndicator()
{
    if (!m_indicator)
        return;
    IRendererDataBundle* bundle = GetDataBundle();
    ZLinearAxis* dependent = GetDependentAxis();
    ZLinearAxis* independent = GetIndependentAxis();
    // Each of these cases must hide the arrow explicitly, since an earlier call may have left it
    // showing.
    if (!bundle || !dependent || !independent || !showRenderer || IsWithholding()) {
        m_indicator->SetIndicatorMode(KNSingleValueRenderer::NoIndicator);
        return;
    }
    const uint32_t count = bundle->GetPointCount();
    ZDataValue x;
    ZDataValue y;
    // The count is tested first because it is unsigned: 0 - 1 would wrap round to 4294967295 and
    // be used as an index.
    bool read = count != 0 && bundle->ReadPoint(count - 1, x, y);
    double value = 0.0;
    if (read) {
        value = y.ToDouble();
        const double time = x.ToDouble();
        // A time that is not finite has no place on the axis. Clearing the flag makes
        // ModeForLatestValue return NoIndicator, and the old x stays.
        read = std::isfinite(time);
        if (read) {
            QGraphicsItem* area = m_indicator->parentItem();
            const QPointF onAxis(independent->ValueToPosition(time), 0.0);
            // The axis gives a position in its own coordinates, while the indicator expects those
            // of its parent item, so the point is mapped across.
            m_indicator->SetXPixel(area ? independent->mapToItem(area, onAxis).x() : onAxis.x());
            m_indicator->SetIndicatorColor(Qt::red);
        }
    }
    // With a dependent range of 0 to 500, a latest value of 620 gives AboveAxis and the arrow
    // shows at the top; a following 480 gives NoIndicator and hides it.
    const int mode = KNSingleValueRenderer::ModeForLatestValue(
        read, bundle->IsReceivingData(), value, dependent->GetMinimum(), dependent->GetMaximum());
    // The value is set before the mode so that the band is in place when the item becomes visible.
    // When the arrow is to be hidden, the last value is left as it was.
    if (mode != KNSingleValueRenderer::NoIndicator)
        m_indicator->SetValue(value);
    m_indicator->SetIndicatorMode(mode);
}

void KNTwoDimensionDataRender::DrawPointSet(QPainter* painter, const QVector<QPointF>& points,
                                            const QColor& color)
{
    // Width 0 is Qt's cosmetic pen, one pixel wide at any scale.
    painter->setPen(QPen(QBrush(color), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    switch (dataPointAppearance) {
    case 1:
    case 2:
        ZTwoDimensionDataRender::DrawPointSet(painter, points, color);
        break;
    case 0:
        // Saving and restoring keeps the wide pen and the opacity of 0.25 from reaching whatever
        // is drawn next. The colour argument is not used for this appearance; the points are
        // black.
        painter->save();
        painter->setBrush(QBrush(Qt::black, Qt::SolidPattern));
        painter->setPen(QPen(QBrush(Qt::black), 10, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setOpacity(0.25);
        DrawDataPoints(painter, points);
        painter->restore();
        break;
    default:
        break;
    }
}

void KNTwoDimensionDataRender::DrawHeadOfData(QPainter* painter)
{
    IRendererDataBundle* bundle = GetDataBundle();
    if (!showHeadOfDataWhenRecording || !bundle || !(bundle->IsReceivingData() || bundle->IsSourceActive()))
        return;
    const uint32_t count = bundle->GetPointCount();
    ZDataValue x;
    ZDataValue y;
    QPointF pixel;
    // The tests run in this order because each relies on the one before: a point must exist to be
    // read, and be read to be mapped.
    if (count == 0 || !bundle->ReadPoint(count - 1, x, y) || !MapDataPointToPixels(x, y, pixel))
        return;
    const QColor color = baseColor.isValid() ? baseColor : QColor(Qt::black);
    painter->save();
    painter->setPen(QPen(QBrush(color), 0));
    painter->setBrush(QBrush(color));
    // drawEllipse takes radii, so the size of 5 is halved to 2.5.
    painter->drawEllipse(pixel, kHeadDotSize / 2.0, kHeadDotSize / 2.0);
    painter->restore();
}

void KNTwoDimensionDataRender::OnExperimentStateChanged(ExperimentControls::IExperimentControl& control,
                                                        ExperimentControls::ZExperimentControlEventArgs& args)
{
    Q_UNUSED(control);
    // Only the direct step from recording to stopped counts. The repaint requested below decides
    // the arrow again, and it stays hidden once the bundle no longer reports receiving data.
    if (args.GetOldState() == kRecording && args.GetNewState() == kStopped && m_indicator) {
        m_indicator->SetIndicatorMode(KNSingleValueRenderer::NoIndicator);
        update();
    }
}
