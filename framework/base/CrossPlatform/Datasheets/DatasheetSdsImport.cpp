/*
 * Converts a binary datasheet into a Sensor element and can save that element as XML. Import
 * decodes the bytes through SdsDatasheet, lets it fill the element, then reworks the result:
 * sensor attributes first, then each Measurement in document order through NormaliseMeasurement.
 * The order matters, since the first measurement of a given name becomes the visible one, and tags
 * are derived from names that may be removed right after. ConvertSdsToXml wraps this for a file on
 * disk and passes the element to SaveDatasheetXml.
 */
#include "Datasheets/DatasheetSdsImport.h"

#include "Datasheets/DatasheetXmlWriter.h"
#include "Datasheets/RawDatasheetText.h"
#include "Datasheets/SdsDatasheet.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QStringList>
#include <QVector>

#include <algorithm>

namespace {

const QString kMeasurement = QStringLiteral("Measurement");

// A missing, empty or non-numeric attribute converts to 0 and so reads as false; any other
// integer, such as "2", reads as true.
bool IntFlag(const QDomElement& element, const QString& name)
{
    return element.attribute(name).trimmed().toInt() != 0;
}

// The file-name part of a path, whichever separator it uses.
QString FileNamePart(const QString& path)
{
    // lastIndexOf gives -1 when a separator is absent, so a bare name has cut = -1 and is kept
    // whole from index 0. For "a\b/c.sds" the later separator wins and "c.sds" remains.
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString FormatReal(double value)
{
    // The C locale keeps the decimal point a dot whatever the user's settings, and the shortest
    // form still reads back to the same double: 0.1 is written as "0.1".
    return QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
}

// Edits one Measurement in place. visibleNames and anyInternal are carried from one call to the
// next by Import, so the result for a measurement depends on those before it.
void NormaliseMeasurement(QDomElement& measurement, QStringList& visibleNames, bool& anyInternal,
                          bool keepNames)
{
    const QString name = measurement.attribute(QStringLiteral("Name"));
    bool internal = IntFlag(measurement, QStringLiteral("Internal"));
    if (internal)
        anyInternal = true;
    if (!internal) {
        // Of several measurements with one name that aren't flagged Internal, only the first
        // becomes Visible. Later ones get InternalUnit and are treated as internal below, but
        // leave anyInternal alone, because that tracks only the Internal flag found in the data.
        if (visibleNames.contains(name)) {
            measurement.setAttribute(QStringLiteral("InternalUnit"), QStringLiteral("1"));
            internal = true;
        } else {
            measurement.setAttribute(QStringLiteral("Visible"), QStringLiteral("1"));
            visibleNames.append(name);
        }
    }
    // Both tags are made from the literal names, so this has to happen before the names are
    // removed below. A ShortNameTag is written only when the short name adds something to the
    // name.
    measurement.setAttribute(QStringLiteral("NameTag"), MakeStringTag(name, false));
    const QString shortName = measurement.attribute(QStringLiteral("ShortName"));
    if (!internal && !shortName.isEmpty() && shortName != name)
        measurement.setAttribute(QStringLiteral("ShortNameTag"), MakeStringTag(shortName, false));
    if (!internal)
        measurement.setAttribute(QStringLiteral("SymbolTag"), QString());
    if (!keepNames) {
        measurement.removeAttribute(QStringLiteral("Name"));
        measurement.removeAttribute(QStringLiteral("ShortName"));
    }

    // Drops each flag whose value is zero, so a flag present in the output is a set one. This runs
    // after Visible and InternalUnit are assigned, which lets those two survive.
    for (const char* flag : {"Visible", "VisibleSds", "Internal", "InternalUnit", "RoamerDisplay",
                             "RoamerDefault", "OffsetZero", "ZeroOnRead"}) {
        const QString attribute = QString::fromLatin1(flag);
        if (!IntFlag(measurement, attribute))
            measurement.removeAttribute(attribute);
    }
    if (internal || measurement.attribute(QStringLiteral("Display")) == QLatin1String("None"))
        measurement.removeAttribute(QStringLiteral("Display"));

    // All five attributes are written back, even one the element did not have before.
    for (const char* value : {"Accuracy", "Minimum", "Maximum", "TypicalMin", "TypicalMax"}) {
        const QString attribute = QString::fromLatin1(value);
        measurement.setAttribute(attribute,
                                 FormatReal(RoundRawDatasheetValue(measurement.attribute(attribute))));
    }

    // Empty items are skipped, so "1,,2" yields two parameters. Each is rounded and then printed
    // with at most six significant digits. When nothing remains, the attribute is left as it was.
    QStringList params;
    for (const QString& item :
         measurement.attribute(QStringLiteral("Params")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        params.append(QLocale::c().toString(RoundRawDatasheetValue(item), 'g', 6));
    if (!params.isEmpty())
        measurement.setAttribute(QStringLiteral("Params"), params.join(QLatin1Char(',')));

    // UnitType is looked up from the literal Units text, which can be removed only afterwards.
    measurement.setAttribute(QStringLiteral("UnitType"),
                             LookupUnitTag(measurement.attribute(QStringLiteral("Units"))));
    measurement.removeAttribute(QStringLiteral("Units"));
}

// The attributes each kind of datasheet element writes first, in this order.
QVector<QStringList> DatasheetAttributeOrder()
{
    // In each list the first string names the element and the rest are its attributes. Measurement
    // appears under two parents with different attributes, so those entries carry the parent's
    // name before a slash.
    return {
        {QStringLiteral("Sensor"), QStringLiteral("ID"), QStringLiteral("Tag"), QStringLiteral("Version")},
        {QStringLiteral("Sensor/Measurement"), QStringLiteral("ID"), QStringLiteral("NameTag"),
         QStringLiteral("UnitType"), QStringLiteral("Type"), QStringLiteral("Inputs"),
         QStringLiteral("Params"), QStringLiteral("CalFlags"), QStringLiteral("DataSize"),
         QStringLiteral("TimerTest"), QStringLiteral("Equation")},
        {QStringLiteral("GenericMeasurements/Measurement"), QStringLiteral("ID"), QStringLiteral("Tag"),
         QStringLiteral("UnitGroup")},
        {QStringLiteral("Unit"), QStringLiteral("ID"), QStringLiteral("Tag"), QStringLiteral("Scale"),
         QStringLiteral("Offset")},
        {QStringLiteral("UnitGroup"), QStringLiteral("ID"), QStringLiteral("Tag")},
        {QStringLiteral("Macro"), QStringLiteral("MeasID"), QStringLiteral("Tag")},
    };
}

} // namespace

bool DatasheetSdsImport::Import(const QString& path, const QByteArray& rawDatasheet, QDomElement& sensor,
                                bool keepNames)
{
    SdsDatasheet datasheet;
    if (!datasheet.ReadFromBytes(rawDatasheet)) {
        qDebug().noquote() << QStringLiteral("***** Failed to parse raw datasheet data ***");
        return false;
    }
    if (sensor.isNull() || !datasheet.SaveToXml(sensor)) {
        qDebug().noquote() << QStringLiteral("***** Failed to save datasheet to DOM ***");
        return false;
    }
    sensor.setAttribute(QStringLiteral("FileName"), FileNamePart(path));
    // The tag needs the literal Name, so it is set before the removal below.
    sensor.setAttribute(QStringLiteral("Tag"),
                        MakeStringTag(sensor.attribute(QStringLiteral("Name")), false));
    sensor.setAttribute(QStringLiteral("IconID"), QStringLiteral("0"));
    if (!keepNames)
        sensor.removeAttribute(QStringLiteral("Name"));

    QStringList visibleNames;
    bool anyInternal = false;
    for (QDomElement measurement = sensor.firstChildElement(kMeasurement); !measurement.isNull();
         measurement = measurement.nextSiblingElement(kMeasurement))
        NormaliseMeasurement(measurement, visibleNames, anyInternal, keepNames);
    // One measurement with the Internal flag is enough to mark the whole sensor; duplicates
    // demoted by name don't count.
    if (anyInternal)
        sensor.setAttribute(QStringLiteral("ZeroOnRead"), QStringLiteral("1"));
    return true;
}

bool DatasheetSdsImport::ConvertSdsToXml(const QString& path)
{
    QDomDocument document;
    QDomElement sensor = document.createElement(QStringLiteral("Sensor"));
    document.appendChild(sensor);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << QStringLiteral("Failed to open .sds file '%1'").arg(path);
        return false;
    }
    // A datasheet is at most two blocks of 8192 bytes; a larger file is no
    // datasheet and is not read whole.
    const QByteArray bytes = file.read(2 * SdsDatasheet::kMaxBytes);
    file.close();
    if (!Import(path, bytes, sensor, false)) {
        qDebug().noquote() << QStringLiteral("Failed to convert .sds file '%1'").arg(path);
        return false;
    }
    // The suffix is added to the full name, not swapped for the old one: "x.sds" gives
    // "x.sds.xml".
    const QString target = path + QStringLiteral(".xml");
    if (!SaveDatasheetXml(target, sensor)) {
        qDebug().noquote() << QStringLiteral("Failed to save .xml file '%1'").arg(target);
        return false;
    }
    return true;
}

bool DatasheetSdsImport::SaveDatasheetXml(const QString& fileName, const QDomElement& element)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Results of the single writes go unchecked because QSaveFile remembers a write error and
    // commit() then returns false, leaving an existing target untouched.
    file.write("<!DOCTYPE Datasheets>\r\n");
    WriteDatasheetElement(element, file, DatasheetAttributeOrder());
    return file.commit();
}
