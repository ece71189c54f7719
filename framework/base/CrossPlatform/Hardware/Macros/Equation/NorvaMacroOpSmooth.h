#pragma once

#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

#include <vector>

// "smooth(n, value)": the mean of the last n values (fewer at the start of a
// run). The window is sized once, on the first step that asks for one, and
// at most kMaxWindow long; a changed n takes effect at the next run.
class NorvaMacroOpSmooth : public NorvaMacroOperation
{
public:
    static constexpr int kMaxWindow = 10000;

    NorvaMacroOpSmooth() : NorvaMacroOperation(2) {}
    void Reset() override;
    bool Evaluate(const MacroDecodeContext& context) override;

private:
    int m_seen = 0;
    std::vector<double> m_window;
};
