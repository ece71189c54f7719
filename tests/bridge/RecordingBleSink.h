#pragma once

#include "Transports/IBLEDeviceEvents.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <QVector>

// Records what a device tells its sink, from any thread.
class RecordingBleSink : public IBLEDeviceEvents
{
public:
    struct Data
    {
        int characteristicId = 0;
        QByteArray bytes;
    };

    void OnRecvData(int characteristicId, const quint8* bytes, int length) override
    {
        QMutexLocker lock(&m_mutex);
        m_data.append(Data{characteristicId, QByteArray(reinterpret_cast<const char*>(bytes), length)});
    }
    void OnRequestFailed(int code) override
    {
        QMutexLocker lock(&m_mutex);
        m_failures.append(code);
    }
    void OnDisconnected(int code) override
    {
        QMutexLocker lock(&m_mutex);
        m_disconnections.append(code);
    }

    QVector<Data> GetData() const
    {
        QMutexLocker lock(&m_mutex);
        return Own(m_data);
    }
    QVector<int> GetFailures() const
    {
        QMutexLocker lock(&m_mutex);
        return Own(m_failures);
    }
    QVector<int> GetDisconnections() const
    {
        QMutexLocker lock(&m_mutex);
        return Own(m_disconnections);
    }

private:
    // A copy of its own: a shared one would let the reader touch the block
    // the recording thread appends to.
    template <class T> static QVector<T> Own(const QVector<T>& list)
    {
        QVector<T> copy = list;
        copy.detach();
        return copy;
    }

    mutable QMutex m_mutex;
    QVector<Data> m_data;
    QVector<int> m_failures;
    QVector<int> m_disconnections;
};
