#pragma once

class INorvaInterfaceHost;
class NorvaSensor;

// A motion adapter (sensor 1129) on a host interface's port streams at the
// pace of the motion or rotary-motion sensor on its first input: the host
// asks here for that sensor when it prepares the port for a run.
class MotionAdapterPacing
{
public:
    // The motion or rotary-motion sensor on the first input of the adapter's
    // port on the digital adapter interface; null for another sensor, an
    // adapter without a port or a first input without such a sensor.
    static NorvaSensor* PacingSensor(INorvaInterfaceHost* host, const NorvaSensor* adapter);
};
