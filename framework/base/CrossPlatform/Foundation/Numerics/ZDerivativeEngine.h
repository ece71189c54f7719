#pragma once

#include <QString>

#include <vector>

// One point of a sampled signal: x (time or independent variable) and value.
struct DerivativePoint
{
    double x = 0.0;
    double y = 0.0;
};

// The span an algorithm will use for a requested span: clamped to the
// algorithm's limits and, for algorithms that need an odd span, made odd
// within them. Issues a debug message when it differs from the request.
int ForceDerivativeSpan(int algorithm, int requestedSpan);

// "Norva Legacy" (0), "Averaging" (1), "Savitsky-Golay" (2), "Rizeriz" (3),
// "Norva Calculator Legacy" (4), "unknown" for any other number.
QString DerivativeAlgorithmName(int algorithm);

// Turns points fed one at a time in ascending x into first-derivative
// estimates over a sliding window of `span` points. Used by one thread at a
// time; engines on different threads do not interfere.
class ZDerivativeEngine
{
public:
    ZDerivativeEngine() = default;
    ZDerivativeEngine(const ZDerivativeEngine&) = delete;
    ZDerivativeEngine& operator=(const ZDerivativeEngine&) = delete;

    // Each of these restarts the engine (empties the window) when the value
    // changes; SetSpan restarts it in every case and ignores spans below 2.
    void SetAlgorithm(int algorithm);
    void SetMode(int mode);
    void SetSpan(int span);
    // While the window is shorter than the span, answer over the points
    // present (odd counts from 3 for an odd span, even counts from 2 otherwise).
    void SetAdaptive(bool adaptive) { m_adaptive = adaptive; }
    // Report the x of the window's middle point instead of the mean of its ends.
    void SetCentered(bool centred);

    int GetAlgorithm() const { return m_algorithm; }
    int GetMode() const { return m_mode; }
    int GetSpan() const { return m_span; }
    bool IsAdaptive() const { return m_adaptive; }
    bool IsCentered() const { return m_centred; }
    int GetPointCount() const { return int(m_window.size() - m_first); }

    // Empties the window, forces the span to the algorithm's limits and
    // selects the coefficient table; also the restart at the start of new data.
    void Recompute();
    // Adds a point; true when a derivative was produced into out.
    bool Compute(const DerivativePoint& point, DerivativePoint& out);
    // Once no point will come: one more derivative from the points left in
    // the window (each call over two fewer points); false when too few are left.
    bool Finish(DerivativePoint& out);

private:
    bool ComputeWithSpan(const DerivativePoint& point, DerivativePoint& out, int span);
    const DerivativePoint& At(int i) const { return m_window[m_first + size_t(i)]; }
    void DropOldest();

    bool m_adaptive = false;
    bool m_centred = false;
    int m_algorithm = 1;
    int m_mode = 0;
    int m_span = 3;
    int m_centreIndex = 0;
    const double* m_table = nullptr;
    // Points oldest first from m_first on; dropped points are compacted away
    // now and then, so the window keeps its capacity.
    std::vector<DerivativePoint> m_window;
    size_t m_first = 0;
};
