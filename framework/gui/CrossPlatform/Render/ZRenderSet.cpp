#include "Render/ZRenderSet.h"

#include "Plot/ZLinearAxis.h"
#include "Render/ZPlotArea.h"

namespace {
int s_renderSetCounter = 0;
} // namespace

ZRenderSet::ZRenderSet(ZPlotArea* plotArea, ZRenderSetAggregator* aggregator)
    : m_plotArea(plotArea), m_aggregator(aggregator), m_instanceId(++s_renderSetCounter)
{
}

ZRenderSet::~ZRenderSet()
{
    // The axis belongs to the plot area; a set only stops owning it.
    if (m_dependentAxis && m_dependentAxis->GetOwner() == this)
        m_dependentAxis->SetOwner(nullptr);
}

void ZRenderSet::SetDependentAxis(ZLinearAxis* axis)
{
    ZLinearAxis* previous = m_dependentAxis.data();
    m_dependentAxis = axis;
    if (previous && previous != axis)
        delete previous;
}

void ZRenderSet::UpdateGeometryFromDataArea() {}

bool ZRenderSet::IsAutoScalingAllowed(ZLinearAxis*)
{
    return m_plotArea ? m_plotArea->IsAutoScalingAllowed(nullptr) : true;
}

int ZRenderSet::GetOwnerInteractionMode()
{
    return m_plotArea ? m_plotArea->GetOwnerInteractionMode() : 0;
}

bool ZRenderSet::IsDependentAxis(ZLinearAxis* axis)
{
    return m_plotArea ? m_plotArea->IsDependentAxis(axis) : (axis && !axis->IsHorizontal());
}

double ZRenderSet::GetClockTimeOrigin()
{
    return m_plotArea ? m_plotArea->GetClockTimeOrigin() : 0.0;
}
