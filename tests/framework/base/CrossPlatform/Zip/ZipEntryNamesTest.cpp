// The names an archive gives to added files and to extracted entries, by
// its root path, case rule and drive-letter setting.
#include "Zip/CZipEntryNames.h"

#include "Zip/CZipPathComponent.h"

#include <gtest/gtest.h>

namespace {

// Checks how entry names are derived from file paths, and relative output paths from entry names.
// The first test is driven by a table: each row holds the settings for one CZipEntryNames, the
// arguments of one EntryName call and the name expected. The other two tests call RemoveRootPath,
// ExtractedName and RelativeExtractPath directly with literal paths.
struct EntryNameCase
{
    const char* path;
    bool fullPath;
    bool folder;
    const char* root;
    bool caseSensitive;
    bool removeDrive;
    const char* name;
};

TEST(ZipEntryNamesTest, EntryNamesFollowTheRootPathCaseRuleAndDriveSetting)
{
    // With case ignored, /DATA matches /data and leaves sub/a.txt; under the exact rule it does
    // not match, and only the last component, a.txt, is kept. A folder gets a closing slash,
    // except when it is the root itself, which gives an empty name.
    const EntryNameCase cases[] = {
        {"/data/sub/a.txt", false, false, "/DATA", false, true, "sub/a.txt"},
        {"/data/sub/a.txt", false, false, "/DATA", true, true, "a.txt"},
        {"/data/sub/a.txt", false, false, "/data", true, true, "sub/a.txt"},
        {"/data/sub", false, true, "/data", false, true, "sub/"},
        {"/data/sub/a.txt", false, false, "", false, true, "a.txt"},
        // The drive of an absolute path here is its root.
        {"\\x\\a.txt", true, false, "", false, true, "x/a.txt"},
        {"/x/a.txt", true, false, "", false, false, "/x/a.txt"},
        {"/x\\", true, true, "", false, true, "x/"},
        {"/data", false, true, "/data", false, true, ""},
    };
    for (const EntryNameCase& c : cases) {
        const CZipEntryNames names(QString::fromLatin1(c.root), c.caseSensitive, c.removeDrive);
        EXPECT_EQ(names.EntryName(QString::fromLatin1(c.path), c.fullPath, c.folder),
                  QString::fromLatin1(c.name))
            << c.path << " root " << c.root << " case " << c.caseSensitive << " drive " << c.removeDrive;
    }
}

TEST(ZipEntryNamesTest, RootPathGoesOnlyAsWholeComponents)
{
    const CZipEntryNames names(QStringLiteral("/data//"), false, true);
    EXPECT_EQ(names.RemoveRootPath(CZipPathComponent(QStringLiteral("/data/a/b.txt"))),
              QStringLiteral("a/b.txt"));
    // The path starts with the characters of the root, but b follows them instead of a separator,
    // so the root does not match.
    EXPECT_EQ(names.RemoveRootPath(CZipPathComponent(QStringLiteral("/database/b.txt"))),
              QStringLiteral("b.txt"));
    EXPECT_EQ(names.RemoveRootPath(CZipPathComponent(QStringLiteral("/data"))), QString());
    EXPECT_EQ(names.RemoveRootPath(CZipPathComponent(QStringLiteral("/elsewhere/b.txt"))),
              QStringLiteral("b.txt"));
}

TEST(ZipEntryNamesTest, ExtractedNamesStayBelowTheFolderOrAreRefused)
{
    EXPECT_EQ(CZipEntryNames::ExtractedName(QStringLiteral("dir/x.txt"), QString()),
              QStringLiteral("dir/x.txt"));
    // A new name replaces the whole entry name, dir/ included, and loses its closing slashes.
    EXPECT_EQ(CZipEntryNames::ExtractedName(QStringLiteral("dir/x.txt"), QStringLiteral("y//")),
              QStringLiteral("y"));
    EXPECT_EQ(CZipEntryNames::ExtractedName(QStringLiteral("dir/"), QString()), QStringLiteral("dir"));

    const CZipEntryNames names(QStringLiteral("top"), false, true);
    // With the full path asked for, the root stays in the name and only the separators change.
    EXPECT_EQ(names.RelativeExtractPath(QStringLiteral("top\\sub\\x.txt"), true),
              QStringLiteral("top/sub/x.txt"));
    EXPECT_EQ(names.RelativeExtractPath(QStringLiteral("top/sub/x.txt"), false), QStringLiteral("sub/x.txt"));
    EXPECT_EQ(names.RelativeExtractPath(QStringLiteral("other/x.txt"), false), QStringLiteral("x.txt"));
    // Refusal is an empty optional. Even a/./b is refused, although it would stay below the
    // folder.
    for (const char* unsafe : {"../x", "/abs", "C:x", "a/./b", "a/../../x", "a\x01z", "\\\\server\\x"})
        EXPECT_FALSE(names.RelativeExtractPath(QString::fromLatin1(unsafe), true).has_value()) << unsafe;
}

} // namespace
