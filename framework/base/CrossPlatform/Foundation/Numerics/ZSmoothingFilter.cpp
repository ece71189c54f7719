/*
 * Smooths samples with weights taken from a least-squares polynomial fit around each one.
 * SetCurrentLength derives the half width and the symmetric weights together, and the two must
 * stay in step. SmoothColumn first fits the window to the column length, then uses the symmetric
 * weights in the middle and separately computed lopsided ones near the ends. The lopsided sets
 * share one scratch buffer, so each must be used up before the next is requested.
 */
#include "Foundation/Numerics/ZSmoothingFilter.h"

#include <cmath>

namespace {

const int kOrder = 4;

// Solves the (n x n) system a·x = b in place by Gaussian elimination with
// partial pivoting on rows scaled by their largest element. The systems here
// are never singular: the degree is kept below the window's sample count.
void Solve(double a[kOrder + 1][kOrder + 1], double b[kOrder + 1], int n)
{
    double scale[kOrder + 1];
    for (int i = 0; i < n; ++i) {
        double largest = 0.0;
        for (int j = 0; j < n; ++j)
            largest = std::max(largest, std::fabs(a[i][j]));
        scale[i] = largest > 0.0 ? 1.0 / largest : 1.0;
    }
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        double best = -1.0;
        for (int row = col; row < n; ++row) {
            // Weighed relative to the row's own size, because the rows hold sums of different
            // powers: for wide windows the sums of k^4 dwarf the plain sample count and would win
            // the pivot by magnitude alone.
            const double weight = std::fabs(a[row][col]) * scale[row];
            if (weight > best) {
                best = weight;
                pivot = row;
            }
        }
        if (pivot != col) {
            for (int j = 0; j < n; ++j)
                std::swap(a[pivot][j], a[col][j]);
            std::swap(b[pivot], b[col]);
            // The scale belongs to the row, so it has to move with it.
            std::swap(scale[pivot], scale[col]);
        }
        for (int row = col + 1; row < n; ++row) {
            const double factor = a[row][col] / a[col][col];
            for (int j = col; j < n; ++j)
                a[row][j] -= factor * a[col][j];
            b[row] -= factor * b[col];
        }
    }
    for (int row = n - 1; row >= 0; --row) {
        double sum = b[row];
        for (int j = row + 1; j < n; ++j)
            sum -= a[row][j] * b[j];
        b[row] = sum / a[row][row];
    }
}

// Weights of offsets -left .. +right for the value of the least-squares
// polynomial at offset 0.
void ComputeCoefficients(int left, int right, std::vector<double>& out)
{
    // A fit of this degree needs degree + 1 samples, or the system would be singular. With five
    // samples the curve meets every one, so the weights are 1 at offset 0 and 0 elsewhere, apart
    // from rounding.
    const int degree = std::min(kOrder, left + right);
    const int n = degree + 1;
    double powerSums[2 * kOrder + 1] = {};
    for (int k = -left; k <= right; ++k) {
        double power = 1.0;
        for (int p = 0; p <= 2 * degree; ++p) {
            powerSums[p] += power;
            power *= k;
        }
    }
    double a[kOrder + 1][kOrder + 1];
    double b[kOrder + 1] = {};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            a[i][j] = powerSums[i + j];
    // Solving against 1, 0, 0, ... gives a polynomial whose value at k is the weight of offset k,
    // so one solve serves the whole window. For left = right = 1 it is 1 - k * k, giving weights
    // 0, 1, 0.
    b[0] = 1.0;
    Solve(a, b, n);
    out.resize(size_t(left + right + 1));
    for (int k = -left; k <= right; ++k) {
        double value = b[degree];
        for (int p = degree - 1; p >= 0; --p)
            value = value * k + b[p];
        out[size_t(k + left)] = value;
    }
}

inline double Dot(const double* weights, const double* samples, int count)
{
    double sum = 0.0;
    for (int k = 0; k < count; ++k)
        sum += weights[k] * samples[k];
    return sum;
}

} // namespace

ZSmoothingFilter::ZSmoothingFilter()
{
    // Needed here because SetLengthAndMode returns early when asked for the default length and
    // mode, without computing weights.
    ComputeCoefficients(m_half, m_half, m_centred);
}

void ZSmoothingFilter::SetCurrentLength(int length)
{
    m_currentLength = length;
    m_oddLength = length | 1;
    m_half = length / 2;
    ComputeCoefficients(m_half, m_half, m_centred);
}

bool ZSmoothingFilter::SetLengthAndMode(int length, int mode)
{
    if (length < 2 || length > GetMaximumLength())
        return false;
    if (length == m_requestedLength && mode == m_mode)
        return true;
    m_requestedLength = length;
    m_mode = mode;
    if (length != m_currentLength)
        SetCurrentLength(length);
    return true;
}

bool ZSmoothingFilter::FitToDataLength(int count)
{
    if (count < m_requestedLength) {
        if (count <= 2)
            return false;
        // The largest odd length the data can fill: 6 samples under a requested length of 7 give a
        // window of 5.
        const int length = (count % 2 == 1) ? count : count - 1;
        if (length == m_currentLength)
            return false;
        SetCurrentLength(length);
        return true;
    }
    if (m_currentLength == m_requestedLength)
        return false;
    SetCurrentLength(m_requestedLength);
    return true;
}

bool ZSmoothingFilter::WindowBounds(int index, int count, int& left, int& right) const
{
    if (count < m_oddLength)
        return false;
    // Left and right add up to 2 * m_half in every case. With a half of 2 and 10 samples, index 1
    // gets 1 and 3, index 9 gets 4 and 0; an index outside the data is treated as the nearest end.
    left = m_half;
    right = m_half;
    if (index < m_half) {
        left = index < 0 ? 0 : index;
        right = 2 * m_half - left;
    } else if (index > count - 1 - m_half) {
        right = index > count - 1 ? 0 : count - 1 - index;
        left = 2 * m_half - right;
    }
    return true;
}

const double* ZSmoothingFilter::GetCoefficients(int left, int right)
{
    if (left < 0 || right < 0 || left > GetMaximumLength() || right > GetMaximumLength())
        return nullptr;
    if (left == m_half && right == m_half)
        return m_centred.data();
    ComputeCoefficients(left, right, m_scratch);
    return m_scratch.data();
}

double ZSmoothingFilter::Apply(int left, int right, const double* samples, int count)
{
    if (!samples || left < 0 || right < 0 || count != left + right + 1)
        return 0.0;
    const double* c = GetCoefficients(left, right);
    if (!c)
        return 0.0;
    return Dot(c, samples, count);
}

bool ZSmoothingFilter::SmoothColumn(const double* samples, int count, double* out)
{
    if (!samples || !out || count < 0)
        return false;
    FitToDataLength(count);
    if (count < m_oddLength)
        return false;
    const int window = 2 * m_half + 1;
    // The ends first: their windows slide inwards, each with its own weights.
    for (int i = 0; i < m_half; ++i) {
        // Written while later windows still have to read samples[i], which is why out may not
        // overlap samples.
        out[i] = Dot(GetCoefficients(i, 2 * m_half - i), samples, window);
        const int last = count - 1 - i;
        out[last] = Dot(GetCoefficients(2 * m_half - i, i), samples + count - window, window);
    }
    const double* c = m_centred.data();
    for (int i = m_half; i < count - m_half; ++i)
        out[i] = Dot(c, samples + i - m_half, window);
    return true;
}
