#pragma once

#include <limits>

// The non-finite doubles that the drawing and scaling tests feed in.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
