#pragma once

#include "DataStore/RunParameters/ZNumberedObjectID.h"

#include <QGraphicsWidget>
#include <QPointF>

class KNProfile;

// The game's line graph: the target profile in black and the live run in
// red against time, in the upper part of the game view.
class KNLineGraph : public QGraphicsWidget
{
    Q_OBJECT

public:
    KNLineGraph();
    ~KNLineGraph() override;

    // Binds the profile's target, its time column and the run's live
    // measurement to the graph.
    void ShowProfile(const KNProfile& profile, const Namespaces::ZNumberedObjectID& runId);
    // The top-left corner of the plot's data area, in graph coordinates.
    QPointF GetDataAreaTopLeft() const;

public slots:
    // The graph receives its profile through ShowProfile; the view's
    // ProfileChanged is connected here and needs nothing more.
    void SlotProfileChanged(const KNProfile& profile);
};
