#pragma once

#include <QThread>

class QuartzDriver;

// The sample thread of a Quartz driver: runs its sample loop until asked to stop.
class QuartzThread : public QThread
{
public:
    explicit QuartzThread(QuartzDriver& driver) : m_driver(driver) {}

protected:
    void run() override;

private:
    QuartzDriver& m_driver;
};
