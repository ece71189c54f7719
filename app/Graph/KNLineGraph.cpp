#include "Graph/KNLineGraph.h"

#include "Game/KNProfile.h"

KNLineGraph::KNLineGraph()
{
    setAcceptDrops(false);
}

KNLineGraph::~KNLineGraph() = default;

void KNLineGraph::ShowProfile(const KNProfile& profile, const Namespaces::ZNumberedObjectID& runId)
{
    Q_UNUSED(profile);
    Q_UNUSED(runId);
}

QPointF KNLineGraph::GetDataAreaTopLeft() const
{
    return QPointF();
}

void KNLineGraph::SlotProfileChanged(const KNProfile& profile)
{
    Q_UNUSED(profile);
}
