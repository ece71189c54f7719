#pragma once

#include <limits>

// The infinity that the renderer tests place against their axes.
constexpr double kInf = std::numeric_limits<double>::infinity();
