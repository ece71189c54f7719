#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Reads a device's code file into a memory image of fixed size based at an
// address: the seam through which a driver loads the maker's firmware, which
// tests replace with images of their own.
class IFirmwareImageReader
{
public:
    virtual ~IFirmwareImageReader() = default;
    // image becomes size bytes (0 where the file puts nothing) and length the
    // bytes from the base to the highest one the file writes (0 when it
    // writes none). Answers 0, or a reader's own error code.
    virtual int ReadImage(const QString& path, quint32 base, int size, QByteArray* image, int* length) = 0;
};
