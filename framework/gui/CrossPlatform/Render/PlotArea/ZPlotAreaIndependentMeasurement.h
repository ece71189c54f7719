#pragma once

#include "Render/PlotArea/ZPlotArea.h"

// The measurement a plot area's independent axis shows: its name, token and
// unit name, setting it, and the person's requests to change it, its
// adapter or its unit, each as one undo step that reaches every render set.
// GUI thread only.
class ZPlotAreaIndependentMeasurement
{
public:
    explicit ZPlotAreaIndependentMeasurement(ZPlotArea& owner);
    ZPlotAreaIndependentMeasurement(const ZPlotAreaIndependentMeasurement&) = delete;
    ZPlotAreaIndependentMeasurement& operator=(const ZPlotAreaIndependentMeasurement&) = delete;

    // Names the measurement of the token (empty when the repository knows no
    // such source), gives the token to the independent axis and tells the owner.
    void Set(const ZDataToken& token);
    // Only a horizontal axis's request changes the independent measurement.
    void RequestChange(ZLinearAxis* axis, const ZDataToken& newToken, const ZDataToken& replaced);
    // The independent axis's adapter is the plot's; a dependent axis's is its
    // render set's.
    void RequestAdapterChange(ZLinearAxis* axis, const ZDataAdapterDescriptor& descriptor);
    void RequestUnitChange(int unitType);
    QString GetUnitName() const;
    // The default token without an axis or a data bundle.
    ZDataToken GetToken() const;

private:
    ZPlotArea& m_plot;
};
