/*
 * Checks how tags, ids and unit codes become the texts a user sees, how names map back to codes,
 * and where folders, icons and pictures are found. Most tests load the fixture datasheet set
 * through DatasheetTestSet; the language has to be set before that load, or be followed by Reload.
 * Lookups by id first find the tag in the datasheets and then its text in the string tables,
 * falling back to English and then to a marked key. Path tests redirect the process-wide common
 * resource folder through ScopedCommonResources, which restores it at the end of the scope.
 */
#include "DatasheetTestSet.h"
#include "Datasheets/ResourceFileLookup.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "support/MessageCapture.h"

namespace {

// Points the common resource folder at a test folder, then puts it back.
class ScopedCommonResources
{
public:
    // The initializer reads the old path before the body replaces it. Declare an instance after
    // the temporary folder it points to, so that the path is put back before that folder is
    // deleted.
    explicit ScopedCommonResources(const QString& folder) : m_previous(GetCommonResourcePath())
    {
        SetCommonResourcePath(folder);
    }
    ~ScopedCommonResources() { SetCommonResourcePath(m_previous); }

private:
    QString m_previous;
};

// Creates an empty file along with its missing parent folders. A failed ASSERT leaves this helper
// but not the calling test.
void Touch(const QString& path)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Loads the fixture set in English for each test anew, so a test may change the language or reload
// without touching the others. A fatal failure in SetUp keeps the test body from running.
class ZHWResourceInfoTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(4, m_set.LoadFixtures()); }
    ZHWResourceInfo& Resources() { return m_set.Resources(); }
    DatasheetTestSet m_set;
};

// ---------------------------------------------------------------------------
// Text lookups and their fallbacks

TEST_F(ZHWResourceInfoTest, TextLookupsFallBackToTheMarkedKey)
{
    // The fallback depends on the kind of lookup. Most kinds put question marks around the key;
    // sensors also get a %1 inside the marks, so that a later argument has a place to go.
    // Interface strings give the bare key, and device models give "IFace #" with the number. A
    // text that is present but empty counts as missing, while a missing Unitless or None gives an
    // empty text.
    const struct
    {
        const char* name;
        QString text;
        QString expected;
    } cases[] = {
        {"measurement", Resources().GetMeasurementString(QStringLiteral("Position")),
         QStringLiteral("Position")},
        {"missing measurement", Resources().GetMeasurementString(QStringLiteral("Force")),
         QStringLiteral("?Force?")},
        {"empty measurement text", Resources().GetMeasurementString(QStringLiteral("Empty")),
         QStringLiteral("?Empty?")},
        {"empty measurement tag", Resources().GetMeasurementString(QString()), QString()},
        {"sensor ready for an argument", Resources().GetSensorString(QStringLiteral("Nope")),
         QStringLiteral("?Nope%1?")},
        {"unit", Resources().GetUnitString(QStringLiteral("mps")), QStringLiteral("m/s")},
        {"missing Unitless", Resources().GetUnitString(QStringLiteral("Unitless")), QString()},
        {"missing unit", Resources().GetUnitString(QStringLiteral("Volt")), QStringLiteral("?Volt?")},
        {"missing None", Resources().GetGenericMeasurementString(QStringLiteral("None")), QString()},
        {"generic measurement", Resources().GetGenericMeasurementName(13), QStringLiteral("Velocity")},
        {"unknown generic measurement", Resources().GetGenericMeasurementName(99), QString()},
        {"symbol", Resources().GetSymbolString(QStringLiteral("x")), QStringLiteral("x")},
        {"missing symbol", Resources().GetSymbolString(QStringLiteral("v")), QStringLiteral("?v?")},
        {"description", Resources().GetDescriptionString(QStringLiteral("Motion")),
         QStringLiteral("Measures position by ultrasound.")},
        {"after an unknown header", Resources().GetDescriptionString(QStringLiteral("Stray")),
         QStringLiteral("stays in the description section")},
        {"interface string", Resources().GetInterfaceString(QStringLiteral("NoChannelID")),
         QStringLiteral("%1 (%2)")},
        {"missing interface string", Resources().GetInterfaceString(QStringLiteral("DAPortJoin")),
         QStringLiteral("DAPortJoin")},
        {"device model", Resources().GetInterfaceName(3), QStringLiteral("Tendril USB")},
        {"device model without text", Resources().GetInterfaceName(4), QStringLiteral("IFace #4")},
        {"type without a device model", Resources().GetInterfaceName(14), QStringLiteral("IFace #14")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.text) << c.name;
}

TEST_F(ZHWResourceInfoTest, NamesByIdGoThroughTheDatasheetTags)
{
    // A unit code holds its group in the high byte and its unit in the low byte, so 0x0203 without
    // a tag reads "?unit2:3?". A missing text is marked with the tag, as in "?K?", but a missing
    // tag is marked with the ids. The codes -1 and 0 and both ends of the range 0x8000 to 0x80FF
    // give an empty name instead of a mark.
    const struct
    {
        const char* name;
        QString text;
        QString expected;
    } cases[] = {
        {"sensor", Resources().GetSensorName(1001), QStringLiteral("Motion Sensor")},
        {"sensor list name", Resources().GetSensorListName(1001), QStringLiteral("Motion (list)")},
        {"another sensor", Resources().GetSensorName(2002), QStringLiteral("Thermometer")},
        {"sensor without a tag", Resources().GetSensorName(3003), QStringLiteral("?sensor3003?")},
        {"unknown sensor", Resources().GetSensorListName(4242), QStringLiteral("?sensor4242?")},
        {"measurement", Resources().GetMeasurementName(1001, 2), QStringLiteral("Velocity")},
        {"measurement of a later sensor", Resources().GetMeasurementName(1001, 7), QStringLiteral("?Late?")},
        {"measurement without a tag", Resources().GetMeasurementName(1001, 55),
         QStringLiteral("?sensor1001:measurement55?")},
        {"unit", Resources().GetUnitName(0x504), QStringLiteral("ft")},
        {"unit without a text", Resources().GetUnitName(0x1402), QStringLiteral("?K?")},
        {"unit without a tag", Resources().GetUnitName(0x0203), QStringLiteral("?unit2:3?")},
        {"no unit", Resources().GetUnitName(-1), QString()},
        {"unitless", Resources().GetUnitName(0), QString()},
        {"user-defined unit", Resources().GetUnitName(0x8000), QString()},
        {"last special code", Resources().GetUnitName(0x80FF), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.text) << c.name;
}

TEST_F(ZHWResourceInfoTest, GenericMeasurementIdsAreFoundByTag)
{
    int id = -1;
    EXPECT_TRUE(Resources().FindGenericMeasurementId(QStringLiteral("Acceleration"), id));
    EXPECT_EQ(10, id);
    EXPECT_FALSE(Resources().FindGenericMeasurementId(QStringLiteral("Length"), id));
    // A failed search leaves the caller's variable alone: it still holds the 10 from the search
    // before.
    EXPECT_EQ(10, id);
}

TEST_F(ZHWResourceInfoTest, TableKeysAreListedInAscendingOrder)
{
    // The extra parentheses keep the macro from splitting the list at its commas, which braces do
    // not prevent.
    EXPECT_EQ(
        (QStringList{QStringLiteral("Motion"), QStringLiteral("MotionList"), QStringLiteral("Thermometer")}),
        Resources().GetTableKeys(ZDatasheetStringsFile::SensorSection));
}

// No folder is set and nothing is loaded, yet the lookups must answer. The English sensor lookup
// marks the bare key, without the %1 that the lookup in the current language adds.
TEST(ZHWResourceInfoBeforeLoading, EveryLookupGivesItsFallback)
{
    ZHWResourceInfo resources;
    EXPECT_EQ(QStringLiteral("?Force?"), resources.GetMeasurementString(QStringLiteral("Force")));
    EXPECT_EQ(QStringLiteral("IFace #3"), resources.GetInterfaceName(3));
    EXPECT_EQ(QStringLiteral("Tendril"), resources.GetInterfaceString(QStringLiteral("Tendril")));
    EXPECT_EQ(QStringLiteral("?Motion?"), resources.GetEnglishSensorString(QStringLiteral("Motion")));
    int id = 0;
    EXPECT_FALSE(resources.FindGenericMeasurementId(QStringLiteral("Time"), id));
}

// ---------------------------------------------------------------------------
// Languages

TEST(ZHWResourceInfoLanguages, TheCurrentLanguageFillsTheTablesAndEnglishTheEnglishOnes)
{
    DatasheetTestSet set;
    set.Resources().SetLanguageAbbreviation(QStringLiteral("dex"));
    ASSERT_EQ(4, set.LoadFixtures());
    ZHWResourceInfo& resources = set.Resources();
    EXPECT_EQ(QStringLiteral("Geschwindigkeit"), resources.GetMeasurementString(QStringLiteral("Velocity")));
    EXPECT_EQ(QStringLiteral("Velocity"), resources.GetEnglishMeasurementString(QStringLiteral("Velocity")));
    EXPECT_EQ(QStringLiteral("Fu\u00df"), resources.GetUnitString(QStringLiteral("ft")));
    EXPECT_EQ(QStringLiteral("ft"), resources.GetEnglishUnitString(QStringLiteral("ft")));
    EXPECT_EQ(QStringLiteral("Motion Sensor"), resources.GetEnglishSensorString(QStringLiteral("Motion")));
    EXPECT_EQ(QStringLiteral("Tendril-USB"), resources.GetInterfaceName(3));
}

// A text the language's file lacks is the English one, in every lookup the
// user sees; only a key that English lacks too is marked.
TEST(ZHWResourceInfoLanguages, TextsTheLanguageLacksAreTheEnglishOnes)
{
    for (const char* language : {"dex", "frf", "jpn"}) {
        SCOPED_TRACE(language);
        // German has texts of its own for some keys, and those rows expect them. For frf and jpn
        // all expected texts are the English ones.
        const bool german = qstrcmp(language, "dex") == 0;
        DatasheetTestSet set;
        set.Resources().SetLanguageAbbreviation(QString::fromLatin1(language));
        ASSERT_EQ(4, set.LoadFixtures());
        ZHWResourceInfo& resources = set.Resources();
        // The table mixes lookups by tag, by id and by unit code, since each way has to reach the
        // English fallback by itself. The last two rows use keys that neither language has.
        const struct
        {
            const char* name;
            QString text;
            QString expected;
        } cases[] = {
            {"measurement", resources.GetMeasurementString(QStringLiteral("Acceleration")),
             QStringLiteral("Acceleration")},
            {"measurement by id", resources.GetMeasurementName(1001, 2),
             german ? QStringLiteral("Geschwindigkeit") : QStringLiteral("Velocity")},
            {"generic measurement", resources.GetGenericMeasurementString(QStringLiteral("Time")),
             QStringLiteral("Time")},
            {"generic measurement by id", resources.GetGenericMeasurementName(13),
             QStringLiteral("Velocity")},
            {"unit", resources.GetUnitString(QStringLiteral("s")), QStringLiteral("s")},
            {"unit by code", resources.GetUnitName(0x901), QStringLiteral("ft/s")},
            {"sensor", resources.GetSensorString(QStringLiteral("Thermometer")),
             QStringLiteral("Thermometer")},
            {"sensor by id", resources.GetSensorListName(1001), QStringLiteral("Motion (list)")},
            {"symbol", resources.GetSymbolString(QStringLiteral("x")), QStringLiteral("x")},
            {"description", resources.GetDescriptionString(QStringLiteral("Motion")),
             QStringLiteral("Measures position by ultrasound.")},
            {"interface", resources.GetInterfaceString(QStringLiteral("DigitalAdapter")),
             QStringLiteral("Digital adapter")},
            {"device model", resources.GetInterfaceName(1), QStringLiteral("Digital adapter")},
            {"missing in both", resources.GetMeasurementString(QStringLiteral("Force")),
             QStringLiteral("?Force?")},
            {"sensor missing in both", resources.GetSensorString(QStringLiteral("Nope")),
             QStringLiteral("?Nope%1?")},
        };
        for (const auto& c : cases)
            EXPECT_EQ(c.expected, c.text) << c.name;
        // The English names map back to their codes where the language has
        // none of its own.
        EXPECT_EQ(0x901, resources.GetUnitNameTable().value(QStringLiteral("ft/s")).unitType);
        // A start value that is no expected result, so the check below shows that the call really
        // wrote the unit type.
        int unitType = -5;
        EXPECT_TRUE(resources.GetGenericMeasurementDefaultUnit(10, unitType));
        EXPECT_EQ(0x800, unitType);
        // The datasheet manager's summary names the sensor in English too.
        EXPECT_EQ(german ? QStringLiteral("Bewegungssensor") : QStringLiteral("Motion Sensor"),
                  set.Manager().FindSensorEntry(1001)->name);
    }
}

// Falling back must happen at lookup time and not by copying English into the language's table.
// Otherwise the list of keys would no longer tell what the language itself provides.
TEST(ZHWResourceInfoLanguages, WithoutTheLanguagesFileTheShownTextsAreEnglish)
{
    DatasheetTestSet set;
    set.Resources().SetLanguageAbbreviation(QStringLiteral("frf"));
    ASSERT_EQ(4, set.LoadFixtures());
    EXPECT_EQ(QStringLiteral("Position"), set.Resources().GetMeasurementString(QStringLiteral("Position")));
    EXPECT_EQ(QStringLiteral("Position"),
              set.Resources().GetEnglishMeasurementString(QStringLiteral("Position")));
    // The language's own table stays empty: the English texts stand in.
    EXPECT_TRUE(set.Resources().GetTableKeys(ZDatasheetStringsFile::MeasurementSection).isEmpty());
}

// Without any datasheet set a unit code names nothing: no code is shown.
TEST(ZHWResourceInfoLanguages, WithoutADatasheetSetUnitCodesHaveNoName)
{
    // LoadFixtures is not called, so the set has no datasheets. With a set loaded, an unknown code
    // such as 0x0203 is shown with its numbers; here even that mark is left out.
    DatasheetTestSet set;
    EXPECT_EQ(0, set.Manager().SummarizeSensors());
    EXPECT_FALSE(set.Manager().HasDatasheetSet());
    EXPECT_EQ(QString(), set.Resources().GetUnitName(0x500));
}

// A file named at construction takes the place of the one chosen by language. Both the current and
// the English tables are filled from it, so the English lookup returns German text too and the
// abbreviation frf has no effect.
TEST(ZHWResourceInfoLanguages, AStringsFileGivenAtConstructionServesBothPasses)
{
    ZHWResourceInfo resources(DatasheetTestSet::Fixtures() + QStringLiteral("/DatasheetStrings_dex.txt"));
    resources.SetLanguageAbbreviation(QStringLiteral("frf"));
    DatasheetManager manager(resources);
    resources.Reload();
    EXPECT_EQ(QStringLiteral("Geschwindigkeit"), resources.GetMeasurementString(QStringLiteral("Velocity")));
    EXPECT_EQ(QStringLiteral("Geschwindigkeit"),
              resources.GetEnglishMeasurementString(QStringLiteral("Velocity")));
}

// ---------------------------------------------------------------------------
// Unit and generic-measurement names back to codes

TEST_F(ZHWResourceInfoTest, UnitNamesMapBackToCodesOfTheirGenericMeasurement)
{
    const ZHWResourceInfo::NameTable& units = Resources().GetUnitNameTable();
    ASSERT_TRUE(units.contains(QStringLiteral("ft/s")));
    EXPECT_EQ(0x901, units.value(QStringLiteral("ft/s")).unitType);
    EXPECT_EQ(13, units.value(QStringLiteral("ft/s")).genericMeasurementId);
    // Length is represented by its Default-marked generic measurement.
    EXPECT_EQ(7, units.value(QStringLiteral("km")).genericMeasurementId);
    // Units without a text are noted in the table of texts but not mapped.
    EXPECT_FALSE(units.contains(QString()));
    EXPECT_TRUE(Resources().GetTableKeys(ZDatasheetStringsFile::UnitSection).contains(QStringLiteral("K")));

    int unitType = -5;
    EXPECT_TRUE(Resources().GetMeasurementUnitType(1001, 2, unitType));
    EXPECT_EQ(0x900, unitType);
    EXPECT_TRUE(Resources().GetMeasurementUnitType(1001, 4, unitType));
    EXPECT_EQ(0x100, unitType);
    // Both a measurement without the needed data and an unknown sensor are reported by the return
    // value, so a caller has to check it before using the unit type.
    EXPECT_FALSE(Resources().GetMeasurementUnitType(1001, 55, unitType));
    EXPECT_FALSE(Resources().GetMeasurementUnitType(4242, 1, unitType));
}

// The default unit is the first one listed in the group of the generic measurement: Position gives
// 0x500, which is group 5 with a low byte of 0.
TEST_F(ZHWResourceInfoTest, GenericMeasurementsGiveTheFirstUnitOfTheirGroup)
{
    const ZHWResourceInfo::NameTable& generics = Resources().GetGenericMeasurementNameTable();
    EXPECT_EQ(0x500, generics.value(QStringLiteral("Position")).unitType);
    EXPECT_EQ(6, generics.value(QStringLiteral("Position")).genericMeasurementId);
    int unitType = -5;
    EXPECT_TRUE(Resources().GetGenericMeasurementDefaultUnit(10, unitType));
    EXPECT_EQ(0x800, unitType);
    // A generic measurement whose unit group does not exist, and an unknown one.
    EXPECT_FALSE(Resources().GetGenericMeasurementDefaultUnit(30, unitType));
    EXPECT_FALSE(Resources().GetGenericMeasurementDefaultUnit(99, unitType));
    // Neither failed call changed the variable, which still holds the result for generic
    // measurement 10.
    EXPECT_EQ(0x800, unitType);
}

// The tables are keyed by translated names, so a change of language has to drop the old keys and
// not just add new ones. The code stays the same: "ft" and its German name both stand for 0x504.
TEST_F(ZHWResourceInfoTest, ReloadRebuildsTheNameTablesInTheNewLanguage)
{
    EXPECT_TRUE(Resources().GetUnitNameTable().contains(QStringLiteral("ft")));
    Resources().SetLanguageAbbreviation(QStringLiteral("dex"));
    Resources().Reload();
    // The table is fetched anew after Reload, so the check does not depend on a reference taken
    // before the rebuild.
    EXPECT_FALSE(Resources().GetUnitNameTable().contains(QStringLiteral("ft")));
    EXPECT_EQ(0x504, Resources().GetUnitNameTable().value(QStringLiteral("Fu\u00df")).unitType);
}

// ---------------------------------------------------------------------------
// Folders, icons and pictures

TEST(ZHWResourceInfoFolders, FoldersLieInTheCommonResourceFolder)
{
    QTemporaryDir common;
    ScopedCommonResources scoped(common.path());
    ZHWResourceInfo resources;
    // Has to exist before the first path call, because the two lines checked below are logged
    // during that call.
    MessageCapture capture;
    EXPECT_EQ(common.path() + QStringLiteral("/Sensors/"), resources.GetSensorDataSheetPath());
    EXPECT_TRUE(capture.GetLines().contains(QStringLiteral("commonResourceDir = ") + common.path()));
    EXPECT_TRUE(capture.GetLines().contains(QStringLiteral("mDatasheetFolderName = Sensors")));
    EXPECT_EQ(common.path() + QStringLiteral("/Images/Hardware/"), resources.GetHardwareImageDir());
    EXPECT_EQ(QDir(common.path()).absolutePath() + QStringLiteral("/Firmware/"), resources.GetFirmwareDir());

    // Installed with other letter cases, the folders are still found.
    ASSERT_TRUE(QDir(common.path()).mkpath(QStringLiteral("IMAGES/hardware")));
    ASSERT_TRUE(QDir(common.path()).mkpath(QStringLiteral("sensors")));
    EXPECT_EQ(common.path() + QStringLiteral("/IMAGES/hardware/"), resources.GetHardwareImageDir());
    EXPECT_EQ(common.path() + QStringLiteral("/sensors/"), resources.GetSensorDataSheetPath());

    // Without a common folder the result is empty, not a path relative to nowhere. The guard still
    // restores the path that was set before the test.
    SetCommonResourcePath(QString());
    EXPECT_EQ(QString(), resources.GetSensorDataSheetPath());
    EXPECT_EQ(QString(), resources.GetHardwareImageDir());
    EXPECT_EQ(QString(), resources.GetFirmwareDir());
}

// The fixtures are loaded before the common folder is redirected, so the paths must be built at
// the call and not during loading. A path is given even though no such file exists yet; an empty
// one means that the sensor is unknown or has no icon number.
TEST_F(ZHWResourceInfoTest, IconsAreNamedByTheSensorsIconNumbers)
{
    QTemporaryDir common;
    ScopedCommonResources scoped(common.path());
    const QString images = common.path() + QStringLiteral("/Images/Hardware/");
    EXPECT_EQ(images + QStringLiteral("Icon12.ico"), Resources().GetSensorIconPath(1001));
    // The alternative icon has its own number in the file name, here 1012 beside 12.
    EXPECT_EQ(images + QStringLiteral("Icon1012.ico"), Resources().GetSensorAltIconPath(1001));
    EXPECT_EQ(QString(), Resources().GetSensorIconPath(2002));
    EXPECT_EQ(QString(), Resources().GetSensorAltIconPath(4242));
    EXPECT_EQ(images + QStringLiteral("IconODT7.ico"), Resources().GetIconOdtPath(7));
    EXPECT_EQ(QString(), Resources().GetIconOdtPath(8));

    // An installed file whose name differs only in case is the one given.
    Touch(common.path() + QStringLiteral("/images/HARDWARE/icon12.ICO"));
    EXPECT_EQ(common.path() + QStringLiteral("/images/HARDWARE/icon12.ICO"),
              Resources().GetSensorIconPath(1001));
}

TEST_F(ZHWResourceInfoTest, InterfacePicturesKeepTheChannelsWithFourRectangleParts)
{
    QTemporaryDir common;
    ScopedCommonResources scoped(common.path());
    InterfaceImageInfo info;
    ASSERT_TRUE(Resources().GetInterfaceImage(3, info));
    EXPECT_EQ(3, info.interfaceId);
    EXPECT_EQ(common.path() + QStringLiteral("/Images/Hardware/Tendril.png"), info.imagePath);
    // Channels whose rectangle does not have four parts are left out, so a position in this list
    // is not a channel number: entry 1 belongs to channel 4. Use the id to tell which channel was
    // hit.
    ASSERT_EQ(2, info.hitRects.size());
    EXPECT_EQ(QRect(10, 20, 30, 40), info.hitRects[0].rect);
    EXPECT_EQ(1, info.hitRects[0].id);
    // Parts that are no numbers read as 0.
    EXPECT_EQ(QRect(0, 0, 7, 8), info.hitRects[1].rect);
    EXPECT_EQ(4, info.hitRects[1].id);

    InterfaceImageInfo missing;
    EXPECT_FALSE(Resources().GetInterfaceImage(99, missing));
    // The requested id is filled in even when no picture is found, so the return value is what
    // tells success from failure.
    EXPECT_EQ(99, missing.interfaceId);
    EXPECT_FALSE(Resources().GetInterfaceImage(0, missing));
}

TEST(ResourceFileLookup, NamesAreMatchedWithoutRegardToCaseOnlyWhenMissingAsWritten)
{
    QTemporaryDir root;
    // Two files whose names differ in case alone need a file system that tells cases apart;
    // elsewhere both calls would touch the same file.
    Touch(root.path() + QStringLiteral("/Sensors/datasheets.xml"));
    Touch(root.path() + QStringLiteral("/Sensors/DATASHEETS.XML"));
    Touch(root.path() + QStringLiteral("/images/Icon1.ico"));
    // An exact name wins even when another spelling exists. If no name fits exactly, as with
    // "Datasheets.Xml", the upper-case file is the expected one of the two. A path that exists in
    // part takes the disk's spelling for that part and keeps the rest as written:
    // "Images/Missing/x.ico" becomes "/images/Missing/x.ico". A trailing slash is kept.
    const struct
    {
        const char* relative;
        const char* found;
    } cases[] = {
        {"Sensors/datasheets.xml", "/Sensors/datasheets.xml"},
        {"sensors/Datasheets.Xml", "/Sensors/DATASHEETS.XML"},
        {"Images/ICON1.ICO", "/images/Icon1.ico"},
        {"Images/Missing/x.ico", "/images/Missing/x.ico"},
        {"Nothing/Here/", "/Nothing/Here/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(root.path() + QLatin1String(c.found),
                  FindResourcePath(root.path(), QLatin1String(c.relative)))
            << c.relative;
    // A root that already ends in a slash must not produce a double one, and the slash that marks
    // a folder survives the change of case.
    EXPECT_EQ(root.path() + QStringLiteral("/Sensors/"),
              FindResourcePath(root.path() + QLatin1Char('/'), QStringLiteral("SENSORS/")));
}

} // namespace
