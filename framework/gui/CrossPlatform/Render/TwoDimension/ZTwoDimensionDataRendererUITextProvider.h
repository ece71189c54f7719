#pragma once

#include <QString>

// The fixed texts of a two-dimensional renderer: the labels of its statistics
// lines and two value formats. A subclass may give its own.
class ZTwoDimensionDataRendererUITextProvider
{
public:
    virtual ~ZTwoDimensionDataRendererUITextProvider() = default;
    virtual QString GetMinimumText() const { return QStringLiteral("ZTDDR Minimum"); }
    virtual QString GetMaximumText() const { return QStringLiteral("ZTDDR Maximum"); }
    virtual QString GetMeanText() const { return QStringLiteral("ZTDDR Mean"); }
    virtual QString GetStandardDeviationText() const { return QStringLiteral("ZTDDR Standard Deviation"); }
    virtual QString GetValueWithUnitsFormat() const { return QStringLiteral("ZTDDR %1: %2 %3"); }
    virtual QString GetValueFormat() const { return QStringLiteral("ZTDDR %1: %2"); }
};
