/*
 * Passes driver calls on to the device handle in the manager's slot. The handle is looked up on
 * every call rather than kept, and without one the calls answer 0 or false. The slot must outlive
 * the driver, since its address is stored as given.
 */
#include "Transports/WinUsbDriver.h"

#include "Transports/IUsbHost.h"
#include "Transports/WinUsbDriverMgr.h"

#include <atomic>

namespace {

// Request type bytes of a USB control transfer: 0x40 marks a vendor request to the device and 0x80
// the IN direction, so 0xC0 is both.
constexpr int kVendorIn = 0xC0;
constexpr int kVendorOut = 0x40;

quint64 NextIdentity()
{
    static std::atomic<quint64> counter{0};
    // Counting up first makes 1 the first number, which leaves 0 free to mean no driver.
    return ++counter;
}

} // namespace

WinUsbDriver::WinUsbDriver(WinUsbDeviceSlot* slot) : m_slot(slot), m_identity(NextIdentity()) {}

int WinUsbDriver::GetVendorId() const
{
    return m_slot ? m_slot->vendorId : 0;
}
int WinUsbDriver::GetProductId() const
{
    return m_slot ? m_slot->productId : 0;
}
bool WinUsbDriver::IsHighSpeed() const
{
    return m_slot && m_slot->highSpeed;
}

QString WinUsbDriver::GetDeviceName() const
{
    // Number 26 gives "USB:1a"; WinUsbDriverMgr::ConnectDevice parses the same form back.
    return QStringLiteral("USB:") + QString::number(m_identity, 16);
}

qint32 WinUsbDriver::GetUsbFrameNumber()
{
    if (!m_slot || !m_slot->device)
        return 0;
    return m_slot->device->GetFrameNumber();
}

bool WinUsbDriver::VendorRequestIn(int request, int value, int index, void* buffer, int length,
                                   int* transferred)
{
    if (!m_slot || !m_slot->device)
        return false;
    return m_slot->device->ControlTransfer(kVendorIn, request, value, index, buffer, length, transferred);
}

bool WinUsbDriver::VendorRequestOut(int request, int value, int index, const void* data, int length)
{
    if (!m_slot || !m_slot->device)
        return false;
    int sent = 0;
    // The handle takes one non-const buffer for both directions, hence the cast.
    return m_slot->device->ControlTransfer(kVendorOut, request, value, index, const_cast<void*>(data), length,
                                           &sent);
}

bool WinUsbDriver::BulkReadRequest(int endpoint, void* buffer, int length, int* transferred)
{
    // Bit 7 of an endpoint address is its direction: 0x81 is IN and accepted here, 0x01 is OUT and
    // refused.
    if (!m_slot || !m_slot->device || !(endpoint & 0x80))
        return false;
    return m_slot->device->BulkTransfer(endpoint, buffer, length, transferred);
}

bool WinUsbDriver::BulkWriteRequest(int endpoint, const void* data, int length, int* transferred)
{
    if (!m_slot || !m_slot->device || (endpoint & 0x80))
        return false;
    return m_slot->device->BulkTransfer(endpoint, const_cast<void*>(data), length, transferred);
}

bool WinUsbDriver::ResetPipe(int endpoint)
{
    return m_slot && m_slot->device && m_slot->device->ClearHalt(endpoint);
}

bool WinUsbDriver::AbortPipe(int endpoint)
{
    return m_slot && m_slot->device && m_slot->device->AbortTransfers(endpoint);
}

bool WinUsbDriver::SetPipeTimeout(int milliseconds)
{
    if (!m_slot || !m_slot->device)
        return false;
    // The handle reports no result here, so true says only that there was a device to set.
    m_slot->device->SetTransferTimeout(milliseconds);
    return true;
}
