// Fills binary datasheets from arbitrary authored datasheet XML (the root
// element and every Sensor below it), as the .sds build does. Whatever the
// attributes: no crash or undefined behaviour, and a datasheet that loads and
// writes is read back from its bytes as the same datasheet.
#include "Datasheets/SdsDatasheet.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "support/SdsRoundTrip.h"
#include "support/XmlMutator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

// Mutated as documents: tags, types, inputs, parameters and rates changed or
// swapped, measurements repeated, dropped or moved.
KINETRA_XML_CUSTOM_MUTATOR

namespace {

void QuietSds(QtMsgType, const QMessageLogContext&, const QString&) {}

// String tables with marked, placeholder, long and non-Latin-1 texts.
const ZHWResourceInfo& Strings()
{
    static const ZHWResourceInfo* strings = [] {
        qInstallMessageHandler(&QuietSds);
        // Read once, when the tables load; the folder goes with the lambda.
        const QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath(QStringLiteral("DatasheetStrings_enu.txt"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("[SensorStrings]\nMotion=Motion\nProbe=Probe %1\n"
                       "[MeasurementStrings]\nPosition=Position %1\nShort=Pos %2\nOmega=\xCE\xA9 %1\n"
                       "Long=" +
                       QByteArray(1100, 'L') +
                       "\n"
                       "[UnitStrings]\nm=m\nDegC=\xC2\xB0"
                       "C\nus=\xC2\xB5s\n");
        }
        file.close();
        auto* strings = new ZHWResourceInfo(path);
        strings->LoadDatasheetStrings();
        return strings;
    }();
    return *strings;
}

void LoadAndRoundTrip(const QDomElement& element)
{
    SdsDatasheet sheet;
    if (!sheet.LoadFromXml(element, Strings()))
        return;
    QByteArray written;
    if (sheet.WriteToBytes(written))
        FuzzSupport::CheckSdsWrittenBytes(sheet, written, FuzzSupport::SdsOrigin::Xml);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Strings();
    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(data), int(size))))
        return 0;
    const QDomElement root = document.documentElement();
    LoadAndRoundTrip(root);
    const QDomNodeList sensors = root.elementsByTagName(QStringLiteral("Sensor"));
    for (int i = 0; i < sensors.count() && i < 64; ++i)
        LoadAndRoundTrip(sensors.at(i).toElement());
    return 0;
}
