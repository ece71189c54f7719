#pragma once

// The binary datasheet's promise to its fuzz targets: a datasheet that was
// read (or filled from XML) and written is read back by the same reader, the
// datasheet read back is the one written, and writing it again gives the same
// bytes. Aborts otherwise.

#include "Datasheets/SdsDatasheet.h"

#include <QDomDocument>

#include <cstdlib>

namespace FuzzSupport {

// The datasheet as the sensor builders see it.
inline QString SdsXmlText(const SdsDatasheet& sheet)
{
    QDomDocument document;
    QDomElement sensor = document.createElement(QStringLiteral("Sensor"));
    document.appendChild(sensor);
    if (!sheet.SaveToXml(sensor))
        std::abort();
    return document.toString();
}

// written: what WriteToBytes of the original gave (successfully). An original
// read from bytes holds only what bytes can hold, so it must come back whole;
// one filled from XML comes back with its numbers in the stored precision
// and its texts in the stored code, so only its shape is compared.
enum class SdsOrigin
{
    Bytes,
    Xml
};

inline void CheckSdsWrittenBytes(const SdsDatasheet& original, const QByteArray& written, SdsOrigin origin)
{
    if (written.size() > SdsDatasheet::kMaxBytes)
        std::abort();
    SdsDatasheet read;
    if (!read.ReadFromBytes(written))
        std::abort();
    if (read.id != original.id || read.GetMeasurementCount() != original.GetMeasurementCount())
        std::abort();
    if (origin == SdsOrigin::Bytes && SdsXmlText(read) != SdsXmlText(original))
        std::abort();
    QByteArray again;
    if (!read.WriteToBytes(again) || again != written)
        std::abort();
}

} // namespace FuzzSupport
