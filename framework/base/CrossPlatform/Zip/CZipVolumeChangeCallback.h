#pragma once

#include <QString>
#include <QtGlobal>

// Asked by the storage of a split or spanned archive for the file of a
// volume: a new one while writing, one to read, or the final name of the
// last volume. It may change the path; answering false stops the operation
// (205). The archive never owns it.
class CZipVolumeChangeCallback
{
public:
    enum Reason : int
    {
        // A volume is needed for reading.
        NeedForRead = 0,
        // A new volume is needed for writing, or the last volume's final name.
        NeedForWrite = 1,
        // The chosen file exists already.
        FileExists = 2,
        // Writing the volume label failed.
        LabelFailed = 3,
        // Creating the file failed.
        CreateFailed = 4,
        // The file to read does not exist.
        FileMissing = 5,
    };

    CZipVolumeChangeCallback() = default;
    CZipVolumeChangeCallback(const CZipVolumeChangeCallback&) = delete;
    CZipVolumeChangeCallback& operator=(const CZipVolumeChangeCallback&) = delete;
    virtual ~CZipVolumeChangeCallback() = default;

    // bytesNeeded: all ones when the last volume's name is asked for, 0 when
    // a volume is asked for reading. False stops.
    virtual bool Callback(quint64 bytesNeeded) = 0;

    const QString& GetPath() const { return m_path; }
    void SetPath(const QString& path) { m_path = path; }
    // 1-based.
    quint32 GetVolumeNumber() const { return m_volumeNumber; }
    int GetReason() const { return m_reason; }
    // Set by the storage before each call.
    void Prepare(const QString& path, quint32 volumeNumber, int reason)
    {
        m_path = path;
        m_volumeNumber = volumeNumber;
        m_reason = reason;
    }

private:
    QString m_path;
    quint32 m_volumeNumber = 0;
    int m_reason = NeedForRead;
};
