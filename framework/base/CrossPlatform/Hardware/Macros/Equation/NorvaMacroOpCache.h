/*
 * Evaluates its one child at each step and stores the pair whenever the child yields one.
 */
#pragma once

#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

// "cache": the child's latest pair, held over the steps where it has none.
class NorvaMacroOpCache : public NorvaMacroOperation
{
public:
    NorvaMacroOpCache() : NorvaMacroOperation(1) {}
    void Reset() override { m_hasCached = false; }
    bool Evaluate(const MacroDecodeContext& context) override
    {
        if (NorvaMacroOperation* child = GetChild(0)) {
            child->x = x;
            if (child->Evaluate(context)) {
                m_cachedX = child->x;
                m_cachedY = child->y;
                m_hasCached = true;
            }
        }
        // Until the child's first pair of a run the node has no value; afterwards it answers true
        // at each step, and x goes back to the stored pair's time.
        if (m_hasCached) {
            x = m_cachedX;
            y = m_cachedY;
        }
        return m_hasCached;
    }

private:
    bool m_hasCached = false;
    double m_cachedX = 0.0;
    double m_cachedY = 0.0;
};
