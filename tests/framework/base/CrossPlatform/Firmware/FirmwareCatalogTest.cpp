// The firmware catalog read from "versions.txt", and the version record's
// comparisons and texts.
#include "Firmware/FirmwareCatalog.h"
#include "Firmware/FirmwareVersion.h"
#include "support/MessageCapture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The catalog is static and shared by the whole process, and it is read once. Resetting it on both
// sides of each test lets the next one read its own file and keeps changed rows from leaking into
// other tests.
class FirmwareCatalogTest : public ::testing::Test
{
protected:
    void SetUp() override { FirmwareCatalog::ResetToDefaults(); }
    void TearDown() override { FirmwareCatalog::ResetToDefaults(); }

    // The firmware folder's path ends in a separator.
    QString FolderWith(const QByteArray& versions)
    {
        // Each call overwrites the same file in the same folder, so a "second folder" here is the
        // first path with new text. The file closes on return, before the catalog reads it.
        QFile file(m_folder.filePath(QStringLiteral("versions.txt")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(versions);
        return m_folder.path() + QLatin1Char('/');
    }

    static const FirmwareCatalogEntry& Row(int id)
    {
        const FirmwareCatalogEntry* entry = FirmwareCatalog::FindById(id);
        EXPECT_NE(entry, nullptr) << id;
        return *entry;
    }

    QTemporaryDir m_folder;
};

TEST_F(FirmwareCatalogTest, TheTableHoldsEveryComponentWithItsDefaults)
{
    EXPECT_EQ(FirmwareCatalog::Entries().size(), 56u);
    EXPECT_EQ(FirmwareCatalog::Entries().front().fileName, QStringLiteral("Tendril.hex"));
    // A version packs the major into the upper 16 bits and the minor into the lower, so 1.0 is
    // 0x10000.
    EXPECT_EQ(Row(17).version, 0x10000); // the datasheets: 1.0
    EXPECT_EQ(Row(1048).catalogKey, QStringLiteral("WirelessDeftGateFirmware"));
    EXPECT_EQ(Row(23).catalogKey, QStringLiteral("iWRAP4 Firmware"));
    EXPECT_EQ(FirmwareCatalog::FindById(21), nullptr);
}

TEST_F(FirmwareCatalogTest, VersionsTxtSetsTheRowsItNames)
{
    // Tabs and spaces both separate the fields, and a # ends the useful part of a line. The option
    // for Windows counts, while those for osx and ios leave the optional version at 0.
    const QString folder = FolderWith("# the catalog\n"
                                      "TENDRIL.HEX\t1.7   # capitals match\n"
                                      "Tendril.hex 9.9\n" // a second line for the file: ignored
                                      "Roamer.hex\n"      // a name alone: no match
                                      "Dynamo.S19 2.1 -opt-windows:1.9\n"
                                      "Quartz.hex 3.4 -opt-osx:1.9 -opt-ios:2.0\n"
                                      "Shale.hex 5 -opt-all:1.2 -opt-nochrome:1.3\n"
                                      "DFG.hex abc\r\n");
    EXPECT_TRUE(FirmwareCatalog::ReadCatalog(folder));
    // The first line for the file wins: 1.7 stays although 9.9 follows.
    EXPECT_EQ(Row(1).version, (1 << 16) | 7);
    EXPECT_EQ(Row(4).version, 0);
    EXPECT_EQ(Row(7).version, (2 << 16) | 1);
    EXPECT_EQ(Row(7).optVersion, (1 << 16) | 9);
    EXPECT_EQ(Row(22).version, (3 << 16) | 4);
    EXPECT_EQ(Row(22).optVersion, 0);
    EXPECT_EQ(Row(28).version, 5 << 16);
    EXPECT_EQ(Row(28).optVersion, (1 << 16) | 3); // the last option counts
    // A version that is not a number counts as 0, and the carriage return after it does no harm.
    EXPECT_EQ(Row(18).version, 0);

    // Read once a process: a second folder changes nothing.
    EXPECT_TRUE(FirmwareCatalog::ReadCatalog(FolderWith("Tendril.hex 4.4\n")));
    EXPECT_EQ(Row(1).version, (1 << 16) | 7);
}

TEST_F(FirmwareCatalogTest, AMissingCatalogLeavesTheDefaults)
{
    // The result is true without a file too, so it does not tell whether a catalog was found; the
    // rows do.
    EXPECT_TRUE(FirmwareCatalog::ReadCatalog(m_folder.path() + QStringLiteral("/none/")));
    EXPECT_EQ(Row(1).version, 0);
    EXPECT_EQ(Row(17).version, 0x10000);
}

// A catalog at its bound is read; one byte more (one 600 MB line took 43 s
// and 2.5 GB) is refused before it is read, and says so.
TEST_F(FirmwareCatalogTest, ACatalogLargerThanAnyIsRefusedUnread)
{
    // The text ends inside a comment, so the bytes that resize() adds belong to that comment and
    // the file still names one component.
    const QByteArray head = "Tendril.hex 1.7\n# ";
    for (const qint64 extra : {qint64(0), qint64(1)}) {
        SCOPED_TRACE(extra);
        // Without the reset the second pass would not read its file, since the catalog is read
        // once.
        FirmwareCatalog::ResetToDefaults();
        const QString folder = FolderWith(head);
        QFile file(folder + QStringLiteral("versions.txt"));
        ASSERT_TRUE(file.resize(FirmwareCatalog::kMaxCatalogSize + extra));
        MessageCapture log;
        EXPECT_TRUE(FirmwareCatalog::ReadCatalog(folder));
        EXPECT_EQ(Row(1).version, extra == 0 ? (1 << 16) | 7 : 0);
        // The warning count equals extra: none at the bound, one for the byte beyond it.
        EXPECT_EQ(log.GetLines().filter(QStringLiteral("versions.txt is larger than")).size(), int(extra));
    }
}

TEST(FirmwareCatalogVersionTest, VersionFieldsParseAsTheCatalogWritesThem)
{
    // The minor is read as a whole number, so 1.05 equals 1.5. A part that is out of range or
    // unreadable counts as 0 while the other is kept: 70000.1 gives 1 and 1.65536 gives 0x10000.
    // The largest pair, 32767.65535, fills the int exactly at 0x7FFFFFFF.
    const struct
    {
        const char* field;
        int value;
    } cases[] = {
        {"1.5", 0x10005},
        {"1.05", 0x10005},
        {"2", 0x20000},
        {"2.0", 0x20000},
        {"-opt-windows:1.2", 0x10002},
        {"x", 0},
        {".5", 0},
        {"1.x", 0x10000},
        {"70000.1", 1},
        {"-1.2", 2},
        // A major the version's int cannot hold counts 0 (its shift would overflow).
        {"32767.65535", 0x7FFFFFFF},
        {"65535.0", 0},
        {"32768", 0},
        {"1.65536", 0x10000},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.field);
        EXPECT_EQ(FirmwareCatalog::ParseCatalogVersion(QString::fromLatin1(item.field)), item.value);
    }
}

TEST(FirmwareVersionTest, ComparisonsFollowTheFirstDifference)
{
    FirmwareVersion version;
    // Current 1.9 against catalog 2.1 is decided by the major; the larger minor of the current
    // version must not count.
    version.SetCurrent(1, 9, 0, 0);
    version.catalog = {2, 1, 0, 0};
    version.optional = {1, 9, 0, 0};
    EXPECT_TRUE(version.IsNewerAvailable());
    EXPECT_FALSE(version.IsCatalogOlder());
    EXPECT_TRUE(version.IsCatalogNotOlder());
    EXPECT_FALSE(version.IsCatalogSame());
    EXPECT_TRUE(version.IsOptionalSatisfied());
    // One minor below the threshold of 1.9 is enough to fail, while 1.9 itself passed above.
    version.SetCurrent(1, 8, 0, 0);
    EXPECT_FALSE(version.IsOptionalSatisfied());
    version.optional = {0, 0, 0, 0};
    version.SetCurrent(9, 9, 0, 0);
    EXPECT_FALSE(version.IsOptionalSatisfied()); // no threshold, nothing satisfied
    EXPECT_TRUE(version.IsCatalogOlder());
    EXPECT_TRUE(version.IsCatalogNotNewer());

    // 1.10 comes after 1.9 because the parts are compared as numbers; as text the order would be
    // reversed. Missing parts count as 0, so 1.10.0 is equal, and a fifth part is ignored.
    version.SetCurrent(1, 10, 0, 0);
    EXPECT_TRUE(version.IsCurrentAfter(QStringLiteral("1.9")));
    EXPECT_TRUE(version.IsCurrentBefore(QStringLiteral("2")));
    EXPECT_TRUE(version.IsCurrentEqual(QStringLiteral("1.10.0")));
    EXPECT_TRUE(version.IsCurrentAtLeast(QStringLiteral("1.10")));
    EXPECT_TRUE(version.IsCurrentAtMost(QStringLiteral("1.10.0.0.7")));
    // An unreadable part becomes 0 but keeps its place, so the 7 stays third.
    EXPECT_EQ(ParseVersionNumbers(QStringLiteral("3.x.7")), (FirmwareVersion::Numbers{3, 0, 7, 0}));
    // The third numbers decide, 3 against 4, and the fourth pair, which points the other way, is
    // never reached.
    EXPECT_EQ(CompareVersionNumbers({1, 2, 3, 4}, {1, 2, 4, 0}), -1);
}

TEST(FirmwareVersionTest, BuildDatesComeFromTheFirstMonthInTableOrder)
{
    // The date runs from the month's name to the end of the text.
    EXPECT_EQ(ExtractBuildDate(QStringLiteral("FW 2.1 Mar 12 2014 10:31:00")),
              QStringLiteral("Mar 12 2014 10:31:00"));
    // January comes earlier in the table of months, so it wins although December stands first in
    // the text.
    EXPECT_EQ(ExtractBuildDate(QStringLiteral("Dec 1 2019 / Jan 2 2020")), QStringLiteral("Jan 2 2020"));
    // The full word "March" must not pass for "Mar", so the result is empty.
    EXPECT_EQ(ExtractBuildDate(QStringLiteral("no date, March")), QString());
}

} // namespace
