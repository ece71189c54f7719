// A datasheet kept in a sensor's memory, or in a ".sds" file, becomes a
// sensor element of the installed set's form; the file conversion writes
// only the ".xml" file beside the ".sds" file.
#include "Datasheets/DatasheetManager.h"
#include "emulators/EmulatedSensorDatasheet.h"
#include "support/MessageCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Image = EmulatedSensorDatasheet;

// Feeds built datasheet bytes to the importer and checks the XML that comes out, first in memory
// and then through files. ImportRawDS fills a sensor element supplied by the caller, which
// NewSensor creates as the root of an otherwise empty document. ConvertSdsToXml takes a path
// instead and leaves its result on disk, so those tests work in a temporary folder and compare its
// file list. Tests of refused input create a MessageCapture before the calls, since the expected
// log lines are part of the result.
QDomElement NewSensor(QDomDocument& document)
{
    QDomElement sensor = document.createElement(QStringLiteral("Sensor"));
    document.appendChild(sensor);
    return sensor;
}

QDomElement MeasurementWithId(const QDomElement& sensor, int id)
{
    return DatasheetManager::FindMeasurementElement(sensor, id);
}

// Three measurements named alike, an internal one, rounding and units.
Image NamingImage()
{
    Image image = Image::TwoMeasurementSensor();
    // Rounds to 0.13 on import. Index 1 holds the measurement with ID 2.
    image.measurements[1].accuracy = 0.12999;
    image.measurements[1].display = 0; // None on a visible measurement
    // Copied after the edits above, so the twin has the same name and accuracy; only what is set
    // below differs.
    Image::Measurement twin = image.measurements[1];
    twin.id = 3;
    // Not zero, so when the twin's Display is later found absent, that comes from its treatment as
    // internal and not from the None rule.
    twin.display = 2;
    // The literal is split because a hex escape takes every hex digit that follows: written as one
    // piece, the C would become part of the escape.
    twin.units = "\xB0"
                 "C"; // a degree sign in a single-byte code
    twin.macro = image.Macro(4, Image::Input(2) + char(7), {1.5, 0.333333333});
    image.measurements.append(twin);
    return image;
}

// Follows the three measurements of NamingImage through the import: 1 is internal, 2 is visible,
// and 3 repeats the name of 2 and so loses the attributes of a visible one.
TEST(RawDatasheetImport, MeasurementsBecomeVisibleInternalAndTaggedOnce)
{
    QDomDocument document;
    QDomElement sensor = NewSensor(document);
    ASSERT_TRUE(DatasheetManager::ImportRawDS(QString(), NamingImage().Build(), sensor));
    EXPECT_EQ(sensor.attribute("FileName"), QString());
    EXPECT_EQ(sensor.attribute("Tag"), "StoredProbe");
    EXPECT_EQ(sensor.attribute("IconID"), "0");
    EXPECT_FALSE(sensor.hasAttribute("Name"));
    EXPECT_EQ(sensor.attribute("ZeroOnRead"), "1") << "the sensor holds an internal measurement";

    const QDomElement raw = MeasurementWithId(sensor, 1);
    EXPECT_EQ(raw.attribute("Internal"), "1");
    EXPECT_FALSE(raw.hasAttribute("Visible"));
    EXPECT_FALSE(raw.hasAttribute("SymbolTag"));
    EXPECT_FALSE(raw.hasAttribute("Display"));
    EXPECT_EQ(raw.attribute("NameTag"), "RawReading");
    EXPECT_EQ(raw.attribute("UnitType"), "counts");

    const QDomElement first = MeasurementWithId(sensor, 2);
    EXPECT_EQ(first.attribute("Visible"), "1");
    EXPECT_TRUE(first.hasAttribute("SymbolTag"));
    EXPECT_EQ(first.attribute("ShortNameTag"), "Dist");
    EXPECT_FALSE(first.hasAttribute("Display")) << "None is dropped";
    EXPECT_EQ(first.attribute("Accuracy").toDouble(), 0.13);
    EXPECT_EQ(first.attribute("UnitType"), "m");
    // A 16.16 step is 1/65536, about 0.000015, and 0.001 would need 65.536 steps. The stored
    // number is therefore slightly off, and the import has to bring back the short decimal.
    EXPECT_EQ(first.attribute("Params"), "0,0.001,0,0") << "16.16 steps rounded to the decimals written";
    EXPECT_FALSE(first.hasAttribute("Internal")) << "zero flags are dropped";
    EXPECT_FALSE(first.hasAttribute("Name"));
    EXPECT_FALSE(first.hasAttribute("Units"));
    EXPECT_EQ(first.attribute("RoamerDisplay"), "1");

    const QDomElement twin = MeasurementWithId(sensor, 3);
    EXPECT_EQ(twin.attribute("InternalUnit"), "1") << "a second measurement of the same name";
    EXPECT_FALSE(twin.hasAttribute("Visible"));
    EXPECT_FALSE(twin.hasAttribute("SymbolTag"));
    EXPECT_FALSE(twin.hasAttribute("ShortNameTag"));
    EXPECT_FALSE(twin.hasAttribute("Display")) << "treated as internal";
    EXPECT_EQ(twin.attribute("UnitType"), "DegC") << "the degree sign arrives as itself";
    EXPECT_EQ(twin.attribute("Type"), "LinearConv");
    // 0.333333333 is cut to five decimals, while 1.5 gets no trailing zeros.
    EXPECT_EQ(twin.attribute("Params"), "1.5,0.33333");
}

TEST(RawDatasheetImport, MalformedBytesAreRefusedWithTheirLogLine)
{
    QByteArray bytes = Image::TwoMeasurementSensor().Build();
    // Flips a single bit, so the length stays right and only the content is damaged.
    bytes[70] = char(bytes[70] ^ 0x20);
    MessageCapture capture;
    QDomDocument document;
    QDomElement sensor = NewSensor(document);
    EXPECT_FALSE(DatasheetManager::ImportRawDS(QString(), bytes, sensor));
    EXPECT_FALSE(DatasheetManager::ImportRawDS(QString(), QByteArray(), sensor));
    // One line for the damaged bytes and one for the empty array.
    EXPECT_EQ(capture.GetLines().count(QStringLiteral("***** Failed to parse raw datasheet data ***")), 2);
    EXPECT_FALSE(sensor.hasChildNodes());
}

// Each test gets its own temporary folder, which QTemporaryDir deletes with the fixture, so file
// lists can be compared exactly.
class SdsFileConversion : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    // Returns the full path. The QFile closes when it goes out of scope, which flushes the bytes
    // before the caller hands the path to the converter.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Lists files only, sorted by name, so expected lists have to be in that order and a folder
    // does not show up.
    QStringList Files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

    QTemporaryDir folder;
};

TEST_F(SdsFileConversion, XmlFileLiesBesideTheSdsFileWhateverTheDatasheetNames)
{
    // Name and model contain parent-folder steps with both kinds of slash; the output path has to
    // come from the .sds path alone.
    Image image = Image::TwoMeasurementSensor();
    image.name = "../../escape";
    image.model = "..\\..\\x";
    const QString path = Write(QStringLiteral("probe.sds"), image.Build());
    ASSERT_TRUE(DatasheetManager::ConvertSdsToXml(path));
    EXPECT_EQ(Files(), QStringList({QStringLiteral("probe.sds"), QStringLiteral("probe.sds.xml")}));
    QDir parent(folder.path());
    parent.cdUp();
    EXPECT_FALSE(parent.exists(QStringLiteral("escape")));

    QFile xml(path + QStringLiteral(".xml"));
    // Opened without the Text flag, so the "\r\n" compared below is not translated on reading.
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray text = xml.readAll();
    // Compares raw text because parsing would hide line ends, indentation and attribute order. The
    // tag "escape" is what remains of "../../escape" once dots and slashes are dropped.
    EXPECT_TRUE(
        text.startsWith("<!DOCTYPE Datasheets>\r\n  <Sensor ID=\"4321\" Tag=\"escape\" Version=\"2.0\" "))
        << text.left(120).constData();
    QDomDocument document;
    ASSERT_TRUE(document.setContent(text));
    const QDomElement sensor = document.documentElement();
    EXPECT_EQ(sensor.attribute("FileName"), "probe.sds") << "the file name without its folders";
    EXPECT_EQ(sensor.elementsByTagName("Measurement").count(), 2);
}

// Makes the conversion fail at each of its steps in turn: opening the source, converting its bytes
// and saving the result. Each path has its own message, so a count of 1 also shows that no later
// step logged for the same file.
TEST_F(SdsFileConversion, EachFailedStepIsLoggedOnceAndWritesNothing)
{
    MessageCapture capture;
    const QString missing = folder.filePath(QStringLiteral("missing.sds"));
    EXPECT_FALSE(DatasheetManager::ConvertSdsToXml(missing));
    const QString broken = Write(QStringLiteral("broken.sds"), QByteArray(40, '\x01'));
    EXPECT_FALSE(DatasheetManager::ConvertSdsToXml(broken));
    const QString blocked = Write(QStringLiteral("blocked.sds"), Image::TwoMeasurementSensor().Build());
    // A folder already holding the output name makes the save fail although the source itself is
    // valid.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("blocked.sds.xml")))
        << "a folder where the file goes";
    EXPECT_FALSE(DatasheetManager::ConvertSdsToXml(blocked));

    const QStringList lines = capture.GetLines();
    EXPECT_EQ(lines.count(QStringLiteral("Failed to open .sds file '%1'").arg(missing)), 1);
    EXPECT_EQ(lines.count(QStringLiteral("Failed to convert .sds file '%1'").arg(broken)), 1);
    EXPECT_EQ(lines.count(QStringLiteral("Failed to save .xml file '%1.xml'").arg(blocked)), 1);
    // Only the two sources remain; the blocking folder is not listed because Files leaves folders
    // out.
    EXPECT_EQ(Files(), QStringList({QStringLiteral("blocked.sds"), QStringLiteral("broken.sds")}));
}

} // namespace
