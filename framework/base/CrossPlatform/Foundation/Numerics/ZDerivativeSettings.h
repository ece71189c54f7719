#pragma once

#include "Foundation/Numerics/IDerivativeSettings.h"
#include "Foundation/Xml/ISavable.h"

// Derivative settings saved in the document as the child element "Derivative"
// (attributes "Algorithm", "Span", "IsAdaptive"). Algorithm 0, span 5, not
// adaptive by default. Its owner serialises access.
class ZDerivativeSettings : public IDerivativeSettings, public ISavable
{
public:
    int GetAlgorithm() const override { return m_algorithm; }
    void SetAlgorithm(int algorithm) override { m_algorithm = algorithm; }
    int GetSpan() const override { return m_span; }
    void SetSpan(int span) override { m_span = span; }
    bool IsAdaptive() const override { return m_adaptive; }
    void SetAdaptive(bool adaptive) override { m_adaptive = adaptive; }

    // Appends the element "Derivative" to element.
    void Save(QDomElement& element) override;
    // Reads the first child "Derivative"; nothing changes without one. An
    // absent "Algorithm" counts as 0 and an absent "Span" as 5, a non-numeric
    // one as 0; "IsAdaptive" stays unchanged when absent or empty.
    void Load(const QDomElement& element) override;

private:
    int m_algorithm = 0;
    int m_span = 5;
    bool m_adaptive = false;
};
