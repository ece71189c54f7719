/*
 * Checks a routine that empties a folder tree but keeps the top folder itself. Every test gets a
 * fresh temporary tree with nested folders and a hidden file, runs the removal and lists what is
 * left. Deletions go through a replaceable remover, which lets one test make a single file
 * undeletable.
 */
#include "Foundation/Process/DirectoryRemoval.h"

#include "Platform/ZLocalFileRemover.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Deletes for real, except the entries whose names it was told to refuse.
class RefusingRemover : public IFileRemover
{
public:
    explicit RefusingRemover(QSet<QString> refused) : m_refused(std::move(refused)) {}
    bool RemoveFile(const QString& path) override
    {
        // Refusal is decided by the bare name, in whatever folder the entry lies. The check comes
        // first, so a refused entry is never touched on disk.
        return !m_refused.contains(QFileInfo(path).fileName()) && m_local.RemoveFile(path);
    }
    bool RemoveEmptyDirectory(const QString& path) override
    {
        return !m_refused.contains(QFileInfo(path).fileName()) && m_local.RemoveEmptyDirectory(path);
    }

private:
    QSet<QString> m_refused;
    ZLocalFileRemover m_local;
};

// A failed assertion only leaves this function; the calling set-up carries on.
void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

class DirectoryRemovalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        // The tree is a subfolder of the temporary one, so the tests can check that it still
        // exists afterwards.
        root = temp.filePath(QStringLiteral("staging"));
        ASSERT_TRUE(QDir().mkpath(root + "/data/deep"));
        ASSERT_TRUE(QDir().mkpath(root + "/images"));
        Touch(root + "/a.xml");
        Touch(root + "/.hidden");
        Touch(root + "/data/Z_1.tmp");
        Touch(root + "/data/deep/Z_2.tmp");
        Touch(root + "/images/p.png");
    }
    QStringList RemainingEntries() const
    {
        QStringList entries;
        // The Hidden and System filters are needed so that dot files and broken links show up;
        // without them a leftover could go unnoticed. Links to folders are listed but not entered.
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << QDir(root).relativeFilePath(it.next());
        // The iterator gives no fixed order, so sorting makes the list comparable.
        entries.sort();
        return entries;
    }

    QTemporaryDir temp;
    QString root;
};

TEST_F(DirectoryRemovalTest, EmptiesTheTreeAndKeepsTheFolder)
{
    EXPECT_TRUE(RemoveDirectoryRecursively(root));
    EXPECT_TRUE(QDir(root).exists());
    EXPECT_TRUE(RemainingEntries().isEmpty()) << RemainingEntries().join(' ').toStdString();
}

TEST_F(DirectoryRemovalTest, AFailedDeletionIsReportedAndTheRestStillGoes)
{
    RefusingRemover remover({QStringLiteral("Z_2.tmp")});
    // One refusal makes the whole result false, but the removal goes on with the other entries.
    // data/deep and data stay because they are not empty.
    EXPECT_FALSE(RemoveDirectoryRecursively(root, remover));
    // Only the refused file and the folders above it remain.
    EXPECT_EQ(RemainingEntries(), QStringList({"data", "data/deep", "data/deep/Z_2.tmp"}));
}

TEST_F(DirectoryRemovalTest, SymbolicLinksAreRemovedNeverFollowed)
{
    // The targets lie outside the tree, so following a link would delete keep.txt. The third link
    // points to nothing and still has to go.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    Touch(outside.filePath("keep.txt"));
    ASSERT_TRUE(QFile::link(outside.path(), root + "/linkToFolder"));
    ASSERT_TRUE(QFile::link(outside.filePath("keep.txt"), root + "/data/linkToFile"));
    ASSERT_TRUE(QFile::link(outside.filePath("gone.txt"), root + "/data/deep/brokenLink"));

    EXPECT_TRUE(RemoveDirectoryRecursively(root));
    EXPECT_TRUE(RemainingEntries().isEmpty()) << RemainingEntries().join(' ').toStdString();
    EXPECT_TRUE(QFile::exists(outside.filePath("keep.txt")));
}

TEST_F(DirectoryRemovalTest, AMissingFolderHasNothingToDelete)
{
    // An absent folder counts as success, not as a failed deletion.
    EXPECT_TRUE(RemoveDirectoryRecursively(temp.filePath("absent")));
}

} // namespace
