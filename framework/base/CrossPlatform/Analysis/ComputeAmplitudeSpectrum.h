#pragma once

// The one-sided amplitude spectrum of N equally spaced real samples, in
// place. values holds at least N + 1 doubles: element 0 is ignored on input,
// elements 1 to N are the samples in time order. On success element 0 holds
// the number of the strongest element among 2 .. N/2 + 1 (1 when no bin
// rises above zero; ties go to the lower bin), element 1 the absolute mean,
// element k + 1 the amplitude 2|F(k)|/N of bin k for k = 1 .. N/2 - 1, and
// element N/2 + 1 the Nyquist amplitude 2|F(N/2)|/N. Elements above N/2 + 1
// are scratch. Returns false, with the array untouched, when N is below 4 or
// not a power of two. No allocation; any thread.
bool ComputeAmplitudeSpectrum(double* values, unsigned int n);
