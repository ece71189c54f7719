#pragma once

#include "Transports/TrellisRequestFunctions.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstring>

// One request as a Trellis request helper asked its owner to send it.
struct TrellisSentRequest
{
    bool in;
    int request;
    int value;
    int index;
    int length;
    QByteArray data;
};

// Stands for the device's owner behind a request helper: records every
// request and answers IN requests from a queue (an empty queue answers
// nothing; a null entry fails the request). OUT requests succeed unless
// failOut is set.
class TrellisRequestRecorder
{
public:
    template <class Helper> Helper Make() { return Helper(In(), Out()); }

    TrellisRequestIn In()
    {
        return [this](int request, int value, int index, void* buffer, int length, int* transferred) {
            sent.append({true, request, value, index, length, QByteArray()});
            const QByteArray answer = answers.isEmpty() ? QByteArray("") : answers.takeFirst();
            if (answer.isNull())
                return false;
            const int count = std::min(length, int(answer.size()));
            if (count > 0)
                std::memcpy(buffer, answer.constData(), size_t(count));
            if (transferred)
                *transferred = count;
            return true;
        };
    }

    TrellisRequestOut Out()
    {
        return [this](int request, int value, int index, const void* data, int length) {
            sent.append({false, request, value, index, length,
                         QByteArray(static_cast<const char*>(data), data ? length : 0)});
            return !failOut;
        };
    }

    QList<TrellisSentRequest> sent;
    QList<QByteArray> answers;
    bool failOut = false;
};
