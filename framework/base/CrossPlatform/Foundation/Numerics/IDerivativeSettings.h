#pragma once

// The user's choice of derivative algorithm, span and adaptivity for the
// derivatives the hardware computes. Setters store values unchecked; the
// derivative engine applies its limits when the values reach it.
class IDerivativeSettings
{
public:
    virtual int GetAlgorithm() const = 0;
    virtual void SetAlgorithm(int algorithm) = 0;
    virtual int GetSpan() const = 0;
    virtual void SetSpan(int span) = 0;
    virtual bool IsAdaptive() const = 0;
    virtual void SetAdaptive(bool adaptive) = 0;
    virtual ~IDerivativeSettings() = default;
};
