/*
 * Translates the driver's reports into the manager's error codes and parks them in atomics for the
 * poll.
 */
#include "Interfaces/BLELinkEvents.h"

#include "HardwareInterfaces/ZuzerError.h"

void BLELinkEvents::OnBatteryInfo(int millivolts, int percent, bool low)
{
    m_batteryMillivolts = millivolts;
    m_batteryPercent = percent;
    m_batteryLow = low;
}

void BLELinkEvents::OnDisconnected(int code)
{
    m_linkDropped = true;
    // Code 0 leaves an earlier pending error standing.
    if (code != 0)
        m_pendingError = Zuzer::ZuzerError::GeneralError;
}

void BLELinkEvents::OnError(int code)
{
    // Code 0 also becomes a read error here.
    m_pendingError = code == kLinkLostCode ? kLinkLostError : int(Zuzer::ZuzerError::DataReadError);
}

void BLELinkEvents::OnDeviceError(int code)
{
    m_pendingError = code == kOverflowDeviceError ? int(Zuzer::ZuzerError::DataOverflowError)
                                                  : int(Zuzer::ZuzerError::DataReadError);
}

// A dropped-link flag survives this; only TakeLinkDropped or ForgetLinkDropped clears it.
void BLELinkEvents::StartLink()
{
    m_pendingError = 0;
    m_removed = false;
}
