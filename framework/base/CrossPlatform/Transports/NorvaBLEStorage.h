#pragma once

#include "Transports/NorvaBLEDriver.h"

#include <QtGlobal>

// What a wireless sensor keeps across power cycles: its non-volatile
// records of up to 16 bytes, addressed by tag (commands 36-38), and its log
// memory (status, start, stop and delete: commands 34, 25, 32 and 33).
//
// The driver owns one and lends it its command path; each command holds the
// driver's mutex for itself only. Runs on the caller's thread.
class NorvaBLEStorage
{
public:
    explicit NorvaBLEStorage(NorvaBLEDriver& driver);

    // got: the bytes copied, at most count and what the device sent.
    bool ReadNVR(int tag, quint8* buffer, int count, int& got);
    bool WriteNVR(int tag, const quint8* bytes, int count);
    bool DeleteNVR(int tag);

    // False (status untouched but for offerDownload) when the device does
    // not answer with at least four bytes.
    bool GetLogStatus(NorvaBLEDriver::LogStatus& status);
    bool StartLogging(qint64 startMs, bool flag);
    bool StopLogging();
    bool DeleteLoggedData();

private:
    NorvaBLEDriver& m_driver;
};
