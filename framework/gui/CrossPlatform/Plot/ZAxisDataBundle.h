#pragma once

#include "Plot/IAxisDataBundle.h"

class ZDataBundle;

// The axis side of a bundle of the data store: an axis's data channel is the
// bundle input of the same number. A plot area hands it to its independent
// axis over its owner's bundle, so that the axis's measurement is what the
// plot's curves read their abscissae from. The bundle is not owned and may
// be null (every channel then reads as missing). GUI thread.
class ZAxisDataBundle : public IAxisDataBundle
{
public:
    explicit ZAxisDataBundle(ZDataBundle* bundle) : m_bundle(bundle) {}

    void SetInputToken(int channel, const ZDataToken& token) override;
    ZDataToken GetInputToken(int channel) const override;
    void SetInputUnitType(int channel, int unitType) override;
    int GetInputUnitType(int channel) const override;
    // Whether the channel's column counts clock time (a date-time column).
    bool IsClockTimeInput(int channel) const override;
    bool ApplyAdapterDescriptor(int channel, const ZDataAdapterDescriptor& descriptor) override;
    void SaveInto(QDomElement& element) const override;
    void LoadFrom(const QDomElement& element) override;

private:
    bool HasChannel(int channel) const;

    ZDataBundle* m_bundle;
};
