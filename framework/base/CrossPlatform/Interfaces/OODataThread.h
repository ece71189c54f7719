#pragma once

#include <QThread>

class OOInterface;

// The spectrometer interface's data thread: its run is the interface's
// acquisition loop, from the interface's construction to its destruction.
class OODataThread : public QThread
{
public:
    explicit OODataThread(OOInterface& owner) : m_owner(owner) {}

protected:
    void run() override;

private:
    OOInterface& m_owner;
};
