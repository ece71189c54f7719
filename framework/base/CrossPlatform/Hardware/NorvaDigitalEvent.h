#pragma once

#include <QtGlobal>

class NorvaInterfaceChannel;

// One digital event as an interface reports it: an edge of a channel or a
// value a counter reported, at a time of the run. Built by the interfaces
// that decode digital edges and handed by pointer to the sensors on those
// channels, whose timer tests read it.
struct NorvaDigitalEvent
{
    // Seconds since the start of the run.
    double time = 0.0;
    // The reported value of a value event (kind 3).
    qint32 value = 0;
    // The channel the event occurred on; null when unknown.
    NorvaInterfaceChannel* channel = nullptr;
    // 1 and 2 are a channel's two edges, 3 a value event.
    quint8 kind = 0;
};
