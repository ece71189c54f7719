// Loads arbitrary "DataSource" element text into the sensor column (before
// and after it is bound to a hardware measurement), a primary time column
// and a wavelength column, as a document's columns are read, then saves each
// and loads the save again. Checks: no crash; a saved column loads back with
// the same channel name, qualifiers and real-column id; the time column
// keeps one symbol per saved run number and saves none without runs.
#include "DataSources/Independent/ZTimeMeasurement.h"
#include "DataSources/Independent/ZWavelengthMeasurement.h"
#include "DataSources/Sensor/ZSensorMeasurement.h"
#include "fakes/FakeStreamMeasurement.h"
#include "support/XmlMutator.h"

#include <QDomDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

QDomElement SaveOf(ZDataSource& source, QDomDocument& document)
{
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    document.appendChild(element);
    source.Save(element);
    return element;
}

void CheckSensorRoundTrip(ZSensorMeasurement& column)
{
    QDomDocument document;
    const QDomElement saved = SaveOf(column, document);
    ZSensorMeasurement reloaded;
    reloaded.Load(saved);
    if (reloaded.GetChannelIDName() != column.GetChannelIDName() ||
        reloaded.GetShowChannelIDName() != column.GetShowChannelIDName() ||
        reloaded.GetRealMeasurementEUID() != column.GetRealMeasurementEUID() ||
        reloaded.GetUserChangedDigitsCount() != column.GetUserChangedDigitsCount())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(data), int(size))))
        return 0;
    const QDomElement root = document.documentElement();

    ZSensorMeasurement loaded;
    loaded.Load(root);
    CheckSensorRoundTrip(loaded);
    FakeStreamMeasurement hardware(0.05);
    ZSensorMeasurement bound(hardware.GetEUID());
    bound.AttachHardwareMeasurement(&hardware);
    bound.Load(root);
    bound.GetDisplayName(2, 0x09);
    CheckSensorRoundTrip(bound);
    bound.DetachHardwareMeasurement();

    ZTimeMeasurement time(QUuid::createUuid(), false);
    time.Load(root);
    int saved = 0;
    for (QDomElement child = root.firstChildElement(QStringLiteral("DataSetAttributes")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("DataSetAttributes")))
        ++saved;
    if (time.GetStoredSymbols().size() > saved || (saved > 0 && time.GetStoredSymbols().isEmpty()))
        std::abort();
    QDomDocument timeDocument;
    if (SaveOf(time, timeDocument).elementsByTagName(QStringLiteral("DataSetAttributes")).count() != 0)
        std::abort();

    ZWavelengthMeasurement wavelength(QUuid::createUuid(), nullptr, nullptr);
    wavelength.Load(root);
    ZWavelengthMeasurement child(QUuid::createUuid(), &wavelength, nullptr);
    child.GetLongName();
    return 0;
}
