/*
 * Lists and opens USB devices through one libusb context and moves data over the handles it gives
 * out. ListDevices turns each matching device into an instance string, and OpenDevice builds the
 * same string for the attached devices to find the one meant, so no libusb device pointer is kept
 * between the two calls. An opened handle holds interface 0 until it is destroyed. Handles borrow
 * the context, so they must be destroyed before the host, whose destructor ends it.
 */
#include "Transports/ZLibUsbHost.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

constexpr int kClaimedInterface = 0;
// Control transfers never wait without limit, whatever the pipe time-out says.
constexpr int kControlTimeoutMs = 5000;

// Bus 1, port 2, then port 4 of a hub, address 7 gives "1-2.4@7". A root hub has no port numbers,
// so its path part stays empty.
QString InstanceOf(libusb_device* device)
{
    uint8_t ports[8] = {};
    const int depth = libusb_get_port_numbers(device, ports, int(sizeof ports));
    QString path;
    for (int i = 0; i < depth; ++i) {
        if (i > 0)
            path += QLatin1Char('.');
        path += QString::number(ports[i]);
    }
    return QStringLiteral("%1-%2@%3")
        .arg(libusb_get_bus_number(device))
        .arg(path)
        .arg(libusb_get_device_address(device));
}

// One device opened through libusb. Bulk transfers are asynchronous so that
// another thread can cancel them; each caller drives libusb's events until
// its own transfer completes.
class LibUsbDeviceHandle : public IUsbDeviceHandle
{
public:
    LibUsbDeviceHandle(libusb_context* context, libusb_device_handle* handle)
        : m_context(context), m_handle(handle)
    {
    }

    ~LibUsbDeviceHandle() override
    {
        // The interface can be released only while the handle is open, so closing comes last.
        libusb_release_interface(m_handle, kClaimedInterface);
        libusb_close(m_handle);
    }

    bool ReadDeviceDescriptor(uchar* descriptor) override
    {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(libusb_get_device(m_handle), &d) != LIBUSB_SUCCESS)
            return false;
        // libusb gives the 16-bit fields in host order; they are split low byte first, as they
        // travel on the bus, so a bcdUSB of 0x0200 becomes 00 02. The caller's buffer must hold at
        // least 18 bytes.
        const uchar bytes[18] = {
            d.bLength,          d.bDescriptorType,       uchar(d.bcdUSB),    uchar(d.bcdUSB >> 8),
            d.bDeviceClass,     d.bDeviceSubClass,       d.bDeviceProtocol,  d.bMaxPacketSize0,
            uchar(d.idVendor),  uchar(d.idVendor >> 8),  uchar(d.idProduct), uchar(d.idProduct >> 8),
            uchar(d.bcdDevice), uchar(d.bcdDevice >> 8), d.iManufacturer,    d.iProduct,
            d.iSerialNumber,    d.bNumConfigurations};
        std::copy(bytes, bytes + 18, descriptor);
        return true;
    }

    int QuerySpeed() override
    {
        // Asking for the configuration reaches the device (or its sysfs
        // entry), so it fails once the device is unplugged.
        int configuration = 0;
        if (libusb_get_configuration(m_handle, &configuration) != LIBUSB_SUCCESS)
            return -1;
        // The result is libusb's own speed code, not a rate in bits per second.
        return libusb_get_device_speed(libusb_get_device(m_handle));
    }

    bool ControlTransfer(int requestType, int request, int value, int index, void* data, int length,
                         int* transferred) override
    {
        // The length travels in a 16-bit field: 65,536 would become 0 in the cast below.
        if (length < 0 || length > 0xFFFF || (length > 0 && !data))
            return false;
        // libusb takes a time-out of 0 as no limit, which bulk transfers may use but control
        // transfers replace with 5000 ms.
        const int timeout = m_timeoutMs > 0 ? m_timeoutMs.load() : kControlTimeoutMs;
        const int result = libusb_control_transfer(
            m_handle, uint8_t(requestType), uint8_t(request), uint16_t(value), uint16_t(index),
            static_cast<unsigned char*>(data), uint16_t(length), unsigned(timeout));
        if (result < 0)
            return false;
        // The count can be lower than the length asked for, as a device may answer with less.
        if (transferred)
            *transferred = result;
        return true;
    }

    bool BulkTransfer(int endpoint, void* data, int length, int* transferred) override
    {
        if (length < 0 || (length > 0 && !data))
            return false;
        libusb_transfer* transfer = libusb_alloc_transfer(0);
        if (!transfer)
            return false;
        // The callback writes to this local through the transfer's user data, so the method must
        // not return before a submitted transfer has completed.
        int completed = 0;
        libusb_fill_bulk_transfer(transfer, m_handle, uchar(endpoint), static_cast<unsigned char*>(data),
                                  length, &LibUsbDeviceHandle::OnTransferDone, &completed,
                                  unsigned(m_timeoutMs.load()));
        {
            // Submitting and listing happen under one lock, so AbortTransfers finds every transfer
            // that is already running. One that fails to submit is freed without ever being
            // listed.
            QMutexLocker lock(&m_transfersMutex);
            if (libusb_submit_transfer(transfer) != LIBUSB_SUCCESS) {
                libusb_free_transfer(transfer);
                return false;
            }
            m_transfers.push_back(transfer);
        }
        // Another thread's event handling may complete this transfer; passing the flag to libusb
        // lets the wait end then too. After a failure the loop goes on, because libusb may still
        // use the transfer and the data buffer until the callback has run.
        while (!completed) {
            if (libusb_handle_events_completed(m_context, &completed) != LIBUSB_SUCCESS) {
                // Interrupted: cancel and wait for the cancellation to land.
                libusb_cancel_transfer(transfer);
            }
        }
        {
            // Taken off the list before it is freed, otherwise AbortTransfers could cancel a
            // transfer that no longer exists.
            QMutexLocker lock(&m_transfersMutex);
            m_transfers.erase(std::remove(m_transfers.begin(), m_transfers.end(), transfer),
                              m_transfers.end());
        }
        // A time-out, stall or cancellation gives false and leaves the caller's count untouched,
        // even if some bytes had moved.
        const bool ok = transfer->status == LIBUSB_TRANSFER_COMPLETED;
        if (ok && transferred)
            *transferred = transfer->actual_length;
        libusb_free_transfer(transfer);
        return ok;
    }

    bool ClearHalt(int endpoint) override
    {
        return libusb_clear_halt(m_handle, uchar(endpoint)) == LIBUSB_SUCCESS;
    }

    bool AbortTransfers(int endpoint) override
    {
        QMutexLocker lock(&m_transfersMutex);
        for (libusb_transfer* transfer : m_transfers) {
            // The endpoint number includes the direction bit, so aborting 0x81 leaves transfers on
            // 0x01 running. Cancelling is only a request: the thread inside BulkTransfer returns
            // once the cancellation has been handled.
            if (transfer->endpoint == uchar(endpoint))
                libusb_cancel_transfer(transfer);
        }
        return true;
    }

    bool SetTransferTimeout(int milliseconds) override
    {
        // Zero is accepted and means no limit for bulk transfers. A new value affects only
        // transfers started afterwards, since each one takes its time-out when it is filled in.
        if (milliseconds < 0)
            return false;
        m_timeoutMs = milliseconds;
        return true;
    }

    // Neither libusb nor the kernel's USB file system tells the frame number:
    // unknown, so that a synchronised start begins at once instead of waiting
    // for a frame that means nothing to the device.
    qint32 GetFrameNumber() override { return -1; }

private:
    // Runs on whichever thread is handling libusb's events, which need not be the one waiting for
    // this transfer.
    static void LIBUSB_CALL OnTransferDone(libusb_transfer* transfer)
    {
        *static_cast<int*>(transfer->user_data) = 1;
    }

    libusb_context* m_context;
    libusb_device_handle* m_handle;
    std::atomic<int> m_timeoutMs{0};
    QMutex m_transfersMutex;
    std::vector<libusb_transfer*> m_transfers;
};

} // namespace

ZLibUsbHost::ZLibUsbHost()
{
    const int result = libusb_init(&m_context);
    if (result != LIBUSB_SUCCESS) {
        qDebug() << "USB access is not available:" << libusb_error_name(result);
        // The null context is what makes IsAvailable false, ListDevices empty and OpenDevice
        // return null.
        m_context = nullptr;
    }
}

ZLibUsbHost::~ZLibUsbHost()
{
    if (m_context)
        libusb_exit(m_context);
}

QStringList ZLibUsbHost::ListDevices(int vendorId)
{
    QStringList instances;
    if (!m_context)
        return instances;
    libusb_device** list = nullptr;
    // A failure gives a negative count, so the loop is skipped and the result stays empty.
    const ssize_t count = libusb_get_device_list(m_context, &list);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) == LIBUSB_SUCCESS &&
            descriptor.idVendor == vendorId)
            instances.append(InstanceOf(list[i]));
    }
    if (list)
        libusb_free_device_list(list, 1);
    return instances;
}

std::unique_ptr<IUsbDeviceHandle> ZLibUsbHost::OpenDevice(const QString& instance)
{
    if (!m_context)
        return nullptr;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(m_context, &list);
    libusb_device_handle* handle = nullptr;
    for (ssize_t i = 0; i < count && !handle; ++i) {
        if (InstanceOf(list[i]) != instance)
            continue;
        // An open that fails ends the search, since the instance names a single device.
        const int result = libusb_open(list[i], &handle);
        if (result != LIBUSB_SUCCESS) {
            qDebug() << "Cannot open USB device" << instance << libusb_error_name(result);
            handle = nullptr;
            break;
        }
    }
    // The list's references can go now: an open handle keeps its own reference to the device.
    if (list)
        libusb_free_device_list(list, 1);
    if (!handle)
        return nullptr;
    // A kernel driver bound to the device (as a serial or HID driver may be)
    // gives way while we hold the interface.
    libusb_set_auto_detach_kernel_driver(handle, 1);
    // Transfers on the interface's endpoints need it claimed first. On failure the handle is
    // closed here, because no LibUsbDeviceHandle owns it yet.
    const int claimed = libusb_claim_interface(handle, kClaimedInterface);
    if (claimed != LIBUSB_SUCCESS) {
        qDebug() << "Cannot claim USB device" << instance << libusb_error_name(claimed);
        libusb_close(handle);
        return nullptr;
    }
    return std::make_unique<LibUsbDeviceHandle>(m_context, handle);
}
