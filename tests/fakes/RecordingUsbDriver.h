#pragma once

#include "Transports/UsbDriver.h"
#include "emulators/TrellisEmulator.h"

#include <QByteArray>
#include <QPair>
#include <QVector>

#include <algorithm>
#include <cstring>

// A device that accepts every request and records it: an IN request gets the
// set answer (cut to its length) or, with none set, as many zero bytes as it
// asked for. Bulk writes are recorded; bulk reads are counted and answer nothing.
// One thread at a time.
class RecordingUsbDriver : public UsbDriver
{
public:
    QVector<EmulatedRequest> requests;
    QVector<QPair<int, QByteArray>> bulkWrites;
    QVector<int> bulkReads;
    QByteArray answer;
    bool answerSet = false;
    bool fail = false;
    int productId = 4;

    void SetAnswer(const QByteArray& bytes)
    {
        answer = bytes;
        answerSet = true;
    }

    int GetProductId() const override { return productId; }
    bool VendorRequestIn(int request, int value, int index, void* buffer, int length,
                         int* transferred) override
    {
        requests.append(EmulatedRequest{true, request, value, index, length, QByteArray(), false});
        if (fail)
            return false;
        const QByteArray bytes = answerSet ? answer.left(length) : QByteArray(length, '\0');
        if (!bytes.isEmpty())
            std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
        if (transferred)
            *transferred = int(bytes.size());
        return true;
    }
    bool VendorRequestOut(int request, int value, int index, const void* data, int length) override
    {
        requests.append(EmulatedRequest{
            false, request, value, index, length,
            length > 0 ? QByteArray(static_cast<const char*>(data), length) : QByteArray(), false});
        return !fail;
    }
    bool BulkWriteRequest(int endpoint, const void* data, int length, int* transferred) override
    {
        bulkWrites.append({endpoint, QByteArray(static_cast<const char*>(data), length)});
        if (transferred)
            *transferred = length;
        return !fail;
    }
    bool BulkReadRequest(int endpoint, void*, int, int* transferred) override
    {
        bulkReads.append(endpoint);
        if (transferred)
            *transferred = 0;
        return !fail;
    }
    bool ResetPipe(int) override { return !fail; }
    bool AbortPipe(int) override { return !fail; }
};
