// The ".sds" build of a datasheet set: one file per sensor that names one,
// holding exactly its binary datasheet; failures are logged per sensor, leave
// no file and stop nothing else; names never leave the output folder.
#include "DatasheetTestSet.h"
#include "Datasheets/SdsDatasheet.h"
#include "support/MessageCapture.h"

namespace {

// Each key maps to itself, so a resolved text equals its tag: NameTag "Position" must read back as
// the name "Position".
const QByteArray kBuildStrings = "[SensorStrings]\nProbe=Probe\nCart=Cart\n"
                                 "[MeasurementStrings]\nPosition=Position\n"
                                 "[UnitStrings]\nm=m\n";

// A null file name leaves the FileName attribute out; an empty one that is not null would write
// FileName="".
QString SensorXml(int id, const QString& fileName, const QString& measurements)
{
    const QString name = fileName.isNull() ? QString() : QStringLiteral(" FileName=\"%1\"").arg(fileName);
    // The id goes in first. The two-argument call then fills %2 and %3 in one pass, so a percent
    // sign and digit inside the name or measurements is not taken for a placeholder.
    return QStringLiteral("<Sensor ID=\"%1\" Tag=\"Probe\" MaxDatasheet=\"8192\" Version=\"2.0\"%2>%3</Sensor>")
        .arg(id)
        .arg(name, measurements);
}

QString SetXml(const QStringList& sensors)
{
    return QStringLiteral("<Datasheets><Sensors>%1</Sensors></Datasheets>").arg(sensors.join(QString()));
}

// Tests make further measurements by replacing the text ID="1", which occurs once here.
// QString::replace changes its object, so they work on a copy.
const QString kPosition = QStringLiteral(
    R"(<Measurement ID="1" NameTag="Position" UnitType="m" Type="RawAnalog" DataSize="2" Maximum="6"/>)");

// A file that cannot be opened gives the same empty array as an empty file; comparing with
// non-empty expected bytes catches both.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes the build must write for a sensor element.
QByteArray Expected(DatasheetTestSet& set, int sensorId)
{
    QDomElement sensor;
    EXPECT_TRUE(set.Manager().GetSensorDatasheet(sensorId, sensor));
    SdsDatasheet sheet;
    EXPECT_TRUE(sheet.LoadFromXml(sensor, set.Resources()));
    QByteArray bytes;
    EXPECT_TRUE(sheet.WriteToBytes(bytes));
    return bytes;
}

// GoogleTest makes a new fixture for each test, so tests share no folder. Build calls within one
// test do share it, which the repeated-build test relies on.
class SdsBuild : public ::testing::Test
{
protected:
    bool Build(DatasheetTestSet& set, const QStringList& sensors, QStringList* lines = nullptr)
    {
        set.Load(SetXml(sensors), kBuildStrings);
        // Set up after the load, so the lines hold the build's own messages.
        MessageCapture capture;
        const bool built = set.Manager().BuildSdsFilesFromXmlFile(m_output.path());
        if (lines)
            *lines = capture.GetLines();
        return built;
    }
    QString Output(const QString& name) const { return QDir(m_output.path()).filePath(name); }

    QTemporaryDir m_output;
};

TEST_F(SdsBuild, EachNamedSensorGetsExactlyItsBinaryDatasheet)
{
    DatasheetTestSet set;
    QStringList lines;
    ASSERT_TRUE(Build(set,
                      {SensorXml(1001, "a.sds", kPosition), SensorXml(1002, QString(), kPosition),
                       SensorXml(20500, "b.sds", kPosition + QString(kPosition).replace("ID=\"1\"", "ID=\"2\""))},
                      &lines));
    // Three sensors give three lines: one for the folder and one for each named sensor. Sensor
    // 1002 has no FileName and is passed over without a message.
    EXPECT_EQ(lines, QStringList({QStringLiteral("Building datasheets in %1/").arg(m_output.path()),
                                  QStringLiteral("Building datasheet file a.sds"),
                                  QStringLiteral("Building datasheet file b.sds")}));
    EXPECT_EQ(QDir(m_output.path()).entryList(QDir::Files), QStringList({"a.sds", "b.sds"}));
    const QByteArray a = ReadFile(Output("a.sds"));
    EXPECT_EQ(a.toHex(), Expected(set, 1001).toHex());
    EXPECT_EQ(ReadFile(Output("b.sds")).toHex(), Expected(set, 20500).toHex());

    // The expected bytes come from the program's own writer, so equality alone would not show that
    // the content is right. Reading the file back checks it against the XML.
    SdsDatasheet read;
    ASSERT_TRUE(read.ReadFromBytes(a)) << std::hex << read.GetErrorCode();
    EXPECT_EQ(read.id, 1001);
    EXPECT_EQ(read.name, QStringLiteral("Probe"));
    ASSERT_EQ(read.GetMeasurementCount(), 1);
    EXPECT_EQ(read.MeasurementAt(0)->name, QStringLiteral("Position"));
    EXPECT_DOUBLE_EQ(read.MeasurementAt(0)->maximum, 6.0);
}

// The failing sensor stands before the good one, so good.sds appears only if the build goes on
// after the failure.
TEST_F(SdsBuild, AFailedSensorLeavesNoFileAndTheOthersAreBuilt)
{
    struct Case
    {
        const char* name;
        QString sensor;
        QString message;
    };
    const QString constant = QStringLiteral(R"(<Measurement ID="2" NameTag="Position" Type="Constant" Value="3"/>)");
    QString tooMany;
    // IDs 0 to 32 make 33 measurements, one more than a datasheet can hold. The XML still parses;
    // the failure comes when the bytes are made.
    for (int i = 0; i < 33; ++i)
        tooMany += QString(kPosition).replace("ID=\"1\"", QStringLiteral("ID=\"%1\"").arg(i));
    // The messages tell the stages apart: parsing the XML, making the bytes, opening the file. A
    // backslash is an ordinary name character on Unix, so there the last case depends on the name
    // being refused.
    const Case cases[] = {
        {"constant", SensorXml(7, "bad.sds", kPosition + constant),
         QStringLiteral("***** Failed to parse XML datasheet ***")},
        {"33 measurements", SensorXml(7, "bad.sds", tooMany), QStringLiteral("***** Failed to create raw datasheet ***")},
        {"subfolder", SensorXml(7, "missing/bad.sds", kPosition),
         QStringLiteral("***** Failed to open raw datasheet file ***")},
        {"parent folder", SensorXml(7, "../bad.sds", kPosition),
         QStringLiteral("***** Failed to open raw datasheet file ***")},
        {"backslash", SensorXml(7, "..\\bad.sds", kPosition),
         QStringLiteral("***** Failed to open raw datasheet file ***")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir output;
        // The output folder is nested in a temporary one, so a file that "../bad.sds" put in the
        // parent would be found there.
        const QString folder = QDir(output.path()).filePath("out");
        ASSERT_TRUE(QDir().mkpath(folder));
        DatasheetTestSet set;
        set.Load(SetXml({c.sensor, SensorXml(8, "good.sds", kPosition)}), kBuildStrings);
        MessageCapture capture;
        EXPECT_FALSE(set.Manager().BuildSdsFilesFromXmlFile(folder));
        const QStringList lines = capture.GetLines();
        // The lines are the folder, the bad sensor's file, its error and the good sensor's file.
        // Stopping on another count keeps the indexes below in range.
        ASSERT_EQ(lines.size(), 4) << lines.join('|').toStdString();
        EXPECT_EQ(lines[2], c.message);
        EXPECT_EQ(lines[3], QStringLiteral("Building datasheet file good.sds"));
        // Hidden files are listed too, so a leftover file with a dotted name would fail the test.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"good.sds"}));
        EXPECT_EQ(QDir(output.path()).entryList(QDir::Files | QDir::Hidden), QStringList())
            << "nothing beside the output folder";
    }
}

TEST_F(SdsBuild, ASecondBuildLeavesExactlyItsOwnBytes)
{
    QString twelve;
    for (int i = 0; i < 12; ++i)
        twelve += QString(kPosition).replace("ID=\"1\"", QStringLiteral("ID=\"%1\"").arg(i));
    DatasheetTestSet longSet;
    ASSERT_TRUE(Build(longSet, {SensorXml(1, "x.sds", twelve), SensorXml(2, "x2.sds", kPosition)}));
    const QByteArray first = ReadFile(Output("x.sds"));

    DatasheetTestSet shortSet;
    // The same name twice: the later sensor's datasheet stays.
    ASSERT_TRUE(Build(shortSet, {SensorXml(3, "x.sds", twelve), SensorXml(1, "x.sds", kPosition)}));
    const QByteArray second = ReadFile(Output("x.sds"));
    // Shorter content replaces longer content here; bytes left from the old file would show in the
    // size and the hex text.
    EXPECT_LT(second.size(), first.size());
    EXPECT_EQ(second.toHex(), Expected(shortSet, 1).toHex());

    // A failing sensor keeps the file it had.
    DatasheetTestSet failing;
    EXPECT_FALSE(Build(failing, {SensorXml(4, "x.sds", R"(<Measurement ID="1" Type="Bogus"/>)")}));
    EXPECT_EQ(ReadFile(Output("x.sds")).toHex(), second.toHex());
    // x2.sds is from the first build: later builds do not clear the folder.
    EXPECT_EQ(QDir(m_output.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"x.sds", "x2.sds"}));
}

TEST_F(SdsBuild, AnUnwritableFolderFailsEverySensorAndNoSetBuildsNothing)
{
    // A file where the folder should be: nothing can be created in it.
    const QString notAFolder = Output("plain");
    {
        QFile file(notAFolder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        DatasheetTestSet set;
        set.Load(SetXml({SensorXml(1, "a.sds", kPosition)}), kBuildStrings);
        MessageCapture capture;
        EXPECT_FALSE(set.Manager().BuildSdsFilesFromXmlFile(notAFolder));
        // value(2) gives an empty string when there are fewer lines, so a short list fails the
        // comparison instead of reading past the end.
        EXPECT_EQ(capture.GetLines().value(2), QStringLiteral("***** Failed to open raw datasheet file ***"));
    }

    // No XML is loaded into this set. Building nothing counts as success and leaves one message.
    DatasheetTestSet empty;
    MessageCapture emptyCapture;
    EXPECT_TRUE(empty.Manager().BuildSdsFilesFromXmlFile(m_output.path()));
    EXPECT_EQ(emptyCapture.GetLines().size(), 1);
}

} // namespace
