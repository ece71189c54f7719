/*
 * Simulates the kernel driver for tests: Open turns a device name into a handle, and Control uses
 * that handle to find the device and serve one control code. The descriptor and frame number come
 * from the Device fields, while vendor requests and pipe traffic go to the device's backing
 * driver. A pipe must be looked up before it is read, written, reset or aborted, because the
 * lookup stores the endpoint those codes use.
 */
#pragma once

#include "Transports/INorvaKernelDriver.h"
#include "Transports/UsbDriver.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QVector>

#include <cstring>

// The maker's kernel-mode driver simulated: devices sit behind numbered names
// and answer the control codes, each forwarding its requests to a backing
// driver (an emulator). Records every request and endpoint record it was sent
// and counts the handles that are open.
class FakeKernelDriver : public INorvaKernelDriver
{
public:
    struct Device
    {
        int vendorId = 0;
        int productId = 0;
        // Not owned. While it is null, the descriptor, frame number and pipe lookup still work,
        // but vendor requests and the bulk, reset and abort codes fail.
        UsbDriver* backing = nullptr;
        quint32 frameNumber = 0;
        bool failLookup = false;
    };

    QMap<QString, Device> devices;
    QVector<QByteArray> requestRecords;
    QVector<QByteArray> endpointRecords;
    QStringList openedNames;
    int closeCount = 0;

    int GetOpenHandleCount() const { return int(m_handles.size()); }

    int Open(const QString& deviceName) override
    {
        // Logged before the check, so names that fail to open are listed too.
        openedNames.append(deviceName);
        if (!devices.contains(deviceName))
            return kInvalidHandle;
        const int handle = m_nextHandle++;
        m_handles[handle] = deviceName;
        return handle;
    }
    void Close(int handle) override
    {
        // Counts calls for handles that are not open as well, so it can exceed the number of
        // opens.
        ++closeCount;
        m_handles.remove(handle);
    }
    bool Control(int handle, quint32 code, const void* input, int inLength, void* output, int outLength,
                 int* returned) override
    {
        if (returned)
            *returned = 0;
        // The handle is tested first because operator[] would insert an empty entry for an unknown
        // one and change GetOpenHandleCount. Taking a device out of devices makes its open handles
        // fail from then on.
        if (!m_handles.contains(handle) || !devices.contains(m_handles[handle]))
            return false;
        Device& device = devices[m_handles[handle]];
        const uchar* in = static_cast<const uchar*>(input);
        uchar* out = static_cast<uchar*>(output);
        switch (code) {
        case NorvaKernelControl::kGetDeviceDescriptor: {
            if (outLength < 18)
                return false;
            std::memset(out, 0, 18);
            // The ids go low byte first: vendorId 0x1234 gives out[8] = 0x34 and out[9] = 0x12.
            out[8] = uchar(device.vendorId);
            out[9] = uchar(device.vendorId >> 8);
            out[10] = uchar(device.productId);
            out[11] = uchar(device.productId >> 8);
            *returned = 18;
            return true;
        }
        case NorvaKernelControl::kGetFrameNumber:
            if (outLength < 4)
                return false;
            std::memcpy(out, &device.frameNumber, 4);
            *returned = 4;
            return true;
        case NorvaKernelControl::kVendorRequest: {
            if (inLength != 10 || !device.backing)
                return false;
            requestRecords.append(QByteArray(static_cast<const char*>(input), 10));
            const int request = in[4];
            const int value = in[6] | (in[7] << 8);
            const int index = in[8] | (in[9] << 8);
            // A first byte of 1 means a read; otherwise the output buffer holds the bytes to send.
            if (in[0] == 1)
                return device.backing->VendorRequestIn(request, value, index, out, outLength, returned);
            if (!device.backing->VendorRequestOut(request, value, index, out, outLength))
                return false;
            *returned = outLength;
            return true;
        }
        case NorvaKernelControl::kLookupPipe: {
            if (inLength != 4 || outLength < 4 || device.failLookup)
                return false;
            endpointRecords.append(QByteArray(static_cast<const char*>(input), 4));
            // The first lookup yields pipe 10, the second 11. The number follows the size of
            // endpointRecords, so leave that list alone while pipes are in use.
            const quint32 pipe = quint32(endpointRecords.size() - 1) + 10;
            std::memcpy(out, &pipe, 4);
            *returned = 4;
            // The direction byte becomes bit 7: bytes 1 and 2 give endpoint 0x82, bytes 0 and 2
            // give 0x02.
            m_pipes[pipe] = (in[0] << 7) | in[1];
            return true;
        }
        case NorvaKernelControl::kBulkRead:
        case NorvaKernelControl::kBulkWrite:
        case NorvaKernelControl::kResetPipe:
        case NorvaKernelControl::kAbortPipe: {
            if (inLength != 4 || !device.backing)
                return false;
            quint32 pipe = 0;
            std::memcpy(&pipe, in, 4);
            if (!m_pipes.contains(pipe))
                return false;
            const int endpoint = m_pipes[pipe];
            if (code == NorvaKernelControl::kBulkRead)
                return device.backing->BulkReadRequest(endpoint, out, outLength, returned);
            if (code == NorvaKernelControl::kBulkWrite)
                return device.backing->BulkWriteRequest(endpoint, out, outLength, returned);
            return code == NorvaKernelControl::kResetPipe ? device.backing->ResetPipe(endpoint)
                                                          : device.backing->AbortPipe(endpoint);
        }
        default:
            return false;
        }
    }

private:
    QMap<int, QString> m_handles;
    // Pipe number to endpoint, shared by all handles and kept after Close; the device itself is
    // found through the handle.
    QMap<quint32, int> m_pipes;
    int m_nextHandle = 100;
};
