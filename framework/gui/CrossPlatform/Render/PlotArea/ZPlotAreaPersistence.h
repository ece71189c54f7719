#pragma once

#include "Render/PlotArea/ZPlotArea.h"

// The plot area's element in a document: "ZPlotArea" with the plot-wide
// settings, the curve-fit selections and the axes and render sets as
// children. GUI thread only.
class ZPlotAreaPersistence
{
public:
    explicit ZPlotAreaPersistence(ZPlotArea& owner);
    ZPlotAreaPersistence(const ZPlotAreaPersistence&) = delete;
    ZPlotAreaPersistence& operator=(const ZPlotAreaPersistence&) = delete;

    // Stores the record and passes its enabled flag on to the plot-wide
    // renderer properties' show-curve-fits value.
    void SetCurveFitSelections(const ZCurveFitSelections& selections);
    // Appends the element "ZPlotArea": behaviour settings, axis counts and
    // locks, the curve-fit selections, the data area's appearance, the
    // independent axis, the plot-wide renderer properties and one
    // "ZPlotAreaRenderSet" per render set. Changes nothing but the checked
    // map of the curve-fit selections, which may gain false entries.
    void Save(QDomNode& parent);
    // Reads the first "ZPlotArea" child of the parent into this plot area
    // (expected freshly built, with the application's first render set):
    // adds the saved dependent axes and render sets to those present and
    // overwrites the settings. False, with the reason in error and the log,
    // and the plot area untouched, when the element is missing or broken (an
    // integer attribute that is not a number, a render-set container without
    // its set).
    bool Load(const QDomNode& parent, QString* error);

private:
    ZPlotArea& m_plot;
};
