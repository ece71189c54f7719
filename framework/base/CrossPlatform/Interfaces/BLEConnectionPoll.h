#pragma once

class BLEInterface;

// The connection poll of a wireless interface, from the manager's rescan:
// acts on what the driver's threads reported since the last poll (a dropped
// link, the device's removal, an error), completes a new connection (asking
// the user first about a device holding logged data), then raises the
// battery status and reconciles the sensors. Every manager event waits until
// the poll's held events are raised. Does nothing while the firmware registry
// upgrades the sensor through the driver. A view of the interface it serves,
// made for each call; GUI thread.
class BLEConnectionPoll
{
public:
    explicit BLEConnectionPoll(BLEInterface& owner) : m_owner(owner) {}

    void Poll();

private:
    // What the driver's threads reported; false when the poll ends here.
    bool ActOnLinkReports();
    // The device's first poll after a connection; false when it ends here.
    bool CompleteConnection();
    bool IsDriverInUpgrade() const;

    BLEInterface& m_owner;
};
