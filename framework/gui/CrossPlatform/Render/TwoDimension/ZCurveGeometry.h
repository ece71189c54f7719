#pragma once

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QVector>

#include <cmath>
#include <cstdint>
#include <limits>

class ZPixelBlock;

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

    // Reduces straight connecting lines (style 0) and plain steps (style 3)
    // to device pixel columns:
    // the points that fall into one column are joined through their first,
    // lowest, highest and last point (in their order), which covers the
    // column's pixels as the path through all of them does, and the points
    // left or right of the visible columns are not joined among themselves
    // (those segments cannot be seen). A device column is
    // floor(scale * x + offset); visibleLeft and visibleRight bound the
    // columns that can show a pixel (the pen's reach included). Changed
    // columns start a new column run at the last point. Off until set. A
    // step line is the polyline through its corners and is reduced as one.
    // With spans (a one-pixel straight line on whole device pixels, scale
    // 1 and a whole offset), a dense column run (kDenseColumnPoints points
    // or more) is kept as the span of rows its line covers rather than as
    // segments, and the join between two such runs in neighbouring columns
    // goes into their spans.
    void SetPixelColumns(double scale, double offset, double visibleLeft, double visibleRight,
                         bool spans = false);
    void ClearPixelColumns();
    // AddCurvePoint of an unselected point in the open column run, kept
    // short for the many points of a dense curve: true when it took the
    // point, false when the point needs AddCurvePoint. For straight lines
    // reduced to columns only.
    bool JoinColumnRun(const QPointF& p, bool collectMarks)
    {
        if (!m_run.open || selectedRunOpen || !hasLastPixel || ColumnOf(p) != m_run.column)
            return false;
        const int order = m_run.count++;
        if (p.y() < m_run.lowest.y()) {
            m_run.lowest = p;
            m_run.lowestOrder = order;
        }
        if (p.y() > m_run.highest.y()) {
            m_run.highest = p;
            m_run.highestOrder = order;
        }
        m_run.last = p;
        m_run.pending = true;
        if (collectMarks)
            markPoints.append(p);
        currentPixel = p;
        lastAcceptedPixel = p;
        selectedRunHasPoint = false;
        return true;
    }
    // JoinColumnRun over the points of a mapped block from begin on, with
    // the spacing rule in front of it: a point within the block's spacing
    // (Manhattan distance) of the last accepted point is counted in skipped
    // and dropped, any other joins the open column run. Stops before the
    // first point that is not plain and before the first accepted point that
    // leaves the run's column, and returns how many points it took; 0 where
    // no column run can take points (then each point goes the long way).
    // The same geometry as point by point: after an accepted point the
    // spacing chain is worked out four points at a time from the block's
    // bits (each point's distance to the points one, two and three before
    // it) through a table of the chain's steps, and followed point by point
    // only after three dropped points in a row.
    int JoinColumnRunSpaced(const ZPixelBlock& block, int begin, uint32_t& skipped);
    // The same over count pixels given in two arrays.
    int JoinColumnRunSpaced(const double* xs, const double* ys, int count, double spacing, uint32_t& skipped);
    // Puts the open column run's segments into curveSegments (they are
    // replaced when more points join the run); call before reading them.
    void FlushColumnRun();
    bool IsReducingToColumns() const { return m_columns.enabled; }

    // The points of a polyline reduced to device pixel columns (a device
    // column is floor(scale * x + offset)): of each run of consecutive
    // points in one column its first, lowest, highest and last, and the two
    // points on either side of the column's centre, in their order. The
    // outline of a filled area under a dense curve drawn through them
    // covers the pixels the outline through every point covers, and without
    // antialiasing the very same pixels. A scale that is not finite and
    // non-zero keeps every point.
    static QVector<QPointF> ReducePolylineToColumns(const QVector<QPointF>& points, double scale,
                                                    double offset);

    // The arm lengths and tick half-lengths of an uncertainty of a (minus
    // side) and b (plus side) units at the given pixels per unit: the tick is
    // a fifth of the smaller non-zero side, at most 15 pixels.
    static Arms MakeArms(double minusUnits, double plusUnits, double pixelsPerUnit);

    // A dense column run of a one-pixel line: the column's left edge (a
    // whole pixel x) and the top and bottom of the line's rows in it.
    struct ColumnSpan
    {
        double left = 0.0;
        double top = 0.0;
        double bottom = 0.0;
    };
    // The fewest points of a column run kept as a span: a sparser run keeps
    // its segments, whose slant the stroke shows.
    static constexpr int kDenseColumnPoints = 16;

    QVector<QLineF> curveSegments;
    // Drawn as solid one-pixel columns with the connecting lines, in the
    // same colour; they hold what the spans' runs would add to
    // curveSegments (counted in reducedSegmentCount).
    QVector<ColumnSpan> columnSpans;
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
    // The connecting segments the column reduction left out of
    // curveSegments since the last reset or chunk: curveSegments.size() plus
    // this is the segment count of the unreduced curve.
    uint32_t reducedSegmentCount = 0;

private:
    // The column runs of points left and right of the visible columns.
    static constexpr int64_t kLeftOfView = std::numeric_limits<int64_t>::min();
    static constexpr int64_t kRightOfView = std::numeric_limits<int64_t>::max();

    struct PixelColumns
    {
        bool enabled = false;
        double scale = 1.0;
        double offset = 0.0;
        double visibleLeft = 0.0;
        double visibleRight = 0.0;
        bool spans = false;
    };
    // The open run of points in one column: their count, the order numbers
    // of the lowest and highest within the run, and the segments at the end
    // of curveSegments that stand for it.
    struct ColumnRun
    {
        bool open = false;
        int64_t column = 0;
        int count = 0;
        QPointF first;
        QPointF lowest;
        QPointF highest;
        QPointF last;
        int lowestOrder = 0;
        int highestOrder = 0;
        int emitted = 0;
        uint32_t reduced = 0;
        // Points joined since its segments were last put out.
        bool pending = false;
        // Its span in columnSpans, or -1 while it keeps segments.
        int span = -1;
        // The join from the run before, when that run was a span in the
        // column to the left: the join's segment in curveSegments (until it
        // goes into the spans), its start and the span before.
        int joinSegment = -1;
        int previousSpan = -1;
        QPointF joinFrom;
        bool joinFolded = false;
    };

    void AddConnection(const QPointF& p, const Style& style);
    void AddStep(const QPointF& p, const Style& style);
    void AddReducedStraight(const QPointF& p) { AddReducedVertex(lastAcceptedPixel, p); }
    // The next vertex p of a reduced path whose last vertex, when no column
    // run is open, is from.
    void AddReducedVertex(const QPointF& from, const QPointF& p);
    // The last vertex of the path drawn so far: a step line's last corner,
    // else the last accepted point.
    const QPointF& PathEnd() const { return stepStarted ? stepAnchor : lastAcceptedPixel; }
    // The device x of a pixel x; one expression for every column test.
    double DeviceX(double x) const { return m_columns.scale * x + m_columns.offset; }
    int64_t ColumnOf(const QPointF& p) const
    {
        const double x = DeviceX(p.x());
        if (!(x >= m_columns.visibleLeft))
            return kLeftOfView;
        if (x >= m_columns.visibleRight)
            return kRightOfView;
        return int64_t(std::floor(x));
    }
    void StartColumnRun(const QPointF& p);
    void EmitColumnRun();
    // EmitColumnRun of a dense run kept as a span, which stands for its
    // represented segments (and the join it takes in).
    void EmitColumnSpan(uint32_t represented);

    PixelColumns m_columns;
    ColumnRun m_run;
};
