#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Reads a file of the firmware folder whole, with a bound on its size: a
// file larger than any real file of its kind (a damaged or hostile one, or a
// device node that never ends) is refused, and logged, before its bytes are
// read, so that it costs neither the memory nor the time of reading it.
class FirmwareFileReader
{
public:
    enum Result
    {
        kRead = 0,
        kOpenFailed,
        kTooLarge,
    };

    // The bytes of path from offset on, at most maxBytes of them.
    static Result ReadAll(const QString& path, qint64 maxBytes, QByteArray& bytes, qint64 offset = 0);
};
