#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IInterface;

// A device holding logged data is about to connect: connect it (starts true),
// harvest its data (starts false), or cancel (starts false)?
class ConnectAndHarvestDataQueryEventArgs : public ZEventArgs
{
public:
    explicit ConnectAndHarvestDataQueryEventArgs(IInterface* hardwareInterface)
        : m_hardwareInterface(hardwareInterface)
    {
    }

    IInterface* GetInterface() const { return m_hardwareInterface; }
    bool GetConnect() const { return m_connect; }
    void SetConnect(bool connect) { m_connect = connect; }
    bool GetHarvest() const { return m_harvest; }
    void SetHarvest(bool harvest) { m_harvest = harvest; }
    bool GetCancel() const { return m_cancel; }
    void SetCancel(bool cancel) { m_cancel = cancel; }

private:
    IInterface* m_hardwareInterface;
    bool m_connect = true;
    bool m_harvest = false;
    bool m_cancel = false;
};

} // namespace Zuzer
