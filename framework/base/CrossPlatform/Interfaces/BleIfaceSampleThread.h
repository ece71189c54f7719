#pragma once

#include <QThread>

class StandardBLEInterface;

// The heart-rate interface's sample thread: its run is the interface's sample
// loop, which holds the latest received value once per sample period until
// the interface tells it to stop.
class BleIfaceSampleThread : public QThread
{
public:
    explicit BleIfaceSampleThread(StandardBLEInterface& owner) : m_owner(owner) {}

protected:
    void run() override;

private:
    StandardBLEInterface& m_owner;
};
