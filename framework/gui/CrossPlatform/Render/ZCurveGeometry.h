#pragma once

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QVector>

// The pixel geometry a two-dimensional renderer collects while it reads the
// points of its drawing window, ready to be painted layer by layer: the
// connecting segments of one of the seven connecting-line styles, the points
// that get a mark, the bars of the bar styles, the runs of selected points and
// the uncertainty bars. It also keeps the continuation state (the last point,
// the open step, the open selected run) so that a curve drawn in chunks joins
// up. Pure data and arithmetic: no axes, no bundle, no painter.
class ZCurveGeometry
{
public:
    // What a new point adds, taken from the renderer's properties.
    struct Style
    {
        bool showConnectingLines = true;
        int connectingLineStyle = 0;
        bool collectMarks = true; // data points or the area under the curve shown
        bool fillDescenderOrRectangle = false;
    };

    // The arms of one uncertainty bar in pixels (minus side, plus side) and
    // the half-length of its end ticks for each side (0 when that side's
    // uncertainty is 0).
    struct Arms
    {
        double minus = 0.0;
        double plus = 0.0;
        double minusTick = 0.0;
        double plusTick = 0.0;
    };

    // Forgets everything: the lists (lone selected and excluded points
    // included) and the continuation state.
    void Reset();
    // Starts the next chunk of image drawing: empties the lists that hold one
    // chunk (not the lone selected and excluded points), continues an open
    // run of selected points in a new run and adds the last point once more so
    // that lines, steps and runs continue, without a second mark of it.
    void BeginChunk(const Style& style);

    void AddCurvePoint(const QPointF& p, bool selected, const Style& style);
    // Ends the open run of selected points; a run that did not end in a
    // segment leaves its last point as a lone selected point.
    void CloseSelectedRun();
    void AddExcludedPoint(const QPointF& p) { excludedPoints.append(p); }
    void AddIndependentBar(const QPointF& p, const Arms& arms);
    void AddDependentBar(const QPointF& p, const Arms& arms);

    // The arm lengths and tick half-lengths of an uncertainty of a (minus
    // side) and b (plus side) units at the given pixels per unit: the tick is
    // a fifth of the smaller non-zero side, at most 15 pixels.
    static Arms MakeArms(double minusUnits, double plusUnits, double pixelsPerUnit);

    QVector<QLineF> curveSegments;
    QVector<QPointF> markPoints;
    QVector<QRectF> bars;
    QVector<QVector<QLineF>> selectedRuns;
    QVector<QPointF> loneSelectedPoints;
    QVector<QPointF> excludedPoints;
    QVector<QLineF> independentErrorStems;
    QVector<QLineF> independentPlusTicks;
    QVector<QLineF> independentMinusTicks;
    QVector<QLineF> dependentErrorStems;
    QVector<QLineF> dependentUpperTicks;
    QVector<QLineF> dependentLowerTicks;

    QPointF lastAcceptedPixel;
    bool hasLastPixel = false;
    QPointF currentPixel;
    bool stepStarted = false;
    QPointF stepAnchor;
    QPointF stepMidpoint;
    // Its y is the pixel of dependent value 0.
    QPointF baselinePoint;
    double halfBarWidthPixels = 0.0;
    bool selectedRunOpen = false;
    bool selectedRunHasPoint = false;
    int selectedRunIndex = 0;
    // In a chunk after the first: the last point of the previous chunk, where
    // the area under the curve joins on.
    bool hasChunkJoin = false;
    QPointF chunkJoin;

private:
    void AddConnection(const QPointF& p, const Style& style);
    void AddStep(const QPointF& p, const Style& style);
};
