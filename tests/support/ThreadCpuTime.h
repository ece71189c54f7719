#pragma once

#include <algorithm>
#include <ctime>

// The processor time the calling thread spends in `work`, in seconds: the
// least of `runs` runs, so that neither other programs on a loaded machine
// nor one slow run count against it. Tests compare two sizes of one input
// with it to show that a cost grows in proportion to the input.
template <typename Work> double LeastThreadCpuSeconds(Work&& work, int runs = 3)
{
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    double least = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double start = now();
        work();
        least = std::min(least, now() - start);
    }
    return least;
}
