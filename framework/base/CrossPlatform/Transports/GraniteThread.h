#pragma once

#include <QThread>

class GraniteUSBDriver;

// The stream thread of a Granite USB driver: runs its stream loop until asked to stop.
class GraniteThread : public QThread
{
public:
    explicit GraniteThread(GraniteUSBDriver& driver) : m_driver(driver) {}

protected:
    void run() override;

private:
    GraniteUSBDriver& m_driver;
};
