#pragma once

#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoStack.h"
#include "Render/Contracts/IPlotAreaOwner.h"
#include "Render/PlotArea/ZAxisUsage.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"

#include <QGraphicsScene>
#include <QList>
#include <functional>
#include <memory>

// An owner that records the number of every operation the plot area sends,
// with the usages of the axis notices, and answers with what the test sets.
class RecordingPlotAreaOwner : public IPlotAreaOwner
{
public:
    void OnPlotAreaDestroying(ZPlotArea*) override { operations.append(1); }
    void OnVerticalAxisSizeChanged(ZPlotArea*) override { operations.append(3); }
    void OnHorizontalAxisSizeChanged(ZPlotArea*) override { operations.append(4); }
    void OnLayoutChanged(ZPlotArea* plotArea) override
    {
        operations.append(5);
        if (onLayoutChanged)
            onLayoutChanged(plotArea);
    }
    void GetDataAreaMargins(double& left, double& right) override
    {
        operations.append(6);
        left = leftMargin;
        right = rightMargin;
    }
    void OnPlotFocusChanged(ZPlotArea*, bool hasFocus) override { operations.append(hasFocus ? 11 : -11); }
    void OnDependentAxisRemoved(ZPlotArea*, const ZAxisUsage& usage) override
    {
        operations.append(17);
        usages.append(usage);
    }
    void OnDependentAxisAdded(ZPlotArea*, const ZAxisUsage& usage) override
    {
        operations.append(20);
        usages.append(usage);
    }
    void OnIndependentMeasurementChanged(ZPlotArea*, const ZDataToken&) override { operations.append(55); }
    void OnIndependentUnitChanged(ZPlotArea*, int unitType) override
    {
        operations.append(56);
        units.append(unitType);
    }
    bool ShouldResetRangeOnMeasurement() override { return resetRangeOnMeasurement; }
    int GetInteractionMode() override { return interactionMode; }
    bool GetHighlightOnHover() override { return highlightOnHover; }
    // The user's fitting request (recorded as 100), the repaint notices
    // (101 rescaled, 102 appearance, 103 and -103 the highlight on and off).
    bool RequestAutoScale(ZPlotArea*) override
    {
        operations.append(100);
        return takesAutoScale;
    }
    void OnPlotAreaRescaled(ZPlotArea*) override { operations.append(101); }
    void OnPlotAreaAppearanceChanged(ZPlotArea*) override { operations.append(102); }
    void OnHoverHighlightChanged(ZPlotArea*, bool shown) override { operations.append(shown ? 103 : -103); }
    bool IsOwnerBusy() override { return busy; }

    QList<int> operations;
    QList<ZAxisUsage> usages;
    double leftMargin = 0.0;
    double rightMargin = 0.0;
    int interactionMode = 0;
    bool highlightOnHover = false;
    bool resetRangeOnMeasurement = false;
    bool takesAutoScale = false;
    bool busy = false;
    QList<int> units;
    std::function<void(ZPlotArea*)> onLayoutChanged;
};

// An axis with a thickness the test chooses.
class SizedAxis : public ZLinearAxis
{
public:
    SizedAxis(ZPlotArea* plotArea, bool horizontal, double thickness)
        : ZLinearAxis(plotArea, plotArea, plotArea, horizontal, true), thickness(thickness)
    {
        InitializeDataSelector();
    }
    double GetThickness() override { return thickness; }
    double thickness;
};

// A render set that notes, when it dies, whether its dependent axis was
// still alive.
class WatchedRenderSet : public ZRenderSet
{
public:
    WatchedRenderSet(ZPlotArea* plotArea, std::shared_ptr<QList<bool>> axisAliveAtDeath)
        : ZRenderSet(plotArea, nullptr), m_log(std::move(axisAliveAtDeath))
    {
    }
    ~WatchedRenderSet() override { m_log->append(GetDependentAxis() != nullptr); }

private:
    std::shared_ptr<QList<bool>> m_log;
};

// A plot area whose new dependent axes have the thicknesses the test queues
// (30 when the queue is empty) and whose render sets are watched.
class TestPlotArea : public ZPlotArea
{
public:
    explicit TestPlotArea(IPlotAreaOwner* owner) : ZPlotArea(nullptr, owner) {}
    ZLinearAxis* CreateLinearAxis(int orientation) override
    {
        const double thickness = thicknesses.isEmpty() ? 30.0 : thicknesses.takeFirst();
        return new SizedAxis(this, orientation == 1, thickness);
    }
    ZRenderSet* CreateRenderSet() override { return new WatchedRenderSet(this, renderSetDeaths); }
    // Places a new dependent axis directly (no undo step).
    ZLinearAxis* AddAxis(int role, double thickness, int index = -1)
    {
        auto* axis = new SizedAxis(this, false, thickness);
        AddDependentAxis(axis, ZAxisUsage(this, role, index));
        return axis;
    }

    QList<double> thicknesses;
    std::shared_ptr<QList<bool>> renderSetDeaths = std::make_shared<QList<bool>>();
};

// Switches the undo stack on for one test and back off after it.
class UndoStackOn
{
public:
    UndoStackOn() { ZUndoStack::Initialize(true); }
    ~UndoStackOn() { ZUndoStack::DestroyInstance(); }
    int Steps() const { return ZUndoStack::Instance()->GetMainStack()->count(); }
};
