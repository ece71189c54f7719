// An authored datasheet element (texts as string-table tags) becomes a binary
// datasheet, and the binary datasheet becomes the element the sensor builders
// read: every authored attribute's conversion, the failures, and XML -> bytes
// -> XML over every sensor of the shipped and the fixture sets.
#include "DatasheetTestSet.h"
#include "Datasheets/SdsDatasheet.h"

#include <QDomDocument>

#include <cmath>

namespace {

// The key Channel stands in both the measurement and the generic table with different texts, so a
// lookup in the wrong table shows as a wrong name. The degree sign is given as its UTF-8 bytes,
// and the literal is split before the C because the hexadecimal escape would otherwise take that C
// as one more digit.
const QByteArray kEnglishStrings = "[SensorStrings]\n"
                                   "Probe=Probe\n"
                                   "[MeasurementStrings]\n"
                                   "Channel=Channel %1\n"
                                   "ChannelShort=Ch%1\n"
                                   "Temp=Temperature\n"
                                   "[GenericMeasurementStrings]\n"
                                   "Channel=Generic channel\n"
                                   "[UnitStrings]\n"
                                   "DegC=\xC2\xB0"
                                   "C\n"
                                   "Unitless=none\n";
// Temp and Unitless are left out on purpose of the lookups below: a key that German lacks has to
// come back with the English text. Adding Temp here would break the check of measurement 4.
const QByteArray kGermanStrings = "[SensorStrings]\n"
                                  "Probe=Sonde\n"
                                  "[MeasurementStrings]\n"
                                  "Channel=Kanal %1\n"
                                  "ChannelShort=K%1\n"
                                  "[GenericMeasurementStrings]\n"
                                  "Channel=Allgemeiner Kanal\n"
                                  "[UnitStrings]\n"
                                  "DegC=Grad C\n";

// Each test gets its own folder with an English and a German strings file, with German as the
// current language. A loaded sheet therefore carries two texts per tag: the English one in name,
// shortName and units, and the German one in the fields that start with local.
class SdsDatasheetFromXml : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The abbreviation in the file name ties a file to its language: enu is the English file,
        // and dex is the one picked by SetLanguageAbbreviation below.
        m_set.WriteFile(QStringLiteral("DatasheetStrings_enu.txt"), kEnglishStrings);
        m_set.WriteFile(QStringLiteral("DatasheetStrings_dex.txt"), kGermanStrings);
        // Folder and language have to be set before Reload, since the tables are filled from what
        // is set at that moment.
        m_set.Resources().SetDatasheetFolder(m_set.GetFolder());
        m_set.Resources().SetLanguageAbbreviation(QStringLiteral("dex"));
        m_set.Resources().Reload();
    }

    // The first element of an authored document.
    QDomElement Parse(const QString& xml)
    {
        // EXPECT is used because ASSERT returns without a value and so does not compile in a
        // function that returns an element. A malformed document is reported, but the test goes on
        // with whatever element there is. Parsing again replaces the content of the shared
        // document, so an element from an earlier call must not be used afterwards.
        QString error;
        EXPECT_TRUE(m_document.setContent(xml, &error)) << error.toStdString();
        return m_document.documentElement();
    }

    // The result is handed on unchecked, so a test can expect a failed load as well as a good one.
    bool Load(SdsDatasheet& sheet, const QString& xml) { return sheet.LoadFromXml(Parse(xml), m_set.Resources()); }

    DatasheetTestSet m_set;
    // A member rather than a local of Parse, so that the tree outlives the call and the returned
    // element can still be walked.
    QDomDocument m_document;
};

// Loads a header with every attribute set to a telling value, then loads a sparse one into the
// same object. Attributes missing from the second element must fall back to their defaults and not
// keep the first load's values.
TEST_F(SdsDatasheetFromXml, SensorAttributesBecomeTheHeader)
{
    SdsDatasheet sheet;
    ASSERT_TRUE(Load(sheet, QStringLiteral(R"(<Sensor ID="70001" MaxDatasheet="4096" Class="3" Model="  T-1  "
        Tag="Probe" Latency="-1" Warmup="250" LanguageID="7" Version="12.345" MinRate="2s" MaxRate="10Hz"
        DefaultRate="10ms"/>)")));
    // 70001 - 65536 = 4465 is what remains of the authored number.
    EXPECT_EQ(sheet.id, quint16(70001)) << "kept as 16 bits";
    EXPECT_TRUE(sheet.FixedPointValues());
    EXPECT_EQ(sheet.maxDatasheet, 4096);
    EXPECT_EQ(sheet.sensorClass, 3);
    EXPECT_EQ(sheet.model, QStringLiteral("T-1"));
    EXPECT_EQ(sheet.name, QStringLiteral("Probe"));
    EXPECT_EQ(sheet.localName, QStringLiteral("Sonde"));
    EXPECT_EQ(sheet.latency, -1);
    EXPECT_EQ(sheet.warmup, 250);
    EXPECT_EQ(sheet.languageId, 7);
    // The version is a field of four characters with no terminator, so the length is given
    // explicitly. "12.345" is cut to "12.3", and the shorter "2.0" further down is filled up with
    // a zero byte.
    EXPECT_EQ(QByteArray(sheet.version, 4), QByteArray("12.3"));
    // A rate in seconds is stored as its number with the top bit set, so "2s" gives 0x80000002,
    // while "10Hz" is stored as plain 10. The cast compares the bit pattern, since the signed
    // value would be negative.
    EXPECT_EQ(quint32(sheet.minRate), 0x80000002u);
    EXPECT_EQ(sheet.maxRate, 10);
    // "10ms" ends in s and counts as seconds, but the "10m" before it does not parse. The number
    // becomes 0 and just the top bit is left.
    EXPECT_EQ(quint32(sheet.defaultRate), 0x80000000u) << "the text before the s is no integer";
    EXPECT_TRUE(sheet.icon.isEmpty());

    // Read again: nothing of the first load is left.
    ASSERT_TRUE(Load(sheet, QStringLiteral(R"(<Sensor ID="20500" Version="2.0" MinRate="5"/>)")));
    EXPECT_FALSE(sheet.FixedPointValues());
    EXPECT_EQ(QByteArray(sheet.version, 4), QByteArray("2.0\0", 4));
    EXPECT_EQ(sheet.minRate, 0) << "a rate needs its unit";
    EXPECT_TRUE(sheet.model.isEmpty());
    EXPECT_EQ(sheet.GetMeasurementCount(), 0);
}

// An icon is 32 bytes written as 64 hexadecimal digits. One digit too few leaves the icon empty
// rather than partly filled, and surplus digits are ignored. Bad digits spoil their own pair but
// not the pairs after it.
TEST_F(SdsDatasheetFromXml, IconNeedsSixtyFourDigits)
{
    // The first 32 characters fill bytes 0 to 15, "zz" is byte 16 and "1x" is byte 17. The
    // remaining 28 digits are bytes 18 to 31, ending in 33. The length check below guards this
    // layout against edits.
    const QString digits = QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0") + QStringLiteral("zz") +
                           QStringLiteral("1x00ffeeddccbbaa99887766554433");
    ASSERT_EQ(digits.size(), 64);
    struct Case
    {
        QString icon;
        bool filled;
    };
    // The three lengths are 63, 64 and 66, just around the limit.
    for (const Case& c : {Case{digits.left(63), false}, Case{digits, true}, Case{digits + "ab", true}}) {
        SdsDatasheet sheet;
        ASSERT_TRUE(Load(sheet, QStringLiteral("<Sensor ID=\"1\" Icon=\"%1\"/>").arg(c.icon)));
        SCOPED_TRACE(c.icon.size());
        if (!c.filled) {
            EXPECT_TRUE(sheet.icon.isEmpty());
            continue;
        }
        ASSERT_EQ(sheet.icon.size(), 32);
        // The cast to uchar is needed where char is signed: 0xF0 would otherwise compare as -16.
        EXPECT_EQ(uchar(sheet.icon[0]), 0x0F);
        EXPECT_EQ(uchar(sheet.icon[15]), 0xF0);
        EXPECT_EQ(uchar(sheet.icon[16]), 0) << "no hexadecimal digit";
        EXPECT_EQ(uchar(sheet.icon[17]), 1) << "the digits the pair begins with";
        EXPECT_EQ(uchar(sheet.icon[31]), 0x33);
    }
}

// Covers how a tag turns into an English and a local text, with the ordinal put in place of %1.
// The ids are out of order (9, 2, 4), so the lookups must go by id and not by position.
TEST_F(SdsDatasheetFromXml, MeasurementTextsComeFromTheTablesWithTheirOrdinal)
{
    SdsDatasheet sheet;
    ASSERT_TRUE(Load(sheet, QStringLiteral(R"(<Sensor ID="1" Tag="Probe">
        <Measurement ID="9" NameTag="Channel" ShortNameTag="ChannelShort" Ordinal="3" UnitType="DegC"
          Type="Direct" VisibleSds="1" Internal="0" RoamerDefault="2" RoamerDisplay="x" ZeroOnRead="1"
          OffsetZero="1" Accuracy="0.25" Precision="300" Display="Meter" Minimum="-40" Maximum="125"
          TypicalMin="0" TypicalMax="100"/>
        <Measurement ID="2" NameTag="None" UnitType="Unitless" Type="Direct" Display="Chart"/>
        <Measurement ID="4" NameTag="Temp" Type="Direct"/>
      </Sensor>)")));
    const SdsMeasurement* channel = sheet.FindMeasurement(9);
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->name, QStringLiteral("Channel 3"));
    EXPECT_EQ(channel->localName, QStringLiteral("Kanal 3")) << "the measurement table, not the generic one";
    EXPECT_EQ(channel->shortName, QStringLiteral("Ch3"));
    EXPECT_EQ(channel->localShortName, QStringLiteral("K3"));
    EXPECT_EQ(channel->units, QString::fromUtf8("\xC2\xB0"
                                                "C"));
    EXPECT_EQ(channel->localUnits, QStringLiteral("Grad C"));
    // Flags are read as integers and any value other than 0 is true, so RoamerDefault="2" sets its
    // flag. Text that is no integer counts as 0 and leaves the flag off.
    EXPECT_TRUE(channel->visibleSds);
    EXPECT_FALSE(channel->internal);
    EXPECT_TRUE(channel->roamerDefault);
    EXPECT_FALSE(channel->roamerDisplay) << "not an integer";
    EXPECT_TRUE(channel->zeroOnRead);
    EXPECT_TRUE(channel->offsetZero);
    EXPECT_DOUBLE_EQ(channel->accuracy, 0.25);
    // Precision is kept as one byte, so 300 becomes 300 - 256 = 44.
    EXPECT_EQ(channel->precision, 300 & 0xFF);
    // The display word is turned into a number: Meter is 4 here, and Chart, on the second
    // measurement, is 0.
    EXPECT_EQ(channel->display, 4);
    EXPECT_DOUBLE_EQ(channel->minimum, -40);
    EXPECT_DOUBLE_EQ(channel->typicalMax, 100);

    const SdsMeasurement* none = sheet.FindMeasurement(2);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->localName.isEmpty()) << "the tag None has no local name";
    // Unitless gives empty units even though the English table holds the text "none" for it, so
    // the tag is handled before the table's text is used.
    EXPECT_TRUE(none->units.isEmpty());
    EXPECT_TRUE(none->localUnits.isEmpty());
    EXPECT_EQ(none->display, 0);

    const SdsMeasurement* temp = sheet.FindMeasurement(4);
    EXPECT_EQ(temp->name, QStringLiteral("Temperature"));
    EXPECT_EQ(temp->localName, QStringLiteral("Temperature")) << "English where German has none";
}

// Each row is one Type word with the macro it must produce. Several words share a kind and differ
// by subtype: Smooth, LinearConv, Period and ClassicTemperature are all Calculation, with subtypes
// 1, 7, 15 and 14.
TEST_F(SdsDatasheetFromXml, MacroAttributesGiveKindSubtypeInputsAndParameters)
{
    struct Case
    {
        const char* attributes;
        int kind;
        int subtype;
        QVector<int> inputs;
        QVector<double> params;
        int dataSize;
    };
    // Empty parts of a list are dropped, but a part that is no number keeps its place as 0:
    // ",1.5,,2" gives {1.5, 2}, while "a,1,2,3" gives {0, 1, 2, 3}. Inputs are cut to whole
    // numbers, so "2.9" is input 2. Direct has size 4 whatever DataSize says, whereas the raw
    // kinds take the attribute, with 0 for unreadable text.
    const Case cases[] = {
        {R"(Type="Direct" DataSize="2")", SdsMacro::Direct, 0, {}, {}, 4},
        {R"(Type="RawAnalog" DataSize="2")", SdsMacro::RawAnalog, 0, {}, {}, 2},
        {R"(Type="RawDigital" DataSize="x")", SdsMacro::RawDigital, 0, {}, {}, 0},
        {R"(Type="FactoryCal" Inputs="2.9" Params=",1.5,,2")", SdsMacro::FactoryCal, 0, {2}, {1.5, 2}, 4},
        {R"(Type="Smooth" Inputs="1")", SdsMacro::Calculation, 1, {1}, {}, 4},
        {R"(Type="LinearConv" Inputs="1" Params="1e3,-0.5")", SdsMacro::Calculation, 7, {1}, {1000, -0.5}, 4},
        {R"(Type="Period" Inputs="1" Params="a,1,2,3")", SdsMacro::Calculation, 15, {1}, {0, 1, 2, 3}, 4},
        {R"(Type="ClassicTemperature" Inputs="1")", SdsMacro::Calculation, 14, {1}, {}, 4},
        {R"(Type="TwoInputCombo" Inputs="1,2")", SdsMacro::MultiInput, 8, {1, 2}, {}, 4},
        {R"(Type="ThreeInputVector" Inputs="1,2,3")", SdsMacro::MultiInput, 10, {1, 2, 3}, {}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        SdsDatasheet sheet;
        ASSERT_TRUE(Load(sheet, QStringLiteral("<Sensor><Measurement ID=\"1\" %1/></Sensor>").arg(c.attributes)));
        const SdsMacro& macro = sheet.FindMeasurement(1)->GetMacro();
        EXPECT_EQ(macro.kind, c.kind);
        EXPECT_EQ(macro.subtype, c.subtype);
        EXPECT_EQ(macro.inputs, c.inputs);
        EXPECT_EQ(macro.params, c.params);
        // Just the direct and raw kinds are checked for a data size; in the other rows the last
        // column is filler. The test relies on the order of the enumerators, so a kind placed
        // before RawDigital would be checked too.
        if (c.kind <= SdsMacro::RawDigital)
            EXPECT_EQ(macro.dataSize, c.dataSize);
    }
}

// Calibration flags are taken as a group of four or not at all, and an input list is cut after its
// sixteenth entry.
TEST_F(SdsDatasheetFromXml, UserCalFlagsNeedFourPartsAndInputsKeepSixteen)
{
    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty.append(QString::number(i + 1));
    SdsDatasheet sheet;
    // In "1,0,,0,1" the empty part is dropped before counting, which leaves 1, 0, 0, 1. Were it
    // kept, the fourth flag would be the 0 and not the final 1.
    ASSERT_TRUE(Load(sheet, QStringLiteral(R"(<Sensor>
        <Measurement ID="1" Type="UserCal" Inputs="5" CalFlags="1,0,,0,1"/>
        <Measurement ID="2" Type="UserCal" Inputs="5" CalFlags="1,1,1"/>
        <Measurement ID="3" Type="TwoInputVector" Inputs="%1"/>
      </Sensor>)")
                                .arg(twenty.join(','))));
    const bool fourParts[4] = {true, false, false, true};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sheet.FindMeasurement(1)->GetMacro().calFlags[i], fourParts[i]) << i;
        EXPECT_FALSE(sheet.FindMeasurement(2)->GetMacro().calFlags[i]) << "three parts leave all four false";
    }
    const QVector<int>& inputs = sheet.FindMeasurement(3)->GetMacro().inputs;
    // Twenty inputs numbered 1 to 20 go in. A last value of 16 shows that the first sixteen are
    // kept in order.
    ASSERT_EQ(inputs.size(), 16);
    EXPECT_EQ(inputs.last(), 16);
}

// An unknown word, an empty word and a missing attribute are treated alike. Loading stops at the
// bad measurement: the one before it stays in the sheet, and the valid one after it is not added.
// A caller that gets false must therefore expect a partly filled sheet.
TEST_F(SdsDatasheetFromXml, AMeasurementWithoutAKnownTypeFailsTheLoadKeepingThoseBefore)
{
    for (const char* type : {R"(Type="Constant")", R"(Type="")", ""}) {
        SCOPED_TRACE(type);
        SdsDatasheet sheet;
        EXPECT_FALSE(Load(sheet, QStringLiteral(R"(<Sensor ID="5">
            <Measurement ID="1" Type="Direct"/>
            <Measurement ID="2" %1/>
            <Measurement ID="3" Type="Direct"/>
          </Sensor>)")
                                     .arg(type)));
        ASSERT_EQ(sheet.GetMeasurementCount(), 1);
        EXPECT_EQ(sheet.MeasurementAt(0)->id, 1);
    }
}

// Builds the sheet by hand instead of loading it, because no Type word stands for this kind.
// Negative times must be written with their sign, and parameters with six significant digits, so
// 0.000012345678 comes out as 1.23457e-05.
TEST_F(SdsDatasheetFromXml, ProducedElementWritesSignedNumbersAndNoTypeForKindFive)
{
    SdsDatasheet sheet;
    sheet.id = 4321;
    sheet.latency = -1;
    sheet.warmup = -20;
    SdsMeasurement* extended = sheet.AddMeasurement(1);
    extended->GetMacro().kind = SdsMacro::Extended;
    extended->GetMacro().inputs = {2};
    extended->GetMacro().params = {0.000012345678, 2.5};
    QDomDocument document;
    QDomElement sensor = document.createElement(QStringLiteral("Sensor"));
    ASSERT_TRUE(sheet.SaveToXml(sensor));
    EXPECT_EQ(sensor.attribute("Latency"), "-1");
    EXPECT_EQ(sensor.attribute("Warmup"), "-20");
    const QDomElement measurement = sensor.firstChildElement("Measurement");
    EXPECT_FALSE(measurement.hasAttribute("Type"));
    EXPECT_EQ(measurement.attribute("Params"), "1.23457e-05,2.5");
    EXPECT_EQ(measurement.attribute("Inputs"), "2");
}

// XML -> bytes -> XML over a whole datasheet set: every sensor that the binary
// form can hold comes back with its numbers, macros and English texts; the
// others are exactly those with a measurement no macro describes.
void CheckRoundTrips(const QString& folder, const QList<int>& representable)
{
    // The two files are copied into a folder of the test's own, so the source folder is only read.
    // This function must stay void, because ASSERT returns from it. Such a failure ends the whole
    // run over the set, and the sensors after it are not checked.
    DatasheetTestSet set;
    for (const char* name : {"datasheets.xml", "DatasheetStrings_enu.txt"}) {
        QFile source(QDir(folder).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << name;
        set.WriteFile(QString::fromLatin1(name), source.readAll());
    }
    // Nothing else is called between writing the files and using them, so this call has to come
    // before the document and the string lookups below.
    set.Manager().SummarizeSensors();
    const ZHWResourceInfo& strings = set.Resources();
    // Collects the ids in document order and with repeats. The comparison at the end therefore
    // fails when a sensor stops loading, starts loading or changes its place.
    QList<int> loaded;
    const QDomElement sensors = set.Manager().GetDocument().documentElement().firstChildElement("Sensors");
    for (QDomElement authored = sensors.firstChildElement("Sensor"); !authored.isNull();
         authored = authored.nextSiblingElement("Sensor")) {
        SCOPED_TRACE(authored.attribute("Tag").toStdString());
        SdsDatasheet sheet;
        // A failed load is no error here. The sensor is just missing from the collected ids, which
        // the final comparison judges.
        if (!sheet.LoadFromXml(authored, strings))
            continue;
        loaded.append(authored.attribute("ID").toInt());
        QByteArray bytes;
        if (!authored.hasAttribute("MaxDatasheet")) {
            // Without a stated capacity the bytes would not fit a memory of 0.
            EXPECT_FALSE(sheet.WriteToBytes(bytes));
            EXPECT_EQ(sheet.GetErrorCode(), quint32(SdsDatasheet::TooLong));
            // Raised to the largest size so that the rest of the trip can be tested for this
            // sensor too.
            sheet.maxDatasheet = SdsDatasheet::kMaxBytes;
        }
        ASSERT_TRUE(sheet.WriteToBytes(bytes)) << std::hex << sheet.GetErrorCode();
        SdsDatasheet read;
        ASSERT_TRUE(read.ReadFromBytes(bytes)) << std::hex << read.GetErrorCode();
        QByteArray again;
        ASSERT_TRUE(read.WriteToBytes(again));
        // Compared as hexadecimal text so that a mismatch is readable. The second writing starts
        // from the sheet that was read, so a stored field that reading dropped or changed would
        // show here.
        EXPECT_EQ(again.toHex(), bytes.toHex()) << "the bytes read back write the same bytes";

        QDomDocument document;
        QDomElement produced = document.createElement(QStringLiteral("Sensor"));
        ASSERT_TRUE(read.SaveToXml(produced));
        EXPECT_EQ(produced.attribute("ID").toInt(), authored.attribute("ID").toInt());
        EXPECT_EQ(produced.attribute("Name"), strings.GetEnglishSensorString(authored.attribute("Tag")));
        EXPECT_EQ(produced.attribute("Model"), authored.attribute("Model").trimmed());
        for (const char* rate : {"MinRate", "MaxRate", "DefaultRate"}) {
            const QString text = authored.attribute(rate);
            // A rate without a unit loads as 0 and cannot come back as it was written, so such
            // rates are left out.
            if (text.endsWith("Hz") || text.endsWith('s'))
                EXPECT_EQ(produced.attribute(rate), text) << rate;
        }
        // Repeats the loader's cut to four characters and its zero padding. The parsed version
        // holds the part before the dot in the upper 16 bits and the part after it in the lower
        // 16, so 0x00020000 prints as "2.0".
        const QByteArray versionText = authored.attribute("Version").left(4).toLatin1().leftJustified(4, '\0');
        const int version = SdsDatasheet::ParseDatasheetVersion(versionText.constData());
        EXPECT_EQ(produced.attribute("Version"), QStringLiteral("%1.%2").arg(version >> 16).arg(version & 0xFFFF));

        int count = 0;
        for (QDomElement measurement = authored.firstChildElement("Measurement"); !measurement.isNull();
             measurement = measurement.nextSiblingElement("Measurement"), ++count) {
            const int id = measurement.attribute("ID").toInt();
            SCOPED_TRACE(id);
            const QDomElement back = DatasheetManager::FindMeasurementElement(produced, id);
            ASSERT_FALSE(back.isNull());
            EXPECT_EQ(back.attribute("Type"), measurement.attribute("Type"));
            EXPECT_EQ(back.attribute("Inputs"), measurement.attribute("Inputs"));
            EXPECT_EQ(back.attribute("Name"), strings.GetEnglishMeasurementString(measurement.attribute("NameTag")));
            const QString unit = measurement.attribute("UnitType");
            EXPECT_EQ(back.attribute("Units"),
                      unit == "Unitless" ? QString() : strings.GetEnglishUnitString(unit));
            const QStringList authoredParams = measurement.attribute("Params").split(',', Qt::SkipEmptyParts);
            const QStringList params = back.attribute("Params").split(',', Qt::SkipEmptyParts);
            // The bytes may give back more parameters than were authored. The surplus ones must be
            // 0, which is the default used for expected below. For an authored 1000 the tolerance
            // is 1000 * 1e-5 + 1/65536, about 0.01.
            ASSERT_GE(params.size(), authoredParams.size());
            for (int i = 0; i < params.size(); ++i) {
                const double expected = authoredParams.value(i, "0").toDouble();
                // Fixed point keeps 1/65536 steps; floats keep six digits.
                EXPECT_NEAR(params[i].toDouble(), expected, std::abs(expected) * 1e-5 + 1.0 / 65536) << i;
            }
            // An attribute that was not authored reads as 0, so the produced one must be 0 or
            // absent as well.
            for (const char* value : {"Minimum", "Maximum", "TypicalMin", "TypicalMax", "Accuracy"})
                EXPECT_NEAR(back.attribute(value).toDouble(), measurement.attribute(value).toDouble(), 1.0 / 65536)
                    << value;
            EXPECT_EQ(back.attribute("Precision").toInt(), measurement.attribute("Precision").toInt());
            // Before version 2 a record stores one flag: whether it is shown.
            if (version == 0 || version >= SdsDatasheet::kVersion2)
                EXPECT_EQ(back.attribute("Internal").toInt() != 0, measurement.attribute("Internal").toInt() != 0);
        }
        // Each authored measurement was found by its id above; equal counts show that none was
        // added.
        EXPECT_EQ(read.GetMeasurementCount(), count);
    }
    EXPECT_EQ(loaded, representable);
}

TEST(SdsDatasheetXmlRoundTrip, EveryShippedSensorTheBinaryFormCanHold)
{
    // The others hold a constant or a timer measurement, which no macro describes.
    CheckRoundTrips(QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR),
                    {2027, 2029, 3002, 3001, 1128, 1129, 2012, 2014, 2015, 2013, 2017});
}

// The ids come from toInt, which gives 0 for an ID that is absent or no number. Two fixture
// sensors yield 0 and both are listed, ahead of 3003, in document order.
TEST(SdsDatasheetXmlRoundTrip, EveryFixtureSensorTheBinaryFormCanHold)
{
    CheckRoundTrips(DatasheetTestSet::Fixtures(), {0, 0, 3003});
}

} // namespace
