/*
 * Builds real folders, files and links on disk and checks when a path counts as a staged file.
 * Each row of kLayouts rearranges one subfolder of a fresh staging folder, and the parameterised
 * test compares IsInStagingSubfolder and ResolveStagingSubfolderFile with the row's expected
 * answer. A missing file or folder is accepted, while a link in place of the subfolder or of the
 * file is refused. The last test puts the link above the staging folder, where it is allowed.
 */
#include "DataStore/Storage/StagingFileNames.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "fakes/ScopedStagingFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// How an unpacked document may have laid out one staging subfolder.
struct LayoutCase
{
    // Becomes part of the generated test name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    // Rearranges the subfolder `sub` of the staging folder; `outside` is a
    // folder elsewhere holding a file "x".
    std::function<void(const ScopedStagingFolder& staging, const QString& sub, const QString& outside)>
        arrange;
    bool confined;
};

// The folder has to go first, because QFile::link does not replace something that already has the
// link's name. The target is passed on as given.
void ReplaceFolderByLink(const ScopedStagingFolder& staging, const QString& sub, const QString& target)
{
    ASSERT_TRUE(QDir(staging.PathOf(sub)).removeRecursively());
    ASSERT_TRUE(QFile::link(target, staging.PathOf(sub)));
}

const LayoutCase kLayouts[] = {
    {"RealFolderAndFile",
     [](const ScopedStagingFolder& staging, const QString& sub, const QString&) {
         ASSERT_TRUE(staging.WriteFile(sub + QStringLiteral("/x")));
     },
     true},
    {"MissingFile", [](const ScopedStagingFolder&, const QString&, const QString&) {}, true},
    {"MissingFolder",
     [](const ScopedStagingFolder& staging, const QString& sub, const QString&) {
         ASSERT_TRUE(QDir(staging.PathOf(sub)).removeRecursively());
     },
     true},
    {"FolderLinkedOutside",
     [](const ScopedStagingFolder& staging, const QString& sub, const QString& outside) {
         ReplaceFolderByLink(staging, sub, outside);
     },
     false},
    {"FolderLinkedOutsideByARelativeLink",
     [](const ScopedStagingFolder& staging, const QString& sub, const QString& outside) {
         // The link lies directly in the staging folder, so the relative target is worked out from
         // there.
         ReplaceFolderByLink(staging, sub, QDir(staging.Path()).relativeFilePath(outside));
     },
     false},
    {"FolderLinkedToAnotherStagingFolder",
     [](const ScopedStagingFolder& staging, const QString& sub, const QString&) {
         // The target is itself inside the staging folder, so a check that the resolved path
         // merely lies somewhere in there would accept it.
         ASSERT_TRUE(QDir(staging.Path()).mkdir(QStringLiteral("elsewhere")));
         ASSERT_TRUE(staging.WriteFile(QStringLiteral("elsewhere/x")));
         ReplaceFolderByLink(staging, sub, staging.PathOf(QStringLiteral("elsewhere")));
     },
     false},
    {"DanglingFolderLink",
     [](const ScopedStagingFolder& staging, const QString& sub, const QString& outside) {
         // Unlike in MissingFolder, something does exist under the subfolder's name here, but it
         // leads nowhere.
         ReplaceFolderByLink(staging, sub, outside + QStringLiteral("/gone"));
     },
     false},
    {"FolderIsAFile",
     [](const ScopedStagingFolder& staging, const QString& sub, const QString&) {
         ASSERT_TRUE(QDir(staging.PathOf(sub)).removeRecursively());
         ASSERT_TRUE(staging.WriteFile(sub));
     },
     false},
    {"FileLinkedOutside",
     [](const ScopedStagingFolder& staging, const QString& sub, const QString& outside) {
         ASSERT_TRUE(QFile::link(outside + QStringLiteral("/x"), staging.PathOf(sub + QStringLiteral("/x"))));
     },
     false},
};

class StagingConfinement : public ::testing::TestWithParam<LayoutCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_outside.isValid());
        // The links need an existing x to lead to; otherwise a refusal could be due to the file
        // being absent.
        QFile file(m_outside.filePath(QStringLiteral("x")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("outside");
    }

    QTemporaryDir m_outside;
};

TEST_P(StagingConfinement, AStagedFileIsAcceptedOnlyWhenEveryStepStaysInsideTheStagingFolder)
{
    // The wrong type tried at the end of each round is type % 3 + 1, so 1 is checked against 2, 2
    // against 3 and 3 against 1.
    for (int type : {1, 2, 3}) {
        const QString sub = GetStagingSubfolderName(type);
        SCOPED_TRACE(sub.toStdString());
        ScopedStagingFolder staging;
        GetParam().arrange(staging, sub, m_outside.path());
        const QString path = staging.PathOf(sub + QStringLiteral("/x"));
        EXPECT_EQ(IsInStagingSubfolder(type, path), GetParam().confined);
        EXPECT_EQ(ResolveStagingSubfolderFile(type, sub + QStringLiteral("/x")),
                  GetParam().confined ? path : QString());
        // Another subfolder is never the one asked for.
        EXPECT_FALSE(IsInStagingSubfolder(type % 3 + 1, path));
    }
    // All staging folders are gone by now, so this also shows that removing them did not follow a
    // link and delete its target.
    EXPECT_TRUE(QFileInfo::exists(m_outside.filePath(QStringLiteral("x"))));
}

INSTANTIATE_TEST_SUITE_P(Layouts, StagingConfinement, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StagingConfinementOfTheStagingFolder, AStagingFolderReachedThroughALinkStillConfinesItsOwnFiles)
{
    ScopedStagingFolder real;
    ASSERT_TRUE(real.WriteFile(QStringLiteral("videos/clip")));
    QTemporaryDir holder;
    const QString link = holder.filePath(QStringLiteral("staging"));
    ASSERT_TRUE(QFile::link(real.Path(), link));
    SetExperimentStagingPath(QDir(link));
    EXPECT_TRUE(IsInStagingSubfolder(3, link + QStringLiteral("/videos/clip")));
    // The result keeps the spelling through the link; it is not rewritten to the real folder's
    // path.
    EXPECT_EQ(ResolveStagingSubfolderFile(3, QStringLiteral("videos/clip")),
              link + QStringLiteral("/videos/clip"));
    ClearExperimentStagingPath();
    // With no staging path set, the same existing file is no longer accepted.
    EXPECT_FALSE(IsInStagingSubfolder(3, link + QStringLiteral("/videos/clip")));
}

} // namespace
