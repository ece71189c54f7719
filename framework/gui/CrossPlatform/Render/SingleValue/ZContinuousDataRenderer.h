#pragma once

#include "DataStore/Contracts/IDataBundleOwner.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Plot/ZLinearAxisCustomer.h"
#include "Render/TwoDimension/ZDataRenderBasicProperties.h"

#include <QGraphicsWidget>
#include <QLineF>
#include <QPointF>
#include <QVector>

class ZLinearAxis;
class ZPlotArea;

namespace ZData {
class IDataBundle;
class ZBundleDataChangedEventArgs;
class ZDataBundleDeletedEventArgs;
class ZInputDataSetChangedEventArgs;
class ZInputDataSetDeletedEventArgs;
} // namespace ZData

// Draws y as a function of x across the visible independent range: it picks
// the x values itself (half a pixel apart, closer where the curve runs
// steeply, so that consecutive points stay about 15 pixels apart), asks the
// function for y (EvaluateAt) and builds the curve a budget of points per
// paint on a 100 ms coarse timer, which stops when the range is done. Axis
// and data changes start the curve again from the left end.
//
// A subclass supplies the function. GUI thread only.
class ZContinuousDataRenderer : public QGraphicsWidget,
                                public ZData::IDataBundleOwner,
                                public ZDataRenderBasicProperties,
                                public ZLinearAxisCustomer,
                                public ZEventHandlerHost
{
public:
    // NextPoint's answers.
    enum
    {
        SampleMade = 1,
        RangeDone = 2
    };
    static constexpr unsigned MinimumPointsPerPaint = 2000;
    static constexpr int TimerIntervalMs = 100;
    // Consecutive points are kept about this many pixels apart (Manhattan).
    static constexpr double PixelSpacing = 15.0;
    static constexpr int MaximumRefinements = 25;

    // The item lies on the plot area's data area (when given) and maps x
    // through the plot area's independent axis; neither the bundle nor the
    // axes are owned. The repaint timer starts at once.
    ZContinuousDataRenderer(QGraphicsItem* parent, ZData::IDataBundle* bundle, int input, ZPlotArea* plotArea,
                            ZLinearAxis* dependentAxis);
    ~ZContinuousDataRenderer() override;
    ZContinuousDataRenderer(const ZContinuousDataRenderer&) = delete;
    ZContinuousDataRenderer& operator=(const ZContinuousDataRenderer&) = delete;

    // Null does nothing; otherwise the data area becomes the parent and the
    // plot's independent axis the x axis. Visibility is kept.
    void SetPlotArea(ZPlotArea* plotArea);
    ZPlotArea* GetPlotArea() const { return m_plotArea; }
    void SetDataBundle(ZData::IDataBundle* bundle);
    ZData::IDataBundle* GetDataBundle() const { return m_bundle; }
    void SetIndependentAxis(ZLinearAxis* axis);
    void SetDependentAxis(ZLinearAxis* axis);
    ZLinearAxis* GetIndependentAxis() const { return m_independentAxis; }
    ZLinearAxis* GetDependentAxis() const { return m_dependentAxis; }
    int GetInput() const { return m_input; }
    void SetOwnerName(const QString& name) { m_ownerName = name; }

    // Clears the curve and starts sampling at half a pixel left of the
    // independent minimum. An axis without a positive finite extent gives
    // no samples at all.
    virtual void RestartSampling();
    // Starts the timer when stopped, then RestartSampling.
    void ResumeSampling();
    // The next sample into x and y: SampleMade, or RangeDone when the range
    // is exhausted or there is no bundle. A y that is infinite or NaN (but
    // not empty) is replaced by a value beyond the dependent axis.
    virtual int NextPoint(ZDataValue& x, ZDataValue& y);
    // Subtracted from x before the function is asked.
    virtual double GetIndependentOffset() const { return 0.0; }
    // Whether the curve joins two consecutive samples.
    virtual bool ConnectsPoints(double x0, double x1) const;
    // The function at x (already offset); 0 when y holds its value, another
    // data error code otherwise.
    virtual int EvaluateAt(double x, ZDataValue& y) const = 0;

    // Bundle notices (dispatched through these, so subclasses receive them).
    virtual void OnBundleDeleted(ZData::IDataBundle& bundle, ZData::ZDataBundleDeletedEventArgs& args);
    virtual void OnBundleDataChanged(ZData::IDataBundle& bundle, ZData::ZBundleDataChangedEventArgs& args);
    virtual void OnInputDataSetDeleted(ZData::IDataBundle& bundle,
                                       ZData::ZInputDataSetDeletedEventArgs& args);
    virtual void OnInputDataSetChanged(ZData::IDataBundle& bundle,
                                       ZData::ZInputDataSetChangedEventArgs& args);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // ZData::IDataBundleOwner
    QString GetOwnerDescription() const override { return m_ownerName; }
    bool UsesSnapshotZeroOffset() const override { return false; }
    bool AcceptsSourceReplacement() const override { return true; }

    // ZLinearAxisCustomer
    void RangeChanged(ZLinearAxis* axis) override;
    void GeometryChanged(ZLinearAxis* axis) override;
    void Translated(ZLinearAxis* axis) override;
    void AxisDestroyed(ZLinearAxis* axis) override;

    // The pixel of an axis value pair; NaN members when an axis is missing.
    QPointF MapToPixels(double x, double y) const;
    // The colour the curve is drawn in.
    QColor GetCurveDrawingColor() const;

    // ---- state, read by tests and by the fit display ----
    unsigned GetPointsPerPaint() const { return m_pointsPerPaint; }
    bool IsTimerRunning() const { return m_timerId != -1; }
    const QVector<QLineF>& GetSegments() const { return m_segments; }
    const QVector<QPointF>& GetPoints() const { return m_points; }
    double GetStep() const { return m_step; }
    double GetMaximumStep() const { return m_maximumStep; }
    double GetSampleX() const { return m_sampleX; }
    double GetEndX() const { return m_endX; }

protected:
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void StartTimer();
    void StopTimer();
    void SubscribeToBundleEvents();
    void UnsubscribeFromBundleEvents();
    bool HasSamplingStep() const;

    // Sampling state (the linear renderer steps through it too).
    double m_sampleX = 0.0;
    double m_previousSampleX = 0.0;
    double m_endX = 0.0;
    double m_maximumStep = 0.0;
    double m_step = 0.0;
    bool m_hasLastPixel = false;
    QPointF m_lastPixel;

private:
    void SetBundleSubscribed(bool subscribed);

    QString m_ownerName;
    int m_timerId = -1;
    unsigned m_pointsPerPaint = MinimumPointsPerPaint;
    QPointF m_lastDrawnPoint;
    QPointF m_currentPoint;
    bool m_hasLastDrawnPoint = false;
    double m_previousSampleValue = 0.0;
    QVector<QLineF> m_segments;
    QVector<QPointF> m_points;
    ZData::IDataBundle* m_bundle = nullptr;
    int m_input;
    ZPlotArea* m_plotArea = nullptr;
    ZLinearAxis* m_independentAxis = nullptr;
    ZLinearAxis* m_dependentAxis = nullptr;
};
