#pragma once

#include "DataStore/Values/ZDataValue.h"

#include <QVector>

class ZSmoothingFilter;

// Smoothing of sample values with a ZSmoothingFilter, as the smooth transform
// and the smoothing adapter apply it: the smoothed value of samples[left] of a
// window of left + right + 1 samples (from ZSmoothingFilter::WindowBounds).
// Terms are accumulated with sample-value arithmetic, so an empty sample makes
// the result empty and attribute bits are ORed; the result then keeps only the
// attribute bits that the smoothed sample itself carries. A window whose size
// does not match the bounds gives a real 0.0. Used by the filter's thread.
ZDataValue ApplySmoothing(ZSmoothingFilter& filter, int left, int right, const QVector<ZDataValue>& samples);
