#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Plot/ZLinearAxisCustomer.h"
#include "Render/TwoDimension/ZCurveGeometry.h"
#include "Render/TwoDimension/ZDataRenderBasicProperties.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderCurveFits.h"
#include "Render/TwoDimension/ZTwoDimensionDataRendererUITextProvider.h"

#include <QColor>
#include <QGraphicsWidget>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QUuid>
#include <QVector>

#include <cstdint>
#include <memory>
#include <vector>

class IMonotonicClock;
class IRendererDataBundle;
class ITwoDimensionDataRendererOwner;
class QPainter;
class QSvgRenderer;
class ICurveFitDisplayItemOwner;
class ZCurveFitDisplayItem;
class ZLinearAxis;
class ZPixelBlock;
class ZPlotArea;
class ZSingleValueDataRenderer;
class ZSingleValueRenderer;
struct ZDataAdapterDescriptor;
class ZTwoDimensionDataRenderAggregator;

namespace ZData {
class IDataBundle;
class IDataSource;
class ZBundleDataChangedEventArgs;
class ZDataBundleDeletedEventArgs;
class ZDataStatsEventArgs;
class ZErrorOptionsChangedEventArgs;
class ZInputDataSetChangedEventArgs;
class ZInputDataSetDeletedEventArgs;
class ZInputDataSourceChangedEventArgs;
class ZInputDataSourceDeletedEventArgs;
class ZInputNumberFormatterChangedEventArgs;
class ZInputUnitChangedEventArgs;
class ZSelectionEventArgs;
class ZSelectionUpdatedEventArgs;
} // namespace ZData

class ZTwoDimensionDataRenderUncertainty;
class ZTwoDimensionDataRenderStatistics;
class ZTwoDimensionDataRenderData;
class ZTwoDimensionDataRenderQueries;
class ZTwoDimensionDataRenderDrawing;
class ZTwoDimensionDataRenderLayers;
class ZTwoDimensionDataRenderBundleEvents;
class ZTwoDimensionDataRenderHoverMarker;
class ZRendererInputFollower;

// Draws one run of a render set: the independent data of its bundle's input 0
// against the dependent data of input 1, through its two axes, with the
// appearance of its property set. A run is drawn incrementally: a window of
// point indices is read chunk by chunk on a 200 ms coarse timer, directly for
// a small window and through an off-screen image for a large one, with the
// chunk size tuned from the measured paint time; new data extend the window
// and move or widen the axes to stay in view.
//
// The renderer itself holds the structure (owner notices, the bundle and
// axes, which are forgotten when deleted, the aggregator link kept in step
// with the visibility) and the curve-fit items; it hands the work to its
// collaborators: the incremental drawing (ZTwoDimensionDataRenderDrawing)
// and the layers it paints (ZTwoDimensionDataRenderLayers), the following of
// the bundle (ZTwoDimensionDataRenderData), the statistics lines
// (ZTwoDimensionDataRenderStatistics), the uncertainty options
// (ZTwoDimensionDataRenderUncertainty) and the document element, searches and
// texts (ZTwoDimensionDataRenderQueries). GUI thread only.
class ZTwoDimensionDataRender : public QGraphicsWidget,
                                public ZDataRenderBasicProperties,
                                public ZTwoDimensionDataRendererUITextProvider,
                                public ZLinearAxisCustomer,
                                public ZEventHandlerHost
{
public:
    static constexpr uint32_t NoIndex = 0xFFFFFFFFu;

    // Tells the owner RendererCreated, then links to the aggregator as
    // shown (the default) or hidden. The bundle, axes and aggregator are not
    // owned; the renderer registers with both axes.
    ZTwoDimensionDataRender(QGraphicsItem* parent, IRendererDataBundle* bundle,
                            ITwoDimensionDataRendererOwner* owner, ZLinearAxis* independentAxis,
                            ZLinearAxis* dependentAxis, ZTwoDimensionDataRenderAggregator* aggregator);
    // As above, on a plot area: the renderer takes the plot's renderer
    // defaults (CopyRendererDefaults, then ShowAreaUnderCurve). With
    // applyDefaultRanges, an axis showing a sensor measurement is widened to
    // include a sensor's usual span: -7..7 dependent, 0..17 independent.
    ZTwoDimensionDataRender(QGraphicsItem* parent, IRendererDataBundle* bundle,
                            ITwoDimensionDataRendererOwner* owner, ZLinearAxis* independentAxis,
                            ZLinearAxis* dependentAxis, ZTwoDimensionDataRenderAggregator* aggregator,
                            ZPlotArea* plotArea, bool applyDefaultRanges = false);
    // Stops drawing, tells an owner still set ReleaseRenderer, hides, leaves
    // the aggregator and the bundle, deletes its lines and items, then
    // leaves the axes.
    ~ZTwoDimensionDataRender() override;
    ZTwoDimensionDataRender(const ZTwoDimensionDataRender&) = delete;
    ZTwoDimensionDataRender& operator=(const ZTwoDimensionDataRender&) = delete;

    IRendererDataBundle* GetDataBundle() const { return m_bundle; }
    ITwoDimensionDataRendererOwner* GetRendererOwner() const { return m_owner; }
    // Null detaches.
    void SetRendererOwner(ITwoDimensionDataRendererOwner* owner) { m_owner = owner; }
    // Whoever hears the curve-fit items (the render set holding the
    // renderer); handed to every item, kept aside ones included. Null
    // detaches.
    void SetCurveFitOwner(ICurveFitDisplayItemOwner* owner);
    ICurveFitDisplayItemOwner* GetCurveFitOwner() const { return m_curveFits.GetOwner(); }
    ZTwoDimensionDataRenderAggregator* GetAggregator() const { return m_aggregator; }
    // The aggregator's destructor clears the link with null.
    void SetAggregator(ZTwoDimensionDataRenderAggregator* aggregator) { m_aggregator = aggregator; }
    ZLinearAxis* GetIndependentAxis() const { return m_independentAxis; }
    ZLinearAxis* GetDependentAxis() const { return m_dependentAxis; }
    // Leaves the old axis and registers with the new one.
    void SetIndependentAxis(ZLinearAxis* axis);
    // The token of the bundle's dependent input (data set resolved); the
    // default token without a bundle.
    ZDataToken GetToken() const;
    // The token of the data the renderer stands for: the single-value line's
    // while that line is shown, else GetToken.
    virtual ZDataToken GetDataToken() const;
    // The repository's comparison of GetDataToken with the token by
    // measurement and data set, or the single-value line's by measurement.
    bool MatchesToken(const ZDataToken& token) const;

    // ---- the single-value line ----
    // A dependent source holding one value is drawn as a value line instead
    // of a curve. The line is made when the renderer is built or loaded with
    // such a source and a dependent axis; a new line replaces the old one.
    void CreateSingleValueRenderer(ZData::IDataSource* source);
    ZSingleValueDataRenderer* GetSingleValueRenderer() const { return singleValueRenderer; }
    // The line's destructor: the renderer no longer holds it.
    void ForgetSingleValueRenderer(ZSingleValueDataRenderer* line);
    // Rebuilds the line's label.
    void RefreshSingleValueRenderer();
    // The unit of the dependent column reaches the single-value line (the
    // render set gives it to the renderer's bundle through its own bundle).
    void SetDependentUnitType(int unitType);
    // The adapter goes to the bundle's input 1 and the single-value line's
    // bundle.
    void ApplyDependentAdapter(const ZDataAdapterDescriptor& descriptor);

    // Makes the plot's data area the parent and the drawing area.
    virtual void SetPlotArea(ZPlotArea* plotArea);
    ZPlotArea* GetPlotArea() const { return m_plotArea; }
    // Takes the data area's rectangle as geometry (rebuilding the image).
    void UpdateGeometryFromDataArea();
    // The stopwatch of the chunk-size control reads this clock (the system's
    // when null); it must outlive the renderer.
    void SetClock(const IMonotonicClock* clock) { m_clock = clock; }

    // ---- property hooks ----
    // Shown: the aggregator manages it, the item is visible and drawing
    // starts; hidden: its record is parked and the item hidden. The owner is
    // told.
    void ApplyRendererVisibility() override;
    // The owner is told of the new active and lock states.
    void ApplyActive() override;
    void ApplyRendererLock() override;
    // Appearance changes that move geometry restart the drawing.
    void ApplyConnectingLines() override { StartIncrementalDrawing(); }
    void ApplyConnectingLineStyle() override { StartIncrementalDrawing(); }
    void ApplyDataPointsVisibility() override { StartIncrementalDrawing(); }
    void ApplyAreaUnderCurve() override { StartIncrementalDrawing(); }
    void ApplyBaseColor() override { StartIncrementalDrawing(); }
    // Shows or hides every curve-fit item as the stored flag says.
    void ApplyCurveFitsVisibility() override;
    // The statistics flags rebuild the statistics lines (UpdateStatistics).
    void ApplyStatisticsSelection() override { UpdateStatistics(); }
    void ApplySelectedStatisticsVisibility() override { UpdateStatistics(); }
    void ApplyMinimumStatisticVisibility() override { UpdateStatistics(); }
    void ApplyMaximumStatisticVisibility() override { UpdateStatistics(); }
    void ApplyMeanStatisticVisibility() override { UpdateStatistics(); }
    void ApplyStandardDeviationStatisticVisibility() override { UpdateStatistics(); }
    void ApplyNonTimeIndependentStatisticsVisibility() override { UpdateStatistics(); }
    // The dependent standard-deviation band takes the gradient flag at once.
    void ApplyStandardDeviationGradientVisibility() override;
    // Every statistics line and the single-value line take the opacity.
    void ApplyStatisticsOpacity() override;
    void ApplyFont() override { ApplyFontToStatistics(); }
    // The uncertainty flags live in the bundle's error options.
    void SetShowDependentUncertainty(bool show) override;
    bool GetShowDependentUncertainty() const override;
    void SetShowIndependentUncertainty(bool show) override;
    bool GetShowIndependentUncertainty() const override;
    // The accuracy options are the bundle's error options of input 1
    // (dependent) and input 0 (independent); the percent and the amount pairs
    // reach the same bounds of the input's current mode. Each hook puts the
    // value the bundle reports back into the bundle and redraws; the mode's
    // hook also puts back both bounds in modes 1 and 2.
    // (ZTwoDimensionDataRenderUncertainty)
    void SetDependentAccuracyType(int type) override;
    int GetDependentAccuracyType() const override;
    void ApplyDependentAccuracyType() override { ReapplyErrorMode(1); }
    void SetIndependentAccuracyType(int type) override;
    int GetIndependentAccuracyType() const override;
    void ApplyIndependentAccuracyType() override { ReapplyErrorMode(0); }
    double GetDependentMaxAccuracy() const override { return ErrorAmount(1, 0); }
    double GetIndependentMaxAccuracy() const override { return ErrorAmount(0, 0); }
    void SetDependentMaxAccuracyPercent(double value) override { SetErrorAmount(1, 0, value); }
    double GetDependentMaxAccuracyPercent() const override { return ErrorAmount(1, 0); }
    void ApplyDependentMaxAccuracyPercent() override { ReapplyErrorAmount(1, 0); }
    void SetDependentMinAccuracyPercent(double value) override { SetErrorAmount(1, 1, value); }
    double GetDependentMinAccuracyPercent() const override { return ErrorAmount(1, 1); }
    void ApplyDependentMinAccuracyPercent() override { ReapplyErrorAmount(1, 1); }
    void SetDependentMaxAccuracyValue(double value) override { SetErrorAmount(1, 0, value); }
    double GetDependentMaxAccuracyValue() const override { return ErrorAmount(1, 0); }
    void ApplyDependentMaxAccuracyValue() override { ReapplyErrorAmount(1, 0); }
    void SetDependentMinAccuracyValue(double value) override { SetErrorAmount(1, 1, value); }
    double GetDependentMinAccuracyValue() const override { return ErrorAmount(1, 1); }
    void ApplyDependentMinAccuracyValue() override { ReapplyErrorAmount(1, 1); }
    void SetIndependentMaxAccuracyPercent(double value) override { SetErrorAmount(0, 0, value); }
    double GetIndependentMaxAccuracyPercent() const override { return ErrorAmount(0, 0); }
    void ApplyIndependentMaxAccuracyPercent() override { ReapplyErrorAmount(0, 0); }
    void SetIndependentMinAccuracyPercent(double value) override { SetErrorAmount(0, 1, value); }
    double GetIndependentMinAccuracyPercent() const override { return ErrorAmount(0, 1); }
    void ApplyIndependentMinAccuracyPercent() override { ReapplyErrorAmount(0, 1); }
    void SetIndependentMaxAccuracyValue(double value) override { SetErrorAmount(0, 0, value); }
    double GetIndependentMaxAccuracyValue() const override { return ErrorAmount(0, 0); }
    void ApplyIndependentMaxAccuracyValue() override { ReapplyErrorAmount(0, 0); }
    void SetIndependentMinAccuracyValue(double value) override { SetErrorAmount(0, 1, value); }
    double GetIndependentMinAccuracyValue() const override { return ErrorAmount(0, 1); }
    void ApplyIndependentMinAccuracyValue() override { ReapplyErrorAmount(0, 1); }
    void SetDependentMaxErrorToken(const ZDataTokenProperty& token) override { SetErrorColumn(1, 0, token); }
    ZDataTokenProperty GetDependentMaxErrorToken() const override { return ErrorColumn(1, 0); }
    void ApplyDependentMaxErrorToken() override { ReapplyErrorColumn(1, 0); }
    void SetDependentMinErrorToken(const ZDataTokenProperty& token) override { SetErrorColumn(1, 1, token); }
    ZDataTokenProperty GetDependentMinErrorToken() const override { return ErrorColumn(1, 1); }
    void ApplyDependentMinErrorToken() override { ReapplyErrorColumn(1, 1); }
    void SetIndependentMaxErrorToken(const ZDataTokenProperty& token) override
    {
        SetErrorColumn(0, 0, token);
    }
    ZDataTokenProperty GetIndependentMaxErrorToken() const override { return ErrorColumn(0, 0); }
    void ApplyIndependentMaxErrorToken() override { ReapplyErrorColumn(0, 0); }
    void SetIndependentMinErrorToken(const ZDataTokenProperty& token) override
    {
        SetErrorColumn(0, 1, token);
    }
    ZDataTokenProperty GetIndependentMinErrorToken() const override { return ErrorColumn(0, 1); }
    void ApplyIndependentMinErrorToken() override { ReapplyErrorColumn(0, 1); }
    // Input 1, then input 0: the current mode again, respectively the mode
    // the source proposes, then the source's settings.
    void RefreshAccuracyTypes() override { ResetErrorOptions(false); }
    void RefreshDefaultAccuracyTypes() override { ResetErrorOptions(true); }

    // Extra extents of what the renderer draws (minimum and maximum points,
    // independent and dependent, NaN where none); false when it has none.
    virtual bool GetAdditionalExtents(QPointF& minimum, QPointF& maximum) const;
    // The reach of its uncertainty bars; false while no uncertainty is shown
    // or none is known.
    virtual bool GetUncertaintyExtents(QPointF& minimum, QPointF& maximum) const;

    // Sets the hover marker (state 0 hides it). Nothing changes when the
    // state is the same and the data point moved by at most 1e-12 on both
    // axes; otherwise the renderer repaints.
    void SetHoverMarker(int state, const QPointF& itemPosition, const QPointF& dataPoint);
    // Plot-wide notices that the render set passes to its active renderers
    // (ZRenderSet::NotifyActiveRenderersA/B); the renderers here ignore them.
    virtual void OnPlotNoticeA() {}
    virtual void OnPlotNoticeB() {}

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Every new renderer takes the next serial of the process; its colour
    // and line style are that serial's palette entry.
    int GetRendererSerial() const { return m_rendererSerial; }

    // ---- incremental drawing ----
    // Starts the timer and restarts drawing; stops drawing while the
    // single-value line is shown; nothing while the renderer is hidden.
    virtual void StartIncrementalDrawing();
    void StopIncrementalDrawing();
    // Restarts drawing of the whole window from its first index.
    virtual void Redraw();
    // Extends the window to a new last index.
    virtual void OnDataAppended(uint32_t lastIndex);
    // pointsPerPaint := max(count, minPointsPerPaint).
    virtual void SetDrawingPointCount(uint32_t count);
    void SetImageEnabled(bool on);
    // Lays out what lies over the curve: its single-value line and its
    // fitted curves, which cover what the curve covers.
    void LayoutOverlayItems();
    // The off-screen image, cleared first when it holds an earlier drawing.
    const QImage* GetOffscreenImage() const;
    bool IsDrawTimerRunning() const { return drawTimerId != -1; }
    bool IsImageEnabled() const { return imageEnabled; }

    // ---- point mapping and geometry ----
    // False without both axes or when a value is not a real number; an
    // infinite value maps beyond the axis end.
    bool MapDataPointToPixels(const ZDataValue& x, const ZDataValue& y, QPointF& pixel) const;
    const ZCurveGeometry& GetGeometry() const { return m_geometry; }
    // The colour curves are drawn in: the base colour (master opacity as its
    // alpha when applied) while active, else the inactive colour.
    QColor GetDrawingColor() const;

    // The offset and smoothing properties as adapters of the bundle's inputs:
    // a zero (or NaN) offset removes the offset adapter, a span below 2 the
    // smoothing adapter; anything else adds or updates it.
    void ApplyOffsetAdapter(int input, double offset);
    void ApplySmoothingAdapter(int input, int pointCount);
    void ApplyIndependentOffset() override { ApplyOffsetAdapter(0, independentOffset); }
    void ApplyDependentOffset() override { ApplyOffsetAdapter(1, dependentOffset); }
    void ApplyDataSmoothingSpan() override { ApplySmoothingAdapter(1, smoothingPointCount); }

    // ---- following the bundle ----
    virtual void OnBundleDataChanged(ZData::IDataBundle& bundle, ZData::ZBundleDataChangedEventArgs& args);
    // The dependent data set went (the renderer hides; the owner hears of it,
    // or releases the renderer when the deletion is final) and came back (it
    // shows again as it was, unless an undo command holds it).
    virtual void OnInputDataSetDeleted(ZData::IDataBundle& bundle,
                                       ZData::ZInputDataSetDeletedEventArgs& args);
    virtual void OnInputDataSetUndeleted(ZData::IDataBundle& bundle,
                                         ZData::ZInputDataSetChangedEventArgs& args);
    // A selection of the bundle changed: the owner hears notice 5 and the
    // drawing restarts; added, updated and changed selections arm the
    // statistics checks.
    virtual void OnSelectionChanged(ZData::IDataBundle& bundle, bool armsStatistics);
    // The range of the newest points up to last (at most pointsPerPaint + 1
    // of them); false when none of their values is real.
    bool ComputeNewDataRange(QPointF& minimum, QPointF& maximum, bool& hasIndependent, bool& hasDependent,
                             uint32_t first, uint32_t last) const;
    // The room in pixels the marks and statistics labels need around the
    // data; false when no margin applies.
    bool GetPixelMargins(double& left, double& right, double& bottom, double& top) const;
    // Widens a data range by those margins in axis units.
    bool WidenRangeByPixelMargins(QPointF& minimum, QPointF& maximum) const;

    // ---- persistence, queries and texts ----
    // Writes the property set, the bundle's element, "ZTDDRVisualLayeringZValue"
    // and "ZTDDRUniqueId" into the renderer's element, and reads them back (a
    // missing or garbage id gives a fresh one, a garbage z value keeps the
    // current one); loading restarts the drawing.
    void Save(QDomElement& element) const override;
    void Load(const QDomElement& element) override;
    const QUuid& GetUniqueId() const { return m_uniqueId; }
    // 1 when the data point at the index lies within the squared pixel
    // distance of the scene position (point set to it), else 0.
    int FindNearestDataPoint(int index, const QPointF& scenePosition, double maximumSquaredDistance,
                             QPointF& point) const;
    // 2 or 3 when the nearest point of the curve lies on the segment before,
    // respectively after, the data point at the index (point set to it), else
    // 0; a tie goes to the segment after, a neighbour itself never counts.
    int FindNearestPointOnCurve(int index, const QPointF& scenePosition, double maximumSquaredDistance,
                                QPointF& point) const;
    // The bundle's statistics range widened by the shown uncertainties (NaN
    // members where none is known); false without a bundle or shown bars.
    virtual bool GetDataRangeWithUncertainty(QPointF& minimum, QPointF& maximum) const;
    // The bounds of a value by the input's error options.
    void ErrorBounds(int input, double value, double& low, double& high) const;
    // "No Description" without a bundle, else the description of the input's token.
    QString GetInputDescription(int input) const;
    // One line naming the token's measurement, unit, data set, group and kind.
    static QString DescribeToken(const ZDataToken& token);
    static QString SourceTypeName(int code);

    // ---- statistics lines ----
    // Each input (0 independent, 1 dependent) has six slots of lines, in
    // this order; the mode and median slots are only ever emptied.
    enum StatisticSlot
    {
        MinimumSlot = 0,
        MaximumSlot = 1,
        MeanSlot = 2,
        StandardDeviationSlot = 3,
        ModeSlot = 4,
        MedianSlot = 5,
        StatisticSlotCount = 6,
    };
    // The statistics lines over the curve (the line of an input's slot is
    // GetStatisticsLine there).
    const ZTwoDimensionDataRenderStatistics& Statistics() const { return *m_statisticsLines; }
    // Creates, relabels or deletes the lines as the statistics flags say (the
    // independent ones only for a column that is not time, with the non-time
    // flag), applies the bundle's latest statistics and shows them.
    void UpdateStatistics();
    // For each input asked for: a flagged statistic's line is created or
    // relabelled, an unflagged one deleted.
    void CreateOrUpdateStatistics(bool independent, bool dependent);
    void DeleteStatistics(bool independent, bool dependent);
    // Every line is shown exactly when Active, ShowSelectedStatistics and
    // ShowRenderer are all set.
    void UpdateStatisticsVisibility();
    // Dependent lines in the base colour; independent ones in the colour of
    // input 0's data set, else black.
    void ApplyStatisticsColours();
    // The lines of each input asked for take the format of the input's
    // number formatter and relabel.
    void ApplyNumberFormatsToStatistics(bool independent, bool dependent);
    void ApplyFontToStatistics();
    // Gives the lines the bundle's latest values; a line whose value is not
    // valid is hidden.
    void UpdateStatisticItems();

    // ---- curve fits ----
    // The renderer owns its curve-fit items, oldest first, and deletes those
    // it still has when it is destroyed. AddCurveFit makes the item the
    // program registered (ZCurveFitDisplayItemFactory), adopts it and tells
    // the owner; without a registered display it answers null. A renderer
    // that makes items of its own hands each new one to AdoptCurveFit.
    virtual ZCurveFitDisplayItem* AddCurveFit(int fitType, bool option, bool loading);
    // Deletes every item of the fit type, then tells the owner.
    virtual void RemoveCurveFit(int fitType);
    // Appends an item the renderer now owns (once).
    void AdoptCurveFit(ZCurveFitDisplayItem* item);
    const QVector<ZCurveFitDisplayItem*>& GetCurveFitItems() const { return m_curveFits.Items(); }
    // Shows or hides every item.
    void SetCurveFitsVisible(bool visible);
    const QVector<ZCurveFitDisplayItem*>& GetCurveFitsSetAside() const { return m_curveFits.SetAside(); }
    // The items themselves: those of a fit type, and the ones undo steps set
    // aside and bring back.
    ZTwoDimensionDataRenderCurveFits& CurveFits() { return m_curveFits; }
    const ZTwoDimensionDataRenderCurveFits& CurveFits() const { return m_curveFits; }

    // ---- ZLinearAxisCustomer ----
    void RangeChanged(ZLinearAxis* axis) override;
    void GeometryChanged(ZLinearAxis* axis) override;
    void Translated(ZLinearAxis* axis) override;
    void AxisDestroyed(ZLinearAxis* axis) override;

    // Read and written by the plot area.
    int markerState = 0;
    QPointF markerPosition;
    QPointF markerDataPoint;
    // Written by the render set while undo commands hold the renderer.
    bool savedShowState = true;
    bool savedActiveState = true;
    bool held = false;

    // Drawing state (see ZTwoDimensionDataRenderDrawing).
    uint32_t minPointsPerPaint = 1000;
    uint32_t pointsPerPaint = 1000;
    uint32_t drawTimerIntervalMs = 200;
    bool drawingStopped = false;
    uint32_t windowStartIndex = NoIndex;
    uint32_t windowEndIndex = NoIndex;
    uint32_t nextIndexToDraw = NoIndex;
    double minPointSpacingPixels = 3.0;
    // Straight connecting lines are drawn through each device pixel
    // column's first, lowest, highest and last point (the same pixels); off
    // draws every segment.
    bool reduceToPixelColumns = true;
    // Wide solid connecting lines drawn into the renderer's own image are
    // stroked band by band of columns (the same pixels, far less work for a
    // dense curve); off strokes each line whole.
    bool strokeInBands = true;
    uint32_t skippedPointCount = 0;
    uint32_t unmappablePointCount = 0;
    double barWidthUnits = 0.05;
    bool keepDataInView = true;
    bool dependentStatisticsCheckPending = false;
    bool independentStatisticsCheckPending = false;
    // ShowRenderer and Active as they were when the dependent source or data
    // set went away.
    bool shownBeforeSourceDeleted = false;
    bool activeBeforeSourceDeleted = false;
    // The single-value line of a single-value dependent source; while it is
    // shown the curve is not drawn. Owned.
    ZSingleValueDataRenderer* singleValueRenderer = nullptr;

protected:
    // Draws the newest points while data arrive, fading (the head of data).
    virtual void DrawHeadOfData(QPainter* painter);
    // Draws the marks of the points in the colour.
    virtual void DrawPointSet(QPainter* painter, const QVector<QPointF>& points, const QColor& color);

    void DrawGeometry(QPainter* painter);
    void DrawNearestPointHighlight(QPainter* painter);
    void DrawDataPoints(QPainter* painter, const QVector<QPointF>& points);

    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    // Keeps the aggregator link and the item's visibility in step with the
    // show-renderer property.
    void FollowVisibility();
    void OnBundleDeleted(ZData::IDataBundle& bundle, ZData::ZDataBundleDeletedEventArgs& args);
    // A statistics result: the first one after new data may widen the axis
    // to keep the shown minimum and maximum lines in view; then the lines
    // take the values.
    void OnStatisticsReady(ZData::IDataBundle& bundle, ZData::ZDataStatsEventArgs& args);
    void OnBundleDataChangedEvent(ZData::IDataBundle& bundle, ZData::ZBundleDataChangedEventArgs& args);
    void OnErrorOptionsChanged(ZData::IDataBundle& bundle, ZData::ZErrorOptionsChangedEventArgs& args);
    void OnSourceDeleted(ZData::IDataBundle& bundle, ZData::ZInputDataSourceDeletedEventArgs& args);
    // Input 1 takes its new data set's colour and symbol and makes or drops
    // the single-value line; input 0 recolours its statistics lines.
    void OnInputSourceChanged(ZData::IDataBundle& bundle, ZData::ZInputDataSourceChangedEventArgs& args);
    void OnInputDataSetChanged(ZData::IDataBundle& bundle, ZData::ZInputDataSetChangedEventArgs& args);
    void OnInputUnitChanged(ZData::IDataBundle& bundle, ZData::ZInputUnitChangedEventArgs& args);
    void OnNumberFormatterChanged(ZData::IDataBundle& bundle,
                                  ZData::ZInputNumberFormatterChangedEventArgs& args);
    void OnSourceUndeleted(ZData::IDataBundle& bundle, ZData::ZInputDataSourceChangedEventArgs& args);
    void OnDataSetDeletedEvent(ZData::IDataBundle& bundle, ZData::ZInputDataSetDeletedEventArgs& args);
    void OnDataSetRestoredEvent(ZData::IDataBundle& bundle, ZData::ZInputDataSetChangedEventArgs& args);
    void OnSelectionArming(ZData::IDataBundle& bundle, ZData::ZSelectionEventArgs& args);
    void OnSelectionUpdated(ZData::IDataBundle& bundle, ZData::ZSelectionUpdatedEventArgs& args);
    void OnSelectionQuiet(ZData::IDataBundle& bundle, ZData::ZSelectionEventArgs& args);
    void SubscribeToBundleEvents();
    void FollowRunLooks();
    void UnsubscribeFromBundleEvents();
    // The bundle is going, or goes with the set that no longer holds this
    // renderer: the renderer and its fits leave it while it is there.
    void LetGoOfBundle();
    void OnAxisRangeNotice();
    double ErrorAmount(int input, int which) const;
    void SetErrorAmount(int input, int which, double value);
    void ReapplyErrorAmount(int input, int which);
    void ReapplyErrorMode(int input);
    ZDataTokenProperty ErrorColumn(int input, int which) const;
    void SetErrorColumn(int input, int which, const ZDataToken& token);
    void ReapplyErrorColumn(int input, int which);
    void ResetErrorOptions(bool toSourceProposal);
    // An axis's value-to-pixel mapping taken once per chunk: when the axis
    // maps as a straight line (checked against the axis at a few values) the
    // finite values are mapped here without asking the axis, with the same
    // arithmetic; otherwise every value goes to the axis.
    struct AxisMapping
    {
        const ZLinearAxis* axis = nullptr;
        bool straight = false;
        bool horizontal = true;
        double minimum = 0.0;
        double pixelsPerUnit = 0.0;
        double origin = 0.0;
        double lowest = 0.0;
        double highest = 0.0;
    };
    // What every point of one chunk is drawn with.
    struct ChunkSettings
    {
        AxisMapping independent;
        AxisMapping dependent;
        ZCurveGeometry::Style style;
        bool independentBars = false;
        bool dependentBars = false;
        // Straight lines reduced to pixel columns.
        bool joinColumns = false;
    };

    IRendererDataBundle* m_bundle;
    ITwoDimensionDataRendererOwner* m_owner;
    ZLinearAxis* m_independentAxis;
    ZLinearAxis* m_dependentAxis;
    ZTwoDimensionDataRenderAggregator* m_aggregator;
    ZPlotArea* m_plotArea = nullptr;
    QGraphicsWidget* m_dataArea = nullptr;
    const IMonotonicClock* m_clock = nullptr;

    QUuid m_uniqueId;
    int m_rendererSerial = 0;
    int drawTimerId = -1;
    bool imageEnabled = false;
    std::unique_ptr<QImage> m_image;
    // What the image's pixels hold. A new image and one whose drawing a
    // redraw discards are cleared only when they are next drawn into or
    // shown, once however often they were made or discarded before.
    enum class ImageState
    {
        Undefined, // a new image, or an earlier drawing
        Transparent,
        Drawn
    };
    mutable ImageState m_imageState = ImageState::Undefined;
    ZCurveGeometry m_geometry;
    // The curve-fit items, with their own state.
    friend class ZTwoDimensionDataRenderCurveFits;
    ZTwoDimensionDataRenderCurveFits m_curveFits{*this};
    // The bundle's points of the block being drawn; kept to reuse their memory.
    QVector<ZDataValue> m_readIndependent;
    QVector<ZDataValue> m_readDependent;
    // The same split into values and flags words, for the column pass.
    std::vector<double> m_readXs;
    std::vector<double> m_readYs;
    std::vector<uint32_t> m_readXFlags;
    std::vector<uint32_t> m_readYFlags;
    // Their pixels, for the column pass.
    std::unique_ptr<ZPixelBlock> m_pixelBlock;
    // The connecting lines of one DrawGeometry as polylines (their points
    // and where each starts) and, per point, the reach of its line's points
    // before and after it; kept to reuse their memory.
    QVector<QPointF> m_polylinePoints;
    QVector<int> m_polylineStarts;
    QVector<double> m_polylineReachLeft;
    QVector<double> m_polylineReachRight;

    // The collaborators that do the work, each over this object.
    friend class ZTwoDimensionDataRenderUncertainty;
    friend class ZTwoDimensionDataRenderStatistics;
    friend class ZTwoDimensionDataRenderData;
    friend class ZTwoDimensionDataRenderQueries;
    friend class ZTwoDimensionDataRenderDrawing;
    friend class ZTwoDimensionDataRenderLayers;
    friend class ZTwoDimensionDataRenderBundleEvents;
    friend class ZTwoDimensionDataRenderHoverMarker;
    std::unique_ptr<ZTwoDimensionDataRenderUncertainty> m_uncertainty;
    std::unique_ptr<ZTwoDimensionDataRenderStatistics> m_statisticsLines;
    std::unique_ptr<ZTwoDimensionDataRenderData> m_data;
    std::unique_ptr<ZTwoDimensionDataRenderQueries> m_queries;
    std::unique_ptr<ZTwoDimensionDataRenderDrawing> m_drawing;
    std::unique_ptr<ZTwoDimensionDataRenderLayers> m_layers;
    std::unique_ptr<ZTwoDimensionDataRenderBundleEvents> m_bundleEvents;
    std::unique_ptr<ZTwoDimensionDataRenderHoverMarker> m_hoverMarker;
    // The symbols of the runs the two inputs read, followed while the
    // renderer follows its bundle.
    std::unique_ptr<ZRendererInputFollower> m_dependentRunLook;
    std::unique_ptr<ZRendererInputFollower> m_independentRunLook;
};
