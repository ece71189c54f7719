#include "Render/TwoDimension/ZCurveGeometry.h"
#include "Render/TwoDimension/ZPixelBlock.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

// The longest end tick of an uncertainty bar, in pixels.
constexpr double kMaximumTickPixels = 15.0;
// Points near the last accepted one that the column pass tests one by one
// before it scans the rest of their run with the block's vector steps.
constexpr int kShortNearRun = 8;

// The spacing chain four points at a time. After an accepted point the
// chain's state is the step back to the last accepted point (1 to 3): a
// point is dropped when it lies within the spacing of the point that many
// steps back (one step further for the next point), else it is accepted
// (one step for the next). An entry of the table, indexed by the near bits
// of four points against the points one, two and three steps back (a
// nibble each), holds the outcome for each state in 16 bits, the state of
// s steps at bit 16 (s - 1): the points accepted (bits 0 to 3), how many
// points it took (bits 4 to 6), whether the state ran past three steps
// (bit 7: the point after the last taken must be tested against the last
// accepted itself) and the next state as the shift of its outcome (bits 8
// to 13). The three outcomes are read at once, so the state only picks
// one: the chain waits on a shift rather than on a load.
constexpr uint32_t kChainNearBits = 12;
constexpr uint32_t kChainStateStep = 16;
constexpr uint32_t kChainLostShift = 3 * kChainStateStep;
constexpr uint32_t kChainLost = 1u << 7;

struct ChainTable
{
    uint64_t entries[1u << kChainNearBits];
    ChainTable()
    {
        for (uint32_t nears = 0; nears < (1u << kChainNearBits); ++nears) {
            uint64_t packed = 0;
            for (uint32_t state = 0; state < 3; ++state) {
                uint32_t step = state;
                uint32_t accepted = 0;
                uint32_t taken = 0;
                bool lost = false;
                for (uint32_t p = 0; p < 4 && !lost; ++p) {
                    ++taken;
                    // Bit p of the nibble of the points' near bits at this step.
                    if ((nears >> (4 * step + p)) & 1u) {
                        lost = ++step == 3;
                    } else {
                        accepted |= 1u << p;
                        step = 0;
                    }
                }
                const uint32_t outcome = accepted | taken << 4 | (lost ? kChainLost : 0u) |
                                         (lost ? 0u : step * kChainStateStep) << 8;
                packed |= uint64_t(outcome) << (state * kChainStateStep);
            }
            entries[nears] = packed;
        }
    }
};

const ChainTable& TheChainTable()
{
    static const ChainTable table;
    return table;
}

bool SamePoint(const QPointF& a, const QPointF& b)
{
    return std::abs(a.x() - b.x()) <= 1e-12 && std::abs(a.y() - b.y()) <= 1e-12;
}

} // namespace

void ZCurveGeometry::Reset()
{
    *this = ZCurveGeometry();
}

void ZCurveGeometry::BeginChunk(const Style& style)
{
    curveSegments.clear();
    markPoints.clear();
    bars.clear();
    independentErrorStems.clear();
    independentPlusTicks.clear();
    independentMinusTicks.clear();
    dependentErrorStems.clear();
    dependentUpperTicks.clear();
    dependentLowerTicks.clear();
    const bool runEndedInSegment =
        selectedRunHasPoint && selectedRunIndex >= 0 && selectedRunIndex < selectedRuns.size() &&
        !selectedRuns.at(selectedRunIndex).isEmpty() &&
        SamePoint(selectedRuns.at(selectedRunIndex).last().p2(), lastAcceptedPixel);
    selectedRuns.clear();
    columnSpans.clear();
    hasChunkJoin = false;
    reducedSegmentCount = 0;
    m_run.open = false;
    if (m_columns.enabled && hasLastPixel)
        StartColumnRun(PathEnd());
    if (selectedRunHasPoint) {
        // The open run goes on in this chunk; a zero-length segment at the
        // join keeps a run that already ended in a segment from leaving its
        // last point behind as a lone point.
        QVector<QLineF> run;
        if (runEndedInSegment)
            run.append(QLineF(lastAcceptedPixel, lastAcceptedPixel));
        selectedRuns.append(run);
        selectedRunIndex = 0;
        selectedRunOpen = true;
    }
    if (hasLastPixel) {
        // The join point was marked (and got its bars) in the previous chunk:
        // the lines, steps and runs go on from it without adding it again.
        hasChunkJoin = style.collectMarks;
        chunkJoin = lastAcceptedPixel;
    }
}

void ZCurveGeometry::AddCurvePoint(const QPointF& p, bool selected, const Style& style)
{
    currentPixel = p;
    if (selected) {
        if (!selectedRunOpen) {
            selectedRuns.append(QVector<QLineF>());
            selectedRunOpen = true;
            selectedRunIndex = selectedRuns.size() - 1;
        }
        if (selectedRunHasPoint && selectedRunIndex >= 0 && selectedRunIndex < selectedRuns.size())
            selectedRuns[selectedRunIndex].append(QLineF(lastAcceptedPixel, p));
        selectedRunHasPoint = true;
    } else {
        CloseSelectedRun();
        selectedRunOpen = false;
        selectedRunHasPoint = false;
    }
    if (style.collectMarks)
        markPoints.append(p);
    if (style.showConnectingLines)
        AddConnection(p, style);
    lastAcceptedPixel = p;
    hasLastPixel = true;
}

void ZCurveGeometry::AddConnection(const QPointF& p, const Style& style)
{
    const QPointF l = lastAcceptedPixel;
    const bool reducible = style.connectingLineStyle == 0 || style.connectingLineStyle == 3;
    if (!reducible && m_run.open) {
        FlushColumnRun();
        m_run.open = false;
    }
    switch (style.connectingLineStyle) {
    case 0:
        if (m_columns.enabled)
            AddReducedStraight(p);
        else if (hasLastPixel)
            curveSegments.append(QLineF(l, p));
        break;
    case 1:
        if (hasLastPixel) {
            const QPointF corner(l.x(), p.y());
            curveSegments.append(QLineF(l, corner));
            curveSegments.append(QLineF(corner, p));
        }
        break;
    case 2:
        if (hasLastPixel) {
            const QPointF corner(p.x(), l.y());
            curveSegments.append(QLineF(l, corner));
            curveSegments.append(QLineF(corner, p));
        }
        break;
    case 3:
    case 4:
        AddStep(p, style);
        break;
    case 5: {
        const double top = std::min(p.y(), baselinePoint.y());
        const double bottom = std::max(p.y(), baselinePoint.y());
        const QPointF topLeft(p.x() - halfBarWidthPixels, top);
        const QPointF topRight(p.x() + halfBarWidthPixels, top);
        const QPointF bottomRight(p.x() + halfBarWidthPixels, bottom);
        const QPointF bottomLeft(p.x() - halfBarWidthPixels, bottom);
        curveSegments.append(QLineF(topLeft, topRight));
        curveSegments.append(QLineF(topRight, bottomRight));
        curveSegments.append(QLineF(bottomRight, bottomLeft));
        curveSegments.append(QLineF(bottomLeft, topLeft));
        bars.append(QRectF(topLeft, bottomRight));
        break;
    }
    default:
        break;
    }
}

void ZCurveGeometry::AddStep(const QPointF& p, const Style& style)
{
    if (!stepStarted) {
        stepAnchor = p;
        stepStarted = true;
        return;
    }
    const QPointF l = lastAcceptedPixel;
    stepMidpoint = QPointF(l.x() + (p.x() - l.x()) * 0.5, l.y());
    if (m_columns.enabled && style.connectingLineStyle == 3) {
        // The two corners of the step join the column runs as the points of
        // a straight line do: its runs are the staircase's segments.
        const QPointF corner(stepMidpoint.x(), p.y());
        AddReducedVertex(stepAnchor, stepMidpoint);
        AddReducedVertex(stepMidpoint, corner);
        stepMidpoint = corner;
        stepAnchor = corner;
        return;
    }
    curveSegments.append(QLineF(stepAnchor, stepMidpoint));
    if (style.connectingLineStyle == 4) {
        const double base = baselinePoint.y();
        curveSegments.append(QLineF(stepAnchor, QPointF(stepAnchor.x(), base)));
        curveSegments.append(QLineF(stepMidpoint, QPointF(stepMidpoint.x(), base)));
        if (style.fillDescenderOrRectangle)
            bars.append(QRectF(stepAnchor, QPointF(stepMidpoint.x(), base)));
    }
    stepAnchor = stepMidpoint;
    stepMidpoint.setY(p.y());
    curveSegments.append(QLineF(stepAnchor, stepMidpoint));
    stepAnchor = stepMidpoint;
}

void ZCurveGeometry::SetPixelColumns(double scale, double offset, double visibleLeft, double visibleRight,
                                     bool spans)
{
    if (!(std::isfinite(scale) && scale != 0.0 && std::isfinite(offset)) || std::isnan(visibleLeft) ||
        std::isnan(visibleRight)) {
        ClearPixelColumns();
        return;
    }
    // Spans fill whole device pixels: only where a column is one pixel
    // wide and starts on a whole pixel of the drawing.
    spans = spans && scale == 1.0 && offset == std::floor(offset);
    const bool same = m_columns.enabled && m_columns.scale == scale && m_columns.offset == offset &&
                      m_columns.visibleLeft == visibleLeft && m_columns.visibleRight == visibleRight &&
                      m_columns.spans == spans;
    if (same)
        return;
    m_columns = PixelColumns{true, scale, offset, visibleLeft, visibleRight, spans};
    // The open run was measured in other columns: what it drew stays, and a
    // new run starts at the last point.
    FlushColumnRun();
    m_run.open = false;
    if (hasLastPixel)
        StartColumnRun(PathEnd());
}

void ZCurveGeometry::ClearPixelColumns()
{
    FlushColumnRun();
    m_columns.enabled = false;
    m_run.open = false;
}

void ZCurveGeometry::StartColumnRun(const QPointF& p)
{
    m_run.open = true;
    m_run.column = ColumnOf(p);
    m_run.count = 1;
    m_run.first = m_run.lowest = m_run.highest = m_run.last = p;
    m_run.lowestOrder = m_run.highestOrder = 0;
    m_run.emitted = 0;
    m_run.reduced = 0;
    m_run.pending = false;
    m_run.span = -1;
    m_run.joinSegment = -1;
    m_run.previousSpan = -1;
    m_run.joinFolded = false;
}

void ZCurveGeometry::AddReducedVertex(const QPointF& from, const QPointF& p)
{
    if (!hasLastPixel || !m_run.open) {
        if (hasLastPixel)
            curveSegments.append(QLineF(from, p));
        StartColumnRun(p);
        return;
    }
    if (ColumnOf(p) != m_run.column) {
        // Leaving the column: the segment to the new point is drawn as it
        // is, unless both runs it joins become spans side by side.
        FlushColumnRun();
        const int previousSpan = m_run.span;
        const int64_t previousColumn = m_run.column;
        const QPointF from = m_run.last;
        curveSegments.append(QLineF(from, p));
        StartColumnRun(p);
        if (previousSpan >= 0 && previousColumn != kRightOfView && m_run.column == previousColumn + 1) {
            m_run.joinSegment = curveSegments.size() - 1;
            m_run.previousSpan = previousSpan;
            m_run.joinFrom = from;
        }
        return;
    }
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
}

int ZCurveGeometry::JoinColumnRunSpaced(const ZPixelBlock& block, int begin, uint32_t& skipped)
{
    const int end = block.Count();
    if (!m_columns.enabled || !m_run.open || selectedRunOpen || !hasLastPixel || begin < 0 || begin >= end)
        return 0;
    // The device x range of the run's column: a point stays in it exactly
    // when ColumnOf names the run's column (floor(d) == c is c <= d < c + 1).
    const double left = m_columns.visibleLeft;
    const double right = m_columns.visibleRight;
    double from = -std::numeric_limits<double>::infinity();
    double to = left;
    if (m_run.column == kRightOfView) {
        from = std::max(left, right);
        to = std::numeric_limits<double>::infinity();
    } else if (m_run.column != kLeftOfView) {
        from = std::max(left, double(m_run.column));
        to = std::min(right, double(m_run.column) + 1.0);
    }
    const double* xs = block.Xs();
    const double* ys = block.Ys();
    const double spacing = block.Spacing();
    auto inColumn = [&](int k) {
        const double device = DeviceX(xs[k]);
        return (device >= from) & (device < to);
    };
    // Which points of a word lie in the column, worked out from a bit on as
    // the pass gets there (the bits below it are set).
    int columnWord = -1;
    int columnFrom = 64;
    uint64_t columnBits = 0;
    auto columnBitsOf = [&](int word, int bit) {
        if (word != columnWord || bit < columnFrom) {
            columnBits = block.ColumnBits(word, bit, m_columns.scale, m_columns.offset, from, to);
            columnWord = word;
            columnFrom = bit;
        }
        return columnBits;
    };

    // The run's state in locals, out of reach of the stores.
    double lastX = lastAcceptedPixel.x();
    double lastY = lastAcceptedPixel.y();
    double lowestX = m_run.lowest.x();
    double lowestY = m_run.lowest.y();
    double highestX = m_run.highest.x();
    double highestY = m_run.highest.y();
    int lowestOrder = m_run.lowestOrder;
    int highestOrder = m_run.highestOrder;
    int order = m_run.count;
    int dropped = 0;
    // The accepted points of a word (bits), in their order, that may take
    // the run's lowest or highest; rank is the order of the word's first
    // accepted point within the run. The lowest only falls and the highest
    // only rises, so a point that lies within both when the word is reached
    // can take neither: the word's lowest and highest y pass most words of a
    // dense column whole, and of the others only the points outside are
    // looked at, in their order. The points outside narrower bounds found
    // at an earlier visit of the word hold those outside the bounds now, and
    // serve again (each is tested once more).
    // Point k, the run's point number at, may take its lowest or highest.
    auto widen = [&](int k, int at) {
        const double y = ys[k];
        if (y < lowestY) {
            lowestX = xs[k];
            lowestY = y;
            lowestOrder = at;
        }
        if (y > highestY) {
            highestX = xs[k];
            highestY = y;
            highestOrder = at;
        }
    };
    int outsideWord = -1;
    int outsideFrom = 64;
    uint64_t outsideBits = 0;
    auto takeExtremes = [&](int word, uint64_t bits, int rank) {
        if (!((block.LowestY(word) < lowestY) | (block.HighestY(word) > highestY)))
            return;
        const int base = word << 6;
        const int from = ZPixelBlock::LowestBit(bits);
        if (word != outsideWord || from < outsideFrom) {
            outsideBits = block.OutsideBits(word, from, lowestY, highestY);
            outsideWord = word;
            outsideFrom = from;
        }
        for (uint64_t rest = bits & outsideBits; rest != 0; rest &= rest - 1) {
            const int b = ZPixelBlock::LowestBit(rest);
            const int k = base + b;
            widen(k, rank + ZPixelBlock::BitCount(bits & ((uint64_t(1) << b) - 1)));
        }
    };
    // Point k joins the run.
    auto accept = [&](int k) {
        widen(k, order);
        ++order;
        lastX = xs[k];
        lastY = ys[k];
    };

    // Points of one word accepted, in their order.
    auto acceptBits = [&](int word, uint64_t bits) {
        const int base = word << 6;
        takeExtremes(word, bits, order);
        order += ZPixelBlock::BitCount(bits);
        const int last = base + ZPixelBlock::HighestBit(bits);
        lastX = xs[last];
        lastY = ys[last];
    };
    // The points from p on, point p - 1 being the last accepted, a word at a
    // time: through the chain table four points at a time, and after three
    // dropped points in a row against the last accepted point itself, one
    // point at a time. Stops before a point that is not plain, before an
    // accepted point out of the column and before the point after a longer
    // run of dropped points (the caller drops the rest of a long run at
    // once); returns where it stopped.
    const ChainTable& table = TheChainTable();
    auto chainWords = [&](int p) {
        // The steps back to the last accepted point as the shift of their
        // outcome in a table entry (0, 16, 32 for one to three steps), or
        // the index of the last accepted point after three dropped points
        // in a row.
        uint32_t shift = 0;
        int lastAccepted = -1;
        while (p < end) {
            const int word = p >> 6;
            const int base = word << 6;
            const int bit = p & 63;
            const int n = std::min(64, end - base);
            // The plain points from bit on: the chain's points.
            const uint64_t notPlain = ~block.PlainWord(word) & ~((uint64_t(1) << bit) - 1);
            const int plainEnd = notPlain == 0 ? n : std::min(n, ZPixelBlock::LowestBit(notPlain));
            // Within the spacing of the point one, two and three steps back;
            // both points are plain here, so near is not far.
            const uint64_t near1 = ~block.FarWord(word);
            const uint64_t near2 = ~block.FarSecondWord(word);
            const uint64_t near3 = block.NearThirdWord(word);
            uint64_t accepted = 0;
            bool longRun = false;
            int b = bit;
            while (b < plainEnd) {
                if (lastAccepted >= 0) {
                    const int k = base + b;
                    if (!(std::abs(xs[k] - xs[lastAccepted]) + std::abs(ys[k] - ys[lastAccepted]) <=
                          spacing)) {
                        accepted |= uint64_t(1) << b;
                        lastAccepted = -1;
                        shift = 0;
                    } else if (k - lastAccepted >= kShortNearRun) {
                        longRun = true;
                    }
                    ++b;
                    if (longRun)
                        break;
                    continue;
                }
                if (b + 4 <= plainEnd) {
                    const uint32_t nears = uint32_t((near1 >> b) & 15u) | uint32_t((near2 >> b) & 15u) << 4 |
                                           uint32_t((near3 >> b) & 15u) << 8;
                    const uint32_t outcome = uint32_t(table.entries[nears] >> shift);
                    accepted |= uint64_t(outcome & 15u) << b;
                    if (outcome & kChainLost) {
                        b += (outcome >> 4) & 7u;
                        lastAccepted = base + b - 4;
                    } else {
                        shift = (outcome >> 8) & 63u;
                        b += 4;
                    }
                    continue;
                }
                const uint64_t nears = shift == 0 ? near1 : (shift == kChainStateStep ? near2 : near3);
                if ((nears >> b) & 1u) {
                    shift += kChainStateStep;
                    if (shift == kChainLostShift)
                        lastAccepted = base + b - 3;
                } else {
                    accepted |= uint64_t(1) << b;
                    shift = 0;
                }
                ++b;
            }
            // An accepted point out of the column ends the pass before it.
            int stop = b;
            const uint64_t out = accepted & ~columnBitsOf(word, bit);
            if (out != 0) {
                stop = ZPixelBlock::LowestBit(out);
                accepted &= (uint64_t(1) << stop) - 1;
            }
            dropped += stop - bit - ZPixelBlock::BitCount(accepted);
            if (accepted != 0)
                acceptBits(word, accepted);
            if (longRun || out != 0 || stop < n)
                return base + stop;
            p = base + n;
        }
        return p;
    };

    // Point k lies within the spacing of the last accepted point.
    auto near = [&](int k) { return std::abs(xs[k] - lastX) + std::abs(ys[k] - lastY) <= spacing; };
    int k = begin;
    while (k < end) {
        // The last accepted point is not point k - 1: point k is tested
        // against it.
        if (!block.IsPlain(k))
            break;
        if (near(k)) {
            ++dropped;
            ++k;
            // The points after it near the last accepted one too: a short
            // run (a wavy curve's) one by one, the rest of a longer run (a
            // smooth curve's many points per pixel) at once.
            const int shortEnd = std::min(end, k + kShortNearRun);
            while (k < shortEnd && block.IsPlain(k) && near(k)) {
                ++dropped;
                ++k;
            }
            if (k == shortEnd && k < end && block.IsPlain(k) && near(k)) {
                const int next = block.NearRunEnd(k + 1, lastX, lastY);
                dropped += next - k;
                k = next;
            }
            continue;
        }
        if (!inColumn(k))
            break;
        accept(k);
        k = chainWords(k + 1);
    }
    skipped += uint32_t(dropped);
    if (order != m_run.count) {
        const QPointF last(lastX, lastY);
        m_run.count = order;
        m_run.lowest = QPointF(lowestX, lowestY);
        m_run.highest = QPointF(highestX, highestY);
        m_run.lowestOrder = lowestOrder;
        m_run.highestOrder = highestOrder;
        m_run.last = last;
        m_run.pending = true;
        currentPixel = last;
        lastAcceptedPixel = last;
        selectedRunHasPoint = false;
    }
    return k - begin;
}

int ZCurveGeometry::JoinColumnRunSpaced(const double* xs, const double* ys, int count, double spacing,
                                        uint32_t& skipped)
{
    ZPixelBlock block;
    block.SetPixels(xs, ys, count, spacing);
    return JoinColumnRunSpaced(block, 0, skipped);
}

void ZCurveGeometry::FlushColumnRun()
{
    if (m_run.open && m_run.pending)
        EmitColumnRun();
}

void ZCurveGeometry::EmitColumnRun()
{
    m_run.pending = false;
    curveSegments.resize(std::max(0, curveSegments.size() - m_run.emitted));
    reducedSegmentCount -= m_run.reduced;
    m_run.emitted = 0;
    uint32_t represented = uint32_t(m_run.count - 1);
    const bool visible = m_run.column != kLeftOfView && m_run.column != kRightOfView;
    if (visible && m_columns.spans && m_run.count >= kDenseColumnPoints) {
        EmitColumnSpan(represented);
        return;
    }
    if (visible) {
        // first, the extremes in the order they came, last; each point once.
        struct Stop
        {
            int order;
            QPointF point;
        };
        Stop stops[4] = {{0, m_run.first},
                         {m_run.lowestOrder, m_run.lowest},
                         {m_run.highestOrder, m_run.highest},
                         {m_run.count - 1, m_run.last}};
        if (stops[2].order < stops[1].order)
            std::swap(stops[1], stops[2]);
        const Stop* previous = &stops[0];
        for (int i = 1; i < 4; ++i) {
            if (stops[i].order == previous->order)
                continue;
            curveSegments.append(QLineF(previous->point, stops[i].point));
            ++m_run.emitted;
            previous = &stops[i];
        }
    }
    m_run.reduced = represented - uint32_t(m_run.emitted);
    reducedSegmentCount += m_run.reduced;
}

void ZCurveGeometry::EmitColumnSpan(uint32_t represented)
{
    // The line through the run's points covers the column's rows from its
    // lowest to its highest point (first and last lie between them).
    double top = m_run.lowest.y();
    double bottom = m_run.highest.y();
    // The join from a span in the column to the left runs all but straight
    // down at these densities: it covers its rows up to where it crosses
    // into this column in the span before, and from there on in this one.
    if (!m_run.joinFolded && m_run.joinSegment >= 0 && m_run.joinSegment == curveSegments.size() - 1 &&
        m_run.previousSpan >= 0 && m_run.previousSpan < columnSpans.size()) {
        curveSegments.removeLast();
        m_run.joinSegment = -1;
        m_run.joinFolded = true;
        const QPointF& from = m_run.joinFrom;
        const double boundary = (double(m_run.column) - m_columns.offset) / m_columns.scale;
        const double dx = m_run.first.x() - from.x();
        const double t = dx > 0.0 ? std::clamp((boundary - from.x()) / dx, 0.0, 1.0) : 1.0;
        const double crossing = from.y() + t * (m_run.first.y() - from.y());
        ColumnSpan& before = columnSpans[m_run.previousSpan];
        before.top = std::min(before.top, crossing);
        before.bottom = std::max(before.bottom, crossing);
        m_run.joinFrom.setY(crossing);
    }
    if (m_run.joinFolded) {
        top = std::min(top, m_run.joinFrom.y());
        bottom = std::max(bottom, m_run.joinFrom.y());
        ++represented;
    }
    const ColumnSpan span{(double(m_run.column) - m_columns.offset) / m_columns.scale, top, bottom};
    if (m_run.span < 0) {
        m_run.span = columnSpans.size();
        columnSpans.append(span);
    } else {
        columnSpans[m_run.span] = span;
    }
    m_run.reduced = represented;
    reducedSegmentCount += m_run.reduced;
}

QVector<QPointF> ZCurveGeometry::ReducePolylineToColumns(const QVector<QPointF>& points, double scale,
                                                         double offset)
{
    if (!(std::isfinite(scale) && scale != 0.0 && std::isfinite(offset)))
        return points;
    QVector<QPointF> reduced;
    reduced.reserve(std::min(points.size(), 4096));
    const auto deviceX = [scale, offset](const QPointF& p) { return scale * p.x() + offset; };
    int i = 0;
    while (i < points.size()) {
        // The run of points from i on in one column (a point whose column is
        // not a number stands alone), and the two points on either side of
        // the column's centre, where a fill without antialiasing samples the
        // outline: kept, the outline crosses the centre where it did.
        const double column = std::floor(deviceX(points.at(i)));
        const double centre = column + 0.5;
        int lowest = i;
        int highest = i;
        int beforeCentre = deviceX(points.at(i)) < centre ? i : -1;
        int end = i + 1;
        while (end < points.size()) {
            const double x = deviceX(points.at(end));
            if (std::floor(x) != column)
                break;
            if (points.at(end).y() < points.at(lowest).y())
                lowest = end;
            if (points.at(end).y() > points.at(highest).y())
                highest = end;
            if (x < centre)
                beforeCentre = end;
            ++end;
        }
        // The first point after the centre: the run's first when none lies
        // before it, none when all do.
        const int afterCentre = beforeCentre < 0 ? i : (beforeCentre + 1 < end ? beforeCentre + 1 : -1);
        int stops[6] = {i, lowest, highest, beforeCentre, afterCentre, end - 1};
        std::sort(std::begin(stops), std::end(stops));
        int previous = -1;
        for (int stop : stops) {
            if (stop < 0 || stop == previous)
                continue;
            reduced.append(points.at(stop));
            previous = stop;
        }
        i = end;
    }
    return reduced;
}

void ZCurveGeometry::CloseSelectedRun()
{
    if (!selectedRunOpen || !selectedRunHasPoint)
        return;
    if (selectedRunIndex >= 0 && selectedRunIndex < selectedRuns.size()) {
        const QVector<QLineF>& run = selectedRuns.at(selectedRunIndex);
        if (!run.isEmpty() && SamePoint(run.last().p2(), lastAcceptedPixel))
            return;
    }
    loneSelectedPoints.append(lastAcceptedPixel);
}

ZCurveGeometry::Arms ZCurveGeometry::MakeArms(double minusUnits, double plusUnits, double pixelsPerUnit)
{
    Arms arms;
    const double a = std::isfinite(minusUnits) && minusUnits > 0.0 ? minusUnits : 0.0;
    const double b = std::isfinite(plusUnits) && plusUnits > 0.0 ? plusUnits : 0.0;
    arms.minus = a * pixelsPerUnit;
    arms.plus = b * pixelsPerUnit;
    const double m = a == 0.0 ? b : (b == 0.0 ? a : std::min(a, b));
    const double tick = std::min(m / 5.0 * pixelsPerUnit, kMaximumTickPixels);
    arms.plusTick = b != 0.0 ? tick : 0.0;
    arms.minusTick = a != 0.0 ? tick : 0.0;
    return arms;
}

void ZCurveGeometry::AddIndependentBar(const QPointF& p, const Arms& arms)
{
    independentErrorStems.append(QLineF(p.x() + arms.plus, p.y(), p.x() - arms.minus, p.y()));
    independentPlusTicks.append(
        QLineF(p.x() + arms.plus, p.y() - arms.plusTick, p.x() + arms.plus, p.y() + arms.plusTick));
    independentMinusTicks.append(
        QLineF(p.x() - arms.minus, p.y() - arms.minusTick, p.x() - arms.minus, p.y() + arms.minusTick));
}

void ZCurveGeometry::AddDependentBar(const QPointF& p, const Arms& arms)
{
    dependentErrorStems.append(QLineF(p.x(), p.y() - arms.plus, p.x(), p.y() + arms.minus));
    dependentUpperTicks.append(
        QLineF(p.x() - arms.plusTick, p.y() - arms.plus, p.x() + arms.plusTick, p.y() - arms.plus));
    dependentLowerTicks.append(
        QLineF(p.x() - arms.minusTick, p.y() + arms.minus, p.x() + arms.minusTick, p.y() + arms.minus));
}
