#pragma once

#include "Plot/ZLinearAxis.h"

class KNPlotArea;

// An axis of the game's graph: black grid and scale values, no minor
// divisions, and the unit step that one zoom request moves the axis by.
// GUI thread only.
class KNLinearAxis : public ZLinearAxis
{
    Q_OBJECT

public:
    // orientation 1 horizontal (the time axis), 0 vertical.
    KNLinearAxis(KNPlotArea* plotArea, int orientation);
    ~KNLinearAxis() override;

    KNPlotArea* GetCreatingPlotArea() const { return m_creatingPlotArea; }
    bool IsIndependentAxis() const { return IsHorizontal(); }

    // The step a zoom request larger than 0.3 of it changes the axis by.
    void SetUnitStep(double step) { m_unitStep = step; }
    double GetUnitStep() const { return m_unitStep; }

    // Widens [minimum, maximum] on both ends by the units that 10 pixels of
    // this axis show for that range. Ends that are not finite stay as given.
    virtual void WidenRangeByPixels(double& minimum, double& maximum) const;

public slots:
    // Keeps the game's black drawing whatever colours the appearance sets.
    void UpdateColorAppearance(bool isPrinterFriendly);

private:
    KNPlotArea* m_creatingPlotArea;
    double m_unitStep = 1.0;
};
