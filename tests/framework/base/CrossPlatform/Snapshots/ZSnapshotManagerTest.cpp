/*
 * Exercises the snapshot list together with the picture files behind it: numbering, insertion,
 * removal, reordering, scaling, and saving to and loading from XML. Most tests share a fixture
 * that holds a temporary staging folder, one manager and a DOM document for making elements.
 * Pictures belong to the staging folder that is current at the time, so creating another
 * ScopedStagingFolder redirects the same manager to it. Many checks look at both the list in
 * memory and the files on disk, because an entry can outlive its picture and two entries can share
 * one.
 */
#include "Snapshots/ZSnapshotManager.h"
#include "Snapshots/ZSnapshot.h"
#include "fakes/ScopedStagingFolder.h"
#include "support/MessageCapture.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

QImage MakeImage(int width, int height, QRgb color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // Filling with a QRgb stores the raw 32-bit pixel value, which is that colour only because the
    // format keeps its pixels as ARGB words.
    image.fill(color);
    return image;
}

// Whole seconds, because the saved text holds seconds since the epoch and a fraction would be lost
// in the round trip. UTC makes it the same instant in any time zone.
const QDateTime kTaken(QDate(2026, 5, 6), QTime(7, 8, 9), Qt::UTC);

// Google Test builds a new fixture for each test, so each begins with an empty list, number 0 and
// a folder of its own.
class SnapshotManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_staging.IsValid()); }

    // Adds snapshots titled by the given letters, each a 4x2 picture of its own colour.
    void AddTitled(const QString& titles)
    {
        // The letter's code becomes the red channel, 97 for "a" and 98 for "b", so letters
        // repeated in one call give equal pictures as well as equal titles.
        for (const QChar title : titles)
            m_manager.AddSnapshot(MakeImage(4, 2, qRgb(title.unicode(), 0, 0)), QString(title), kTaken);
    }
    // Joins the titles in list order. With one-letter titles the result shows count and order in a
    // single comparison.
    QString Titles() const
    {
        QString titles;
        for (int i = 0; i < m_manager.GetSnapshotCount(); ++i)
            titles += m_manager.GetSnapshot(i)->GetTitle();
        return titles;
    }
    // Looks in the fixture's own folder, even after a test has created another staging folder. For
    // that one, use its own PathOf.
    QString ImagePath(const QString& name) const
    {
        return m_staging.PathOf(QStringLiteral("images/") + name);
    }

    // Declared before the manager, so it is constructed first and destroyed last: the folder
    // exists for the manager's whole life.
    ScopedStagingFolder m_staging;
    ZSnapshotManager m_manager;
    QDomDocument m_document;
};

// ---- files of added and inserted snapshots --------------------------------

TEST_F(SnapshotManagerTest, AddedSnapshotIsWrittenAsANumberedPngInTheImagesFolder)
{
    const QImage image = MakeImage(8, 6, qRgb(10, 200, 30));
    m_manager.AddSnapshot(image, QStringLiteral("Ramp"), kTaken, QStringLiteral("first try"));
    ASSERT_EQ(m_manager.GetSnapshotCount(), 1);
    const ZSnapshot* snapshot = m_manager.GetSnapshot(0);
    EXPECT_EQ(snapshot->GetFileName(), ImagePath(QStringLiteral("JournalSnapshot0.png")));
    EXPECT_EQ(snapshot->GetImageFileName(), QStringLiteral("JournalSnapshot0.png"));
    EXPECT_EQ(snapshot->GetAnnotation(), QStringLiteral("first try"));
    // The counter stands one past the number just used, ready for the next picture.
    EXPECT_EQ(m_manager.GetNextSnapshotIndex(), 1u);

    QImage written(snapshot->GetFileName(), "PNG");
    ASSERT_FALSE(written.isNull());
    // The PNG reader may pick another pixel format, and QImage equality fails on differing
    // formats, so the picture is converted before comparing.
    EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32), image);
}

TEST_F(SnapshotManagerTest, NumberingSkipsFilesAlreadyPresentAndRestartsAfterClear)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("SnapshotManager"));
    // The count starts at 3. Files 3 and 4 exist below, so the next picture takes 5 and the
    // counter goes to 6.
    element.setAttribute(QStringLiteral("NextSnapshotIndex"), QStringLiteral("3"));
    m_manager.Load(element);
    // The file's mere presence takes the number; no listed snapshot refers to it.
    ASSERT_TRUE(m_staging.WriteFile(QStringLiteral("images/JournalSnapshot3.png")));
    ASSERT_TRUE(m_staging.WriteFile(QStringLiteral("images/JournalSnapshot4.png")));

    AddTitled(QStringLiteral("a"));
    EXPECT_EQ(m_manager.GetSnapshot(0)->GetImageFileName(), QStringLiteral("JournalSnapshot5.png"));
    EXPECT_EQ(m_manager.GetNextSnapshotIndex(), 6u);

    m_manager.Clear();
    EXPECT_EQ(m_manager.GetSnapshotCount(), 0);
    AddTitled(QStringLiteral("b"));
    // Clearing put the counter back to 0, and no file of that number exists in this folder, so 0
    // is free.
    EXPECT_EQ(m_manager.GetSnapshot(0)->GetImageFileName(), QStringLiteral("JournalSnapshot0.png"));
    // Clearing forgets the list, not the pictures of the document.
    EXPECT_TRUE(QFileInfo::exists(ImagePath(QStringLiteral("JournalSnapshot5.png"))));
}

TEST_F(SnapshotManagerTest, InsertedSnapshotGetsItsOwnFileAtEveryPosition)
{
    struct Case
    {
        // Positions 0 to 3 are valid for three entries, 3 meaning behind the last. A negative
        // position or one too large, such as 17, appends as well.
        int position;
        QString expected;
    } cases[] = {{0, QStringLiteral("xabc")},
                 {2, QStringLiteral("abxc")},
                 {3, QStringLiteral("abcx")},
                 {-1, QStringLiteral("abcx")},
                 {17, QStringLiteral("abcx")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // Each case needs an empty folder: the pictures of the case before remain on disk after
        // Clear and would push the numbers up. With a fresh one "abc" takes 0 to 2 and "x" gets 3.
        ScopedStagingFolder fresh;
        m_manager.Clear();
        AddTitled(QStringLiteral("abc"));
        EXPECT_TRUE(m_manager.InsertSnapshot(MakeImage(2, 2, qRgb(1, 2, 3)), QStringLiteral("x"), kTaken,
                                             c.position));
        EXPECT_EQ(Titles(), c.expected);
        // The expected string also tells where to look: in "abxc" the "x" is at index 2. The file
        // number follows the order of creation, not this position.
        const ZSnapshot* inserted = m_manager.GetSnapshot(c.expected.indexOf(QLatin1Char('x')));
        EXPECT_EQ(inserted->GetImageFileName(), QStringLiteral("JournalSnapshot3.png"));
        EXPECT_FALSE(QImage(inserted->GetFileName()).isNull());
    }
    // The overload that takes a ready snapshot refuses null, even at a valid position.
    EXPECT_FALSE(m_manager.InsertSnapshot(nullptr, 0));
}

TEST_F(SnapshotManagerTest, AMissingImagesFolderIsMadeForThePicture)
{
    // Made after the fixture's folder, so it is the current one, and it starts without the
    // "images" subfolder.
    ScopedStagingFolder withoutSubfolders(false);
    m_manager.AddSnapshot(MakeImage(3, 3, qRgb(0, 0, 0)), QStringLiteral("kept"), kTaken);
    ASSERT_EQ(m_manager.GetSnapshotCount(), 1);
    const QString path = withoutSubfolders.PathOf(QStringLiteral("images/JournalSnapshot0.png"));
    EXPECT_EQ(m_manager.GetSnapshot(0)->GetFileName(), path);
    EXPECT_EQ(QImage(path).pixel(1, 1), qRgb(0, 0, 0));
}

TEST_F(SnapshotManagerTest, PictureThatCannotBeWrittenKeepsItsFileNameAndTheSnapshot)
{
    // A file where the "images" folder belongs: no folder can be made.
    ScopedStagingFolder withoutSubfolders(false);
    // The content is 12 bytes long, which the size check below uses.
    ASSERT_TRUE(withoutSubfolders.WriteFile(QStringLiteral("images"), QByteArray("not a folder")));
    MessageCapture capture;
    m_manager.AddSnapshot(MakeImage(3, 3, qRgb(0, 0, 0)), QStringLiteral("lost"), kTaken);
    ASSERT_EQ(m_manager.GetSnapshotCount(), 1);
    // The entry keeps the name it would have had, although nothing stands behind it.
    EXPECT_EQ(m_manager.GetSnapshot(0)->GetFileName(),
              withoutSubfolders.PathOf(QStringLiteral("images/JournalSnapshot0.png")));
    EXPECT_FALSE(QFileInfo::exists(m_manager.GetSnapshot(0)->GetFileName()));
    // Still 12 bytes: the blocking file was neither replaced nor written over.
    EXPECT_EQ(QFileInfo(withoutSubfolders.PathOf(QStringLiteral("images"))).size(), 12);
    // The failure has to leave some message, but its wording is left open here.
    EXPECT_FALSE(capture.GetLines().isEmpty());
}

// ---- removal and order ---------------------------------------------------

TEST_F(SnapshotManagerTest, RemovalDeletesThePictureFile)
{
    AddTitled(QStringLiteral("abc"));
    // The name is read before the removal, which destroys the entry that holds it.
    const QString second = m_manager.GetSnapshot(1)->GetFileName();
    // Three entries have indices 0 to 2, so 3 and -1 are the nearest invalid ones on either side.
    EXPECT_FALSE(m_manager.RemoveSnapshot(3));
    EXPECT_FALSE(m_manager.RemoveSnapshot(-1));
    EXPECT_TRUE(m_manager.RemoveSnapshot(1));
    EXPECT_EQ(Titles(), QStringLiteral("ac"));
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_TRUE(QFileInfo::exists(m_manager.GetSnapshot(0)->GetFileName()));
}

TEST_F(SnapshotManagerTest, RemovalByValueTakesTheFirstEqualSnapshot)
{
    AddTitled(QStringLiteral("ab"));
    // This copy has an invalid date and still equals the listed entry, so the date takes no part
    // in equality. The title does, and its case counts: "B" is not "b".
    const ZSnapshot copyOfB(m_manager.GetSnapshot(1)->GetImage(), QStringLiteral("b"), QDateTime());
    const ZSnapshot renamedB(m_manager.GetSnapshot(1)->GetImage(), QStringLiteral("B"), kTaken);
    EXPECT_TRUE(copyOfB == *m_manager.GetSnapshot(1));
    EXPECT_FALSE(renamedB == *m_manager.GetSnapshot(1));
    // A value that matches no entry removes nothing and returns false.
    EXPECT_FALSE(m_manager.RemoveSnapshot(renamedB));
    EXPECT_TRUE(m_manager.RemoveSnapshot(copyOfB));
    EXPECT_EQ(Titles(), QStringLiteral("a"));
    // The listed object itself may be passed: it is destroyed by the removal.
    EXPECT_TRUE(m_manager.RemoveSnapshot(*m_manager.GetSnapshot(0)));
    EXPECT_EQ(m_manager.GetSnapshotCount(), 0);
}

TEST_F(SnapshotManagerTest, MoveEndsTheSnapshotAtTheTargetIndex)
{
    struct Case
    {
        int from;
        // The index in the finished list, not a gap counted before the removal. For 1 to 3, taking
        // "b" out of "abcd" leaves "acd", and putting it in at 3 gives "acdb".
        int to;
        // A move onto its own place returns false just like an invalid index, so false does not by
        // itself mean an error. Index 4 is refused: there is no appending by moving.
        bool moved;
        QString expected;
    } cases[] = {
        {1, 3, true, QStringLiteral("acdb")},   {3, 0, true, QStringLiteral("dabc")},
        {0, 1, true, QStringLiteral("bacd")},   {2, 2, false, QStringLiteral("abcd")},
        {-1, 0, false, QStringLiteral("abcd")}, {0, 4, false, QStringLiteral("abcd")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(c.from).arg(c.to).toStdString());
        m_manager.Clear();
        AddTitled(QStringLiteral("abcd"));
        EXPECT_EQ(m_manager.MoveSnapshot(c.from, c.to), c.moved);
        EXPECT_EQ(Titles(), c.expected);
    }
}

TEST_F(SnapshotManagerTest, IndexedOperationsRefuseInvalidIndices)
{
    AddTitled(QStringLiteral("a"));
    // A marker value: a refused read must leave the caller's string as it was.
    QString annotation = QStringLiteral("unchanged");
    QImage image;
    // With one entry, these are the indices just below and just above the valid range.
    for (int index : {-1, 1}) {
        EXPECT_FALSE(m_manager.SetTitle(index, QStringLiteral("t")));
        EXPECT_FALSE(m_manager.SetAnnotation(index, QStringLiteral("n")));
        EXPECT_FALSE(m_manager.GetAnnotation(index, annotation));
        EXPECT_FALSE(m_manager.SnapshotPixmap(index, QSize(), image));
        EXPECT_EQ(m_manager.GetSnapshot(index), nullptr);
    }
    EXPECT_EQ(annotation, QStringLiteral("unchanged"));
    EXPECT_TRUE(m_manager.SetTitle(0, QStringLiteral("t")));
    EXPECT_TRUE(m_manager.SetAnnotation(0, QStringLiteral("n")));
    EXPECT_TRUE(m_manager.GetAnnotation(0, annotation));
    EXPECT_EQ(Titles(), QStringLiteral("t"));
    EXPECT_EQ(annotation, QStringLiteral("n"));
}

TEST_F(SnapshotManagerTest, SnapshotPixmapScalesToFitUnlessTheSizeIsEmpty)
{
    m_manager.AddSnapshot(MakeImage(100, 50, qRgb(5, 5, 5)), QStringLiteral("wide"), kTaken);
    struct Case
    {
        QSize size;
        // The 2:1 shape is kept and the tighter side decides: 20x20 is limited by its width and
        // gives 20x10, 400x100 by its height and gives 200x100, which also enlarges. QSize() is -1
        // by -1 and counts as empty, as does 0x10, and both return the original size.
        QSize expected;
    } cases[] = {{QSize(), QSize(100, 50)},
                 {QSize(0, 10), QSize(100, 50)},
                 {QSize(20, 20), QSize(20, 10)},
                 {QSize(400, 100), QSize(200, 100)}};
    for (const Case& c : cases) {
        QImage image;
        EXPECT_TRUE(m_manager.SnapshotPixmap(0, c.size, image));
        EXPECT_EQ(image.size(), c.expected);
    }
}

TEST(SnapshotTest, DateTimeTextIsMonthDayYearAndTwentyFourHourTime)
{
    // The values tell the variants apart: 2 January shows whether month or day comes first, and
    // hour 15 would read 03 on a twelve-hour clock.
    const ZSnapshot snapshot(QImage(), QStringLiteral("t"), QDateTime(QDate(2026, 1, 2), QTime(15, 4, 5)));
    EXPECT_EQ(snapshot.GetDateTimeText(), QStringLiteral("01/02/2026 15:04:05"));
}

// ---- persistence -----------------------------------------------------------

TEST_F(SnapshotManagerTest, SaveAndLoadRoundTripFindsThePicturesInTheCurrentStagingFolder)
{
    m_manager.AddSnapshot(MakeImage(6, 4, qRgb(200, 0, 0)), QStringLiteral("Ramp"), kTaken,
                          QStringLiteral("note"));
    m_manager.AddSnapshot(MakeImage(2, 2, qRgb(0, 0, 200)), QStringLiteral("Walk"), kTaken.addSecs(60));
    QDomElement element = m_document.createElement(QStringLiteral("SnapshotManager"));
    m_manager.Save(element);
    // Two pictures took the numbers 0 and 1. The counter is saved so that numbering goes on after
    // loading.
    EXPECT_EQ(element.attribute(QStringLiteral("NextSnapshotIndex")), QStringLiteral("2"));
    const QDomElement first = element.firstChildElement(QStringLiteral("Snapshot"));
    EXPECT_EQ(first.attribute(QStringLiteral("SnapshotDateTime")),
              QString::number(kTaken.toSecsSinceEpoch()));
    // The stored name is relative to the staging folder, so the document can be opened from a
    // different one.
    EXPECT_EQ(first.firstChildElement(QStringLiteral("SnapshotImage")).attribute(QStringLiteral("FileName")),
              QStringLiteral("images/JournalSnapshot0.png"));

    // The document opens again in another staging folder; one name uses backslashes.
    ScopedStagingFolder reopened;
    for (const QString& name :
         {QStringLiteral("JournalSnapshot0.png"), QStringLiteral("JournalSnapshot1.png")})
        ASSERT_TRUE(QFile::copy(ImagePath(name), reopened.PathOf(QStringLiteral("images/") + name)));
    element.lastChildElement(QStringLiteral("Snapshot"))
        .firstChildElement(QStringLiteral("SnapshotImage"))
        .setAttribute(QStringLiteral("FileName"), QStringLiteral("images\\JournalSnapshot1.png"));

    // A second manager with an empty list is needed, since loading into the first would append to
    // its two entries.
    ZSnapshotManager loaded;
    loaded.Load(element);
    ASSERT_EQ(loaded.GetSnapshotCount(), 2);
    EXPECT_EQ(loaded.GetNextSnapshotIndex(), 2u);
    const ZSnapshot* ramp = loaded.GetSnapshot(0);
    EXPECT_EQ(ramp->GetTitle(), QStringLiteral("Ramp"));
    EXPECT_EQ(ramp->GetAnnotation(), QStringLiteral("note"));
    EXPECT_EQ(ramp->GetDateTime(), kTaken);
    // The path is built anew from the stored relative name and the folder current at load time,
    // not the one the document was saved from.
    EXPECT_EQ(ramp->GetFileName(), reopened.PathOf(QStringLiteral("images/JournalSnapshot0.png")));
    EXPECT_EQ(ramp->GetImage().size(), QSize(6, 4));
    // The backslash name has to come out with slashes; where a backslash is an ordinary character
    // in file names, the file would not be found otherwise.
    EXPECT_EQ(loaded.GetSnapshot(1)->GetFileName(),
              reopened.PathOf(QStringLiteral("images/JournalSnapshot1.png")));
    // The blue pixel shows that the second entry got its own picture and not the red one.
    EXPECT_EQ(loaded.GetSnapshot(1)->GetImage().pixel(0, 0), qRgb(0, 0, 200));
}

TEST_F(SnapshotManagerTest, LoadAppendsBehindTheListedSnapshots)
{
    AddTitled(QStringLiteral("a"));
    QDomElement element = m_document.createElement(QStringLiteral("SnapshotManager"));
    m_manager.Save(element);
    // Loading into the manager that was just saved doubles its single entry.
    m_manager.Load(element);
    EXPECT_EQ(Titles(), QStringLiteral("aa"));
    // Both entries name the same file: removing one keeps the other's picture.
    EXPECT_TRUE(m_manager.RemoveSnapshot(0));
    EXPECT_TRUE(QFileInfo::exists(m_manager.GetSnapshot(0)->GetFileName()));
}

TEST_F(SnapshotManagerTest, DatesBefore1970AndUnreadableDatesBecomeTheEpoch)
{
    // Ten years before the epoch is a negative number of seconds, which saving raises to 0.
    ZSnapshot old(QImage(), QStringLiteral("old"), QDateTime(QDate(1960, 1, 1), QTime(0, 0), Qt::UTC));
    QDomElement element = m_document.createElement(QStringLiteral("Snapshot"));
    old.Save(element);
    EXPECT_EQ(element.attribute(QStringLiteral("SnapshotDateTime")), QStringLiteral("0"));

    // A negative number, no number at all, and one beyond the range of 64 bits. Loading treats
    // them alike.
    for (const QString& text :
         {QStringLiteral("-5"), QStringLiteral("soon"), QStringLiteral("99999999999999999999")}) {
        element.setAttribute(QStringLiteral("SnapshotDateTime"), text);
        ZSnapshot loaded;
        loaded.Load(element);
        EXPECT_EQ(loaded.GetDateTime().toSecsSinceEpoch(), 0) << text.toStdString();
    }
}

TEST_F(SnapshotManagerTest, ALinkedImagesFolderIsNeitherReadWrittenNorEmptied)
{
    // The document's "images" folder is a link to a folder elsewhere.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString picture = outside.filePath(QStringLiteral("JournalSnapshot0.png"));
    ASSERT_TRUE(MakeImage(2, 2, qRgb(9, 9, 9)).save(picture, "PNG"));
    // The real folder has to go first, because QFile::link does not replace an existing name.
    ASSERT_TRUE(QDir(m_staging.PathOf(QStringLiteral("images"))).removeRecursively());
    ASSERT_TRUE(QFile::link(outside.path(), m_staging.PathOf(QStringLiteral("images"))));

    QDomElement element = m_document.createElement(QStringLiteral("SnapshotManager"));
    QDomElement child = m_document.createElement(QStringLiteral("Snapshot"));
    QDomElement image = m_document.createElement(QStringLiteral("SnapshotImage"));
    image.setAttribute(QStringLiteral("FileName"), QStringLiteral("images/JournalSnapshot0.png"));
    child.appendChild(image);
    element.appendChild(child);
    m_manager.Load(element);
    ASSERT_EQ(m_manager.GetSnapshotCount(), 1);
    // The entry stays in the list, but without picture or file name, so nothing in it leads
    // through the link.
    EXPECT_TRUE(m_manager.GetSnapshot(0)->GetImage().isNull());
    EXPECT_TRUE(m_manager.GetSnapshot(0)->GetFileName().isEmpty());

    // These come behind the loaded entry, so the two removals take the loaded one and "a".
    AddTitled(QStringLiteral("ab"));
    EXPECT_TRUE(m_manager.RemoveSnapshot(0));
    EXPECT_TRUE(m_manager.RemoveSnapshot(0));
    // One file before and the same one after: adding wrote nothing through the link and removing
    // deleted nothing.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("JournalSnapshot0.png")});
}

TEST_F(SnapshotManagerTest, LoadIgnoresPicturesOutsideTheImagesFolderAndSurvivesUnreadableOnes)
{
    // Inside the staging folder but not in "images", so being somewhere in the staging folder is
    // not enough.
    const QString outside = m_staging.PathOf(QStringLiteral("outside.png"));
    ASSERT_TRUE(MakeImage(2, 2, qRgb(9, 9, 9)).save(outside, "PNG"));
    ASSERT_TRUE(QFile::link(outside, ImagePath(QStringLiteral("link.png"))));
    // The first eight bytes are the PNG signature and junk follows, so the file looks like a PNG
    // and fails only when it is decoded.
    ASSERT_TRUE(m_staging.WriteFile(QStringLiteral("images/broken.png"),
                                    QByteArray("\x89PNG\r\n\x1a\n garbage", 17)));
    ASSERT_TRUE(m_staging.WriteFile(QStringLiteral("images/empty.png"), QByteArray()));
    struct Case
    {
        QString stored;
        // Whether the name is accepted as lying in "images". Files that are broken, empty or
        // missing still resolve, since only their content fails; a link, an absolute path or a
        // ".." leading out does not.
        bool resolved;
    } cases[] = {
        {QStringLiteral("outside.png"), false},       {QStringLiteral("images/../outside.png"), false},
        {QStringLiteral("../outside.png"), false},    {outside, false},
        {QStringLiteral("data/outside.png"), false},  {QStringLiteral("images/link.png"), false},
        {QStringLiteral("images/broken.png"), true},  {QStringLiteral("images/empty.png"), true},
        {QStringLiteral("images/missing.png"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        QDomElement element = m_document.createElement(QStringLiteral("Snapshot"));
        QDomElement image = m_document.createElement(QStringLiteral("SnapshotImage"));
        image.setAttribute(QStringLiteral("FileName"), c.stored);
        element.appendChild(image);
        ZSnapshot snapshot;
        snapshot.Load(element);
        EXPECT_TRUE(snapshot.GetImage().isNull());
        // A refused name is dropped, while an accepted one is kept even though no picture could be
        // read.
        EXPECT_EQ(snapshot.GetFileName().isEmpty(), !c.resolved);
    }
}

} // namespace
