#pragma once

// Loops over plain arrays of numbers that are built for the baseline
// instruction set and again for wider vector units, the copy the processor
// runs being picked when the program loads. The same operations in the same
// order (none of the clones may fuse a multiply and an add), so every copy
// gives the same values.
//   KINETRA_WIDE_LOOPS    baseline and AVX2.
//   KINETRA_WIDEST_LOOPS  baseline, AVX2 and AVX-512, for loops whose cost is
//                         one slow instruction per number (square roots).
// ThreadSanitizer builds keep one copy: the loader picks a copy before the
// sanitizer's runtime is ready, which crashes those builds at start.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KINETRA_NO_WIDE_LOOPS
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define KINETRA_NO_WIDE_LOOPS
#endif
#if defined(__x86_64__) && defined(__ELF__) && defined(__has_attribute) && !defined(KINETRA_NO_WIDE_LOOPS)
#if __has_attribute(target_clones)
#define KINETRA_WIDE_LOOPS __attribute__((target_clones("avx2", "default")))
#define KINETRA_WIDEST_LOOPS __attribute__((target_clones("avx512f", "avx2", "default")))
#endif
#endif
#ifndef KINETRA_WIDE_LOOPS
#define KINETRA_WIDE_LOOPS
#define KINETRA_WIDEST_LOOPS
#endif
// Helpers of such loops: inlined, so that they are built for each copy.
#define KINETRA_LOOP_INLINE inline __attribute__((always_inline))
