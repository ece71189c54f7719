#pragma once

#include "Program/IStatusBroadcaster.h"

#include <QList>

// Keeps every status the program broadcasts, in order.
class RecordingStatusBroadcaster : public IStatusBroadcaster
{
public:
    void Broadcast(int status) override { statuses << status; }
    QList<int> statuses;
};
