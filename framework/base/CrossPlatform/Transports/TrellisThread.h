#pragma once

#include <QThread>

class TrellisDriver;

// The stream thread of a Trellis driver: runs its sample loop until asked to stop.
class TrellisThread : public QThread
{
public:
    explicit TrellisThread(TrellisDriver& driver) : m_driver(driver) {}

protected:
    void run() override;

private:
    TrellisDriver& m_driver;
};
