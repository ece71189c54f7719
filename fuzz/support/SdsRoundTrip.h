#pragma once

// The binary datasheet's promise to its fuzz targets: a datasheet that was
// read (or filled from XML) and written is read back by the same reader, the
// datasheet read back is the one written, and writing it again gives the same
// bytes. Aborts otherwise.

#include "Datasheets/SdsDatasheet.h"

#include <QDomDocument>
#include <QDomNamedNodeMap>
#include <QStringList>

#include <cstdlib>

namespace FuzzSupport {

// One element and its children with the attributes in name order (the DOM's
// own text keeps them in no fixed order).
inline QString CanonicalXml(const QDomElement& element)
{
    QStringList attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i)
        attributes.append(map.item(i).nodeName() + QLatin1Char('=') + map.item(i).nodeValue());
    attributes.sort();
    QString text = QLatin1Char('<') + element.tagName() + QLatin1Char(' ') + attributes.join(QLatin1Char('|'));
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        text += CanonicalXml(child);
    return text + QLatin1Char('>');
}

// The datasheet as the sensor builders see it.
inline QString SdsXmlText(const SdsDatasheet& sheet)
{
    QDomDocument document;
    QDomElement sensor = document.createElement(QStringLiteral("Sensor"));
    document.appendChild(sensor);
    if (!sheet.SaveToXml(sensor))
        std::abort();
    return CanonicalXml(sensor);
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
    if (!read.WriteToBytes(again))
        std::abort();
    // A datasheet read from bytes writes the bytes it was read from. One
    // filled from XML may first lose what the bytes cannot keep (a model cut
    // to 10 bytes ending in a blank, say); from its first reading on, the
    // same holds.
    if (origin == SdsOrigin::Xml && again != written) {
        SdsDatasheet settled;
        QByteArray settledBytes;
        if (!settled.ReadFromBytes(again) || !settled.WriteToBytes(settledBytes) || settledBytes != again)
            std::abort();
        return;
    }
    if (again != written)
        std::abort();
}

} // namespace FuzzSupport
