#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "Render/PlotArea/ZPlotArea.h"

#include <memory>

class KNLinearAxis;
class ZAxisDataBundle;
class KNRenderSet;

namespace ZData {
class IDataBundle;
}

// The game's plot: one dependent axis on the left with its render set, a
// time axis at the bottom, black axis drawing, and a data range that is
// always the axes' own range, so that scaling to the data never moves the
// view. Render-set notices go to the plot's owner (the line graph).
// GUI thread only.
class KNPlotArea : public ZPlotArea
{
    Q_OBJECT

public:
    // With withAxes the plot gets its dependent axis, its render set and a
    // game time axis; a bundle's input 0 becomes the independent measurement.
    // The bundle is the owner's and is not owned.
    KNPlotArea(QGraphicsItem* parent, IPlotAreaOwner* owner, ZData::IDataBundle* ownerBundle, bool withAxes);
    ~KNPlotArea() override;

    ZRenderSet* CreateRenderSet() override;
    ZLinearAxis* CreateLinearAxis(int orientation) override;
    // Minimum (independent min, dependent min) and maximum (independent max,
    // dependent max) of the axes' current ranges; always true.
    bool GetDataRange(double* minimum, double* maximum) override;
    // The line graph decides whether its render set shows new runs itself.
    bool AcceptsNewDataSets(ZRenderSet* set) override;

    // Step of the dependent axis (choice 1), the independent axis (2) or both
    // (0, only when both exist); other choices do nothing.
    void SetAxisStep(double step, int choice);
    // Copies the profile's time token into the first render set.
    void SetProfileTimeToken(const ZDataToken& token);
    KNRenderSet* GetFirstRenderSet() const;
    KNLinearAxis* GetFirstDependentAxis() const;
    KNLinearAxis* GetGameIndependentAxis() const;

    void SetProfileShown(bool shown) { m_profileShown = shown; }
    bool IsProfileShown() const { return m_profileShown; }
    ZData::IDataBundle* GetOwnerBundle() const { return m_ownerBundle; }

private:
    ZData::IDataBundle* m_ownerBundle;
    // The independent axis's view of the owner's bundle; the destructor
    // takes it from the axis before it goes.
    std::unique_ptr<ZAxisDataBundle> m_axisBundle;
    bool m_profileShown = true;
};
