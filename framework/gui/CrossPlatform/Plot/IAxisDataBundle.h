#pragma once

class QDomElement;
class ZDataToken;
struct ZDataAdapterDescriptor;

// The side of a two-dimensional data bundle that an axis uses on its data
// channel (0 independent, 1 dependent). The bundle library implements it;
// tests use a fake.
class IAxisDataBundle
{
public:
    virtual ~IAxisDataBundle() = default;
    virtual void SetInputToken(int channel, const ZDataToken& token) = 0;
    // The null token when there is no such channel.
    virtual ZDataToken GetInputToken(int channel) const = 0;
    virtual void SetInputUnitType(int channel, int unitType) = 0;
    // -1 when there is no such channel.
    virtual int GetInputUnitType(int channel) const = 0;
    virtual bool IsClockTimeInput(int channel) const = 0;
    // Adds, removes or sets an adapter on the channel's input, as the
    // descriptor says; false when nothing changed (or no such channel).
    virtual bool ApplyAdapterDescriptor(int channel, const ZDataAdapterDescriptor& descriptor) = 0;
    // The bundle's own elements, written into and read from the axis element.
    virtual void SaveInto(QDomElement& element) const = 0;
    virtual void LoadFrom(const QDomElement& element) = 0;
};
