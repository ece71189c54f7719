#include "Hardware/Macros/Equation/NorvaMacroOpSmooth.h"

#include <algorithm>
#include <cmath>

void NorvaMacroOpSmooth::Reset()
{
    m_seen = 0;
    std::vector<double>().swap(m_window);
}

bool NorvaMacroOpSmooth::Evaluate(const MacroDecodeContext& context)
{
    if (!EvaluateChildren(2, context))
        return false;
    const double b = ChildY(1);
    x = ChildX(1);
    if (m_window.empty()) {
        // The comparison is false for a length that is no number.
        const double wanted = ChildY(0) + 0.001;
        if (!(wanted >= 2.0)) {
            y = b;
            return true;
        }
        m_window.assign(size_t(std::min(wanted, double(kMaxWindow))), 0.0);
    }
    if (!std::isfinite(b))
        return false;
    const int length = int(m_window.size());
    m_window[size_t(m_seen % length)] = b;
    // Wraps well before the counter could overflow, keeping "seen >= length".
    m_seen = m_seen >= length ? length + (m_seen + 1 - length) % length : m_seen + 1;
    const int filled = std::min(m_seen, length);
    double total = 0.0;
    for (int i = 0; i < filled; ++i)
        total += m_window[size_t(i)];
    y = total / double(filled);
    return true;
}
