#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "Plot/ILinearAxisOwner.h"

#include <QFont>
#include <QPointF>
#include <QPointer>
#include <QString>

#include "Plot/ZLinearAxis.h"
class ZPlotArea;
class ZRenderSetAggregator;

// The unit of a plot that shows one dependent quantity against its own
// dependent axis. This is the side the plot area uses: attachment to a plot
// area and to the plot-level aggregator, the dependent axis (held weakly; the
// plot area owns the axes), the geometry refit and the texts of its undo
// steps. As the owner of its dependent axis it passes the interaction mode,
// the dependent-axis test and the auto-scaling permission on to its plot
// area. Not a Qt object; GUI thread only.
class ZRenderSet : public ILinearAxisOwner
{
public:
    ZRenderSet(ZPlotArea* plotArea, ZRenderSetAggregator* aggregator);
    ~ZRenderSet() override;
    ZRenderSet(const ZRenderSet&) = delete;
    ZRenderSet& operator=(const ZRenderSet&) = delete;

    void SetPlotArea(ZPlotArea* plotArea) { m_plotArea = plotArea; }
    ZPlotArea* GetPlotArea() const { return m_plotArea; }
    void SetRenderSetAggregator(ZRenderSetAggregator* aggregator) { m_aggregator = aggregator; }
    ZRenderSetAggregator* GetRenderSetAggregator() const { return m_aggregator; }

    // Installs the dependent axis. The previous axis, when it still exists
    // and is another one, is deleted.
    void SetDependentAxis(ZLinearAxis* axis);
    // Null once the axis is gone.
    ZLinearAxis* GetDependentAxis() const { return m_dependentAxis.data(); }

    // The extents of the set's shown data: minimum and maximum points
    // (independent, dependent) and whether any renderer holds data. False
    // when the set has no renderer that answers; a set without renderers
    // has none.
    virtual bool GetDataExtents(QPointF& minimum, QPointF& maximum, bool& hasData) const { return false; }

    // Fits the set's drawing to the data area's geometry.
    virtual void UpdateGeometryFromDataArea();
    void SetFont(const QFont& font) { m_font = font; }
    QFont GetFont() const { return m_font; }
    int GetInstanceId() const { return m_instanceId; }

    // The plot's independent measurement and its unit as last given to the set.
    virtual void SetIndependentToken(const ZDataToken& token, bool undoable) { m_independentToken = token; }
    const ZDataToken& GetIndependentToken() const { return m_independentToken; }
    virtual void SetIndependentUnitType(int unitType) { m_independentUnitType = unitType; }
    // The user changed the plot's independent measurement; a set without
    // renderers only takes the new token.
    virtual void UserRequestIndependentMeasurementChange(const ZDataToken& newToken,
                                                         const ZDataToken& replaced)
    {
        SetIndependentToken(newToken, true);
    }
    int GetIndependentUnitType() const { return m_independentUnitType; }

    // The texts of the set's undo steps.
    virtual QString GetCreationText() const { return QStringLiteral("ZRS Render Set Creation"); }
    virtual QString GetDeletionText() const { return QStringLiteral("ZRS Render Set Deletion"); }

    // ILinearAxisOwner
    bool IsAutoScalingAllowed(ZLinearAxis* axis) override;
    int GetOwnerInteractionMode() override;
    bool IsDependentAxis(ZLinearAxis* axis) override;
    IAxisDataBundle* GetOwnerDataBundle() override { return nullptr; }
    bool ShouldResetRangeOnMeasurement() override { return false; }
    double GetClockTimeOrigin() override;
    void OnAxisTokenAssigned(ZLinearAxis*, const ZDataToken&) override {}
    void OnAxisUnitTypeChanged(ZLinearAxis*, int) override {}

private:
    ZPlotArea* m_plotArea = nullptr;
    ZRenderSetAggregator* m_aggregator = nullptr;
    QPointer<ZLinearAxis> m_dependentAxis;
    QFont m_font;
    ZDataToken m_independentToken;
    int m_independentUnitType = -1;
    int m_instanceId = 0;
};
