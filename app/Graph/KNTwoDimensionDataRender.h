#pragma once

#include <QUuid>

#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include <QColor>
#include <QPointer>

class KNRenderSet;
class KNSingleValueRenderer;
class ZPlotArea;

namespace ExperimentControls {
class IExperimentControl;
class ZExperimentControlEventArgs;
} // namespace ExperimentControls
class ZExperimentControl;

// A curve of the game's graph: the live measurement in red (4 px), the
// target in black (3 px), no data points and no fading head, and while the
// latest live value lies outside the dependent axis an arrow at that edge of
// the data area. The arrow is decided at every paint against the axis's
// range at that moment. GUI thread only.
class KNTwoDimensionDataRender : public ZTwoDimensionDataRender
{
public:
    static constexpr int kSensorSourceType = 1000;
    static constexpr int kLiveThickness = 4;
    static constexpr int kTargetThickness = 3;
    static constexpr double kHeadDotSize = 5.0;

    // The set and the plot are not owned; either may be null.
    KNTwoDimensionDataRender(QGraphicsItem* parent, IRendererDataBundle* bundle,
                             ITwoDimensionDataRendererOwner* owner, ZLinearAxis* independentAxis,
                             ZLinearAxis* dependentAxis, ZTwoDimensionDataRenderAggregator* aggregator,
                             KNRenderSet* renderSet, ZPlotArea* plotArea);
    ~KNTwoDimensionDataRender() override;

    // Whether the curve is a live sensor measurement (drawn red).
    bool IsSensorData() const { return m_sensorData; }
    KNSingleValueRenderer* GetIndicator() const { return m_indicator; }
    KNRenderSet* GetGameRenderSet() const { return m_renderSet; }

    void OnBundleDataChanged(ZData::IDataBundle& bundle, ZData::ZBundleDataChangedEventArgs& args) override;
    // Hiding the curve hides its arrow too.
    void ApplyRendererVisibility() override;
    // New points move the arrow at once: points beyond the axis repaint
    // nothing of the curve, whose paint would otherwise move it.
    void OnDataAppended(uint32_t lastIndex) override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Decides the arrow from the latest point and the dependent axis's
    // current range (paint does this after drawing).
    void UpdateIndicator();

    // A curve that follows its measurement's newest run draws nothing while
    // that run is the data set given (another player's, or another
    // profile's); once a newer run arrives it is drawn. The null id draws
    // every data set.
    void SetWithheldDataSet(const QUuid& dataSetId);
    QUuid GetWithheldDataSet() const { return m_withheldDataSet; }
    // The data set the curve reads now; null when it reads none.
    QUuid GetShownDataSet() const;
    // The curve reads the withheld data set and draws nothing.
    bool IsWithholding() const;

protected:
    void DrawPointSet(QPainter* painter, const QVector<QPointF>& points, const QColor& color) override;
    // With the head option on and data arriving: only the newest point, as a
    // dot in the curve's colour.
    void DrawHeadOfData(QPainter* painter) override;

private:
    void ApplyGameColors();
    // Sets the game's look once; nothing when it is already so (a property
    // change restarts the drawing).
    void ApplyGameLook();
    void OnExperimentStateChanged(ExperimentControls::IExperimentControl& control,
                                  ExperimentControls::ZExperimentControlEventArgs& args);

    KNRenderSet* m_renderSet;
    ZPlotArea* m_plotArea;
    KNSingleValueRenderer* m_indicator = nullptr;
    ZExperimentControl* m_experimentControl = nullptr;
    QUuid m_withheldDataSet;
    bool m_sensorData = false;
    bool m_spare = false;
};
