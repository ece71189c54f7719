// The minimiser takes its work storage once per call, whatever the number
// of iterations: the heap allocations of a fit are counted by the global
// operator new of this test program (every form that pairs with a plain
// operator delete; all go through malloc and free).
#include "Analysis/lmmin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

// ThreadSanitizer's runtime defines operator new itself: under it nothing is
// counted and the count is not asserted.
#if defined(__SANITIZE_THREAD__)
#define LMMIN_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LMMIN_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef LMMIN_COUNTS_ALLOCATIONS
#define LMMIN_COUNTS_ALLOCATIONS 1
#endif

namespace lmminAllocation {

// Counted on the thread that set it (null elsewhere).
thread_local std::atomic<int>* counter = nullptr;

void* Allocate(std::size_t size)
{
    if (counter)
        ++*counter;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace lmminAllocation

#if LMMIN_COUNTS_ALLOCATIONS
void* operator new(std::size_t size)
{
    return lmminAllocation::Allocate(size);
}
void* operator new[](std::size_t size)
{
    return lmminAllocation::Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return lmminAllocation::Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return lmminAllocation::Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
#endif

namespace lmminAllocation {

// A sum of exponentials over points given once, so that Evaluate itself
// allocates nothing.
class Decay : public lmmin
{
public:
    Decay(int count)
    {
        for (int i = 0; i < count; ++i) {
            x.push_back(i * 0.25);
            y.push_back(2.0 * std::exp(-0.7 * x.back()) + 0.3 * std::exp(-0.05 * x.back()) + 0.1);
        }
    }
    void Evaluate(const double* p, int m, double* f, int*, int) override
    {
        for (int i = 0; i < m; ++i)
            f[i] = y[size_t(i)] -
                   (p[0] + p[1] * std::exp(-p[3] * x[size_t(i)]) + p[2] * std::exp(-p[4] * x[size_t(i)]));
    }
    std::vector<double> x, y;
};

TEST(lmminAllocation, AFitAllocatesItsWorkStorageOnceWhateverItsIterations)
{
    if (!LMMIN_COUNTS_ALLOCATIONS)
        GTEST_SKIP() << "the sanitizer's runtime owns operator new";
    for (int points : {8, 16, 200}) {
        Decay problem(points);
        double par[5] = {0.0, 1.0, 1.0, 1.0, 0.1};
        double err[5];
        const double tol = 30 * DBL_EPSILON;
        const lm_control_struct control{tol, tol, tol, tol, 100.0, 10000, 1, 0};
        lm_status_struct status{};
        std::atomic<int> allocations{0};
        counter = &allocations;
        problem.Minimize(5, par, points, err, &control, &status);
        counter = nullptr;
        EXPECT_GT(status.nfev, 30) << points;       // many iterations...
        EXPECT_LE(allocations.load(), 2) << points; // ...one block of doubles, one of pivots
    }
}

} // namespace lmminAllocation
