/*
 * Drives a video data source with a fake capture and checks its file sets, the files behind them
 * and the events it raises. BeginCollection starts a run in a mode given by its last argument, the
 * capture gets a file for the modes that record, and EndCollection or FinishVideoRecording decides
 * whether file and file set stay. File sets can be parked and brought back, or deleted together
 * with their files. The last tests load file sets from documents with repeated entries and with
 * file names pointing elsewhere. Files are expected in the staging folder's videos folder.
 */
#include "DataSources/Video/ZVideoDataSource.h"
#include "DataStore/FileSets/ZFileSet.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "fakes/FakeVideoCapture.h"
#include "fakes/ScopedStagingFolder.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The source's file-set events as lines: "added 3", "deleted 3 kept", "undeleted 3".
class FileSetEvents : public ZEventHandlerHost
{
public:
    explicit FileSetEvents(ZVideoDataSource& source)
    {
        source.FileSetAdded.AddHandler(MakeDelegate(this, &FileSetEvents::OnAdded));
        source.FileSetDeleted.AddHandler(MakeDelegate(this, &FileSetEvents::OnDeleted));
        source.FileSetUndeleted.AddHandler(MakeDelegate(this, &FileSetEvents::OnUndeleted));
    }
    QStringList lines;
    QList<ZFileSet*> deleted;

private:
    void OnAdded(ZData::IVideoDataSource&, ZFileSetEventArgs& args)
    {
        lines << QStringLiteral("added %1").arg(args.GetDataGroupNumber());
    }
    void OnDeleted(ZData::IVideoDataSource&, ZFileSetEventArgs& args)
    {
        deleted << args.GetFileSet();
        // " kept" is added when the file set can still be undeleted, which tells parking from
        // final deletion.
        lines << QStringLiteral("deleted %1%2")
                     .arg(args.GetDataGroupNumber())
                     .arg(args.GetCanUndelete() ? QStringLiteral(" kept") : QString());
    }
    void OnUndeleted(ZData::IVideoDataSource&, ZFileSetEventArgs& args)
    {
        lines << QStringLiteral("undeleted %1").arg(args.GetDataGroupNumber());
    }
};

class VideoDataSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no test starts without a
        // staging folder or an attached capture.
        ASSERT_TRUE(staging.IsValid());
        ZDataParameterManager::CreateInstance();
        ASSERT_TRUE(source.AttachVideoMeasurement(&camera));
    }
    void TearDown() override { ZDataParameterManager::DestroyInstance(); }

    static bool Exists(const QString& path) { return QFileInfo::exists(path); }

    // Members are destroyed in reverse order: the source goes first, while the capture attached to
    // it and the folder with its files still exist.
    ScopedStagingFolder staging;
    FakeVideoCapture camera;
    ZVideoDataSource source{QUuid::createUuid()};
};

} // namespace

TEST_F(VideoDataSourceTest, LiveModeMakesNoFileSet)
{
    // In mode 2 the capture only shows its picture: it is switched to live and never given a file.
    source.BeginCollection(QUuid::createUuid(), 1, 1, 2);
    EXPECT_EQ(source.GetFileSetCount(), 0);
    EXPECT_EQ(source.GetRecordingFileSet(), nullptr);
    EXPECT_EQ(camera.calls, QStringList{"live 1"});
    EXPECT_TRUE(camera.files.isEmpty());
}

TEST_F(VideoDataSourceTest, ARecordedRunKeepsItsFileAndItsStartOffset)
{
    FileSetEvents events(source);
    const QUuid run = QUuid::createUuid();
    // Mode 1 records from the start, so the file set is there and its event raised before the
    // collection ends. The 3 is the run's number in the event and in HoldsRun.
    source.BeginCollection(run, 1, 3, 1);
    ASSERT_EQ(source.GetFileSetCount(), 1);
    EXPECT_EQ(events.lines, QStringList{"added 3"});
    ASSERT_EQ(camera.files.size(), 1);
    const QString file = camera.files.front();
    EXPECT_TRUE(file.startsWith(staging.PathOf(QStringLiteral("videos/"))));
    EXPECT_TRUE(file.endsWith(QStringLiteral(".mp4")));
    EXPECT_TRUE(source.HoldsRun(1, 3));

    source.EndCollection();
    EXPECT_EQ(camera.calls, (QStringList{"live 0", "file", "live 0", "stop", "hold 0"}));
    ZFileSet* fileSet = source.GetFileSet(run);
    ASSERT_NE(fileSet, nullptr);
    EXPECT_EQ(fileSet->GetSyncOffset(), 0.25);
    EXPECT_EQ(fileSet->GetFileName(), file);
    EXPECT_TRUE(Exists(file));
    QString named;
    // LatestFileSetID can stand in for a real id. With a single file set it leads to that one.
    EXPECT_TRUE(source.GetFileSetFileName(ZVideoDataSource::LatestFileSetID, named));
    EXPECT_EQ(named, file);
}

TEST_F(VideoDataSourceTest, APreviewNothingKeptLosesItsFile)
{
    FileSetEvents events(source);
    // In mode 4 the capture already writes a file, but the file set is held only as the recording
    // one. It is not counted and raises no event.
    source.BeginCollection(QUuid::createUuid(), 1, 1, 4);
    EXPECT_EQ(source.GetFileSetCount(), 0);
    ASSERT_NE(source.GetRecordingFileSet(), nullptr);
    ASSERT_EQ(camera.files.size(), 1);
    EXPECT_TRUE(Exists(camera.files.front()));
    // Without a trigger the preview is thrown away together with its file.
    source.FinishVideoRecording();
    EXPECT_FALSE(Exists(camera.files.front()));
    EXPECT_EQ(source.GetRecordingFileSet(), nullptr);
    EXPECT_TRUE(events.lines.isEmpty());

    // A trigger during the preview keeps the run.
    const QUuid run = QUuid::createUuid();
    source.BeginCollection(run, 1, 2, 4);
    // The trigger turns the preview into a kept run, and only then is the file set added. The log
    // holds "added 2" alone, as the first preview left no event.
    source.StartTriggeredRecording(1.0, true, 4);
    source.EndCollection();
    EXPECT_EQ(events.lines, QStringList{"added 2"});
    ASSERT_NE(source.GetFileSet(run), nullptr);
    EXPECT_TRUE(Exists(source.GetFileSet(run)->GetFileName()));
}

TEST_F(VideoDataSourceTest, NoCaptureOrAnUnavailableOneRecordsNothing)
{
    camera.available = false;
    source.BeginCollection(QUuid::createUuid(), 1, 1, 1);
    EXPECT_EQ(source.GetFileSetCount(), 0);
    // A source without a capture must get through a whole collection without making a file set.
    ZVideoDataSource detached{QUuid::createUuid()};
    detached.BeginCollection(QUuid::createUuid(), 1, 1, 1);
    detached.EndCollection();
    EXPECT_EQ(detached.GetFileSetCount(), 0);
    EXPECT_FALSE(detached.AttachVideoMeasurement(nullptr));
    // SetUp has already attached this capture, so a second attach is refused, just like a null
    // one.
    EXPECT_FALSE(source.AttachVideoMeasurement(&camera));
}

TEST_F(VideoDataSourceTest, DeleteAndUndeleteGiveTheSameFileSet)
{
    FileSetEvents events(source);
    const QUuid run = QUuid::createUuid();
    source.CreateFileSet(run, 5);
    ZFileSet* created = source.GetFileSet(run);
    // The test puts a file under the file set's name, so that the deletes below have something to
    // keep or remove.
    ASSERT_TRUE(staging.WriteFile(created->GetRelativeFileName()));
    const QString file = created->GetFileName();

    // With true the file set can no longer be found by its id, but its file stays on disk for
    // undeleting.
    source.DeleteRun(run, true);
    EXPECT_EQ(source.GetFileSet(run), nullptr);
    EXPECT_TRUE(Exists(file));
    source.UndeleteRun(run);
    // Undeleting returns the same object, not a new one with the same id.
    EXPECT_EQ(source.GetFileSet(run), created);
    EXPECT_EQ(events.lines, (QStringList{"added 5", "deleted 5 kept", "undeleted 5"}));

    source.DeleteFileSet(run, true);
    // A parked file set can be deleted for good. This raises a second event, without " kept", and
    // now the file goes too.
    source.DeleteFileSet(run, false);
    EXPECT_EQ(events.lines.last(), QStringLiteral("deleted 5"));
    EXPECT_FALSE(Exists(file));
    EXPECT_EQ(source.GetDeletedFileSetCount(), 0);
}

TEST_F(VideoDataSourceTest, TheLatestFileSetIsThatOfTheHighestRun)
{
    EXPECT_TRUE(source.GetLatestFileSetID().isNull());
    EXPECT_EQ(source.GetFileSet(ZVideoDataSource::LatestFileSetID), nullptr);
    // Fixed ids make the order within a run predictable. Run 2 has two file sets, and the latest
    // is the one with the id ending in 9, although it was created first.
    const QUuid low{QStringLiteral("{00000000-0000-0000-0000-000000000001}")};
    const QUuid high{QStringLiteral("{00000000-0000-0000-0000-000000000009}")};
    const QUuid other{QStringLiteral("{00000000-0000-0000-0000-000000000005}")};
    source.CreateFileSet(high, 2);
    source.CreateFileSet(low, 2);
    source.CreateFileSet(other, 1);
    EXPECT_EQ(source.GetLatestFileSetID(), high);
    QList<ZFileSet*> listed;
    source.GetFileSets(listed);
    // GetFileSets lists one file set for each run, lowest run first, so three file sets in two
    // runs give two entries. GetFileSetIDs returns all three.
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0]->GetDataSetID(), other);
    // Both file sets of run 2 are saved and deleted.
    QList<QUuid> ids;
    source.GetFileSetIDs(ids, 13);
    EXPECT_EQ(ids.size(), 3);
    source.ClearFileSets();
    EXPECT_EQ(source.GetFileSetCount(), 0);
}

TEST_F(VideoDataSourceTest, SaveAndLoadKeepTheFileSetsAndTheFirstOfARepeatedId)
{
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    source.CreateFileSet(first, 1);
    source.CreateFileSet(second, 1);
    ASSERT_TRUE(staging.WriteFile(source.GetFileSet(first)->GetRelativeFileName()));
    const QString firstFile = source.GetFileSet(first)->GetFileName();
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    document.appendChild(element);
    source.Save(element);
    ASSERT_EQ(element.elementsByTagName(QStringLiteral("FileSet")).size(), 2);
    // The document repeats the first file set.
    element.appendChild(element.firstChildElement(QStringLiteral("FileSet")).cloneNode(true));
    source.DetachVideoMeasurement();
    source.ClearFileSets();
    // Clearing the source may take its files along, so the first file is written again under its
    // old name before loading.
    ASSERT_TRUE(staging.WriteFile(QStringLiteral("videos/") + QFileInfo(firstFile).fileName()));

    // Starts with a null id, so the matching id below must come from the element.
    ZVideoDataSource loaded{QUuid()};
    loaded.Load(element);
    EXPECT_EQ(loaded.GetEUID(), source.GetEUID());
    EXPECT_EQ(loaded.GetFileSetCount(), 2);
    ZFileSet* kept = loaded.GetFileSet(first);
    ASSERT_NE(kept, nullptr);
    // The repeated entry is dropped, and dropping it must not cost the first file set its name or
    // its file.
    EXPECT_EQ(kept->GetFileName(), firstFile);
    EXPECT_TRUE(Exists(firstFile));
}

TEST_F(VideoDataSourceTest, HostileNamesNeverReachOutsideTheVideosFolder)
{
    // A second temporary folder beside the staging folder. Its file must have the same content at
    // the end, whatever names the source is given.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString canary = outside.path() + QStringLiteral("/canary.mp4");
    {
        QFile file(canary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    // A capture naming its files with separators and parent steps.
    camera.captureName = QStringLiteral("../../cam/era");
    camera.suffix = QStringLiteral("/../../") + QFileInfo(canary).fileName();
    source.BeginCollection(QUuid::createUuid(), 1, 1, 1);
    ASSERT_EQ(camera.files.size(), 1);
    // The whole path is compared, so the file has to lie directly in the videos folder, not in a
    // subfolder made from the separators.
    EXPECT_EQ(QFileInfo(camera.files.front()).absolutePath(), staging.PathOf(QStringLiteral("videos")));

    // A document naming a file outside, with "..", and a link out of the folder.
    ASSERT_TRUE(QFile::link(canary, staging.PathOf(QStringLiteral("videos/link.mp4"))));
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    // Three ways out of the folder: an absolute path, parent steps behind a proper start, and the
    // link.
    for (const QString& name : {canary, QStringLiteral("videos/../../") + QFileInfo(canary).fileName(),
                                QStringLiteral("videos/link.mp4")}) {
        QDomElement child = document.createElement(QStringLiteral("FileSet"));
        child.setAttribute(QStringLiteral("FileSetID"), QUuid::createUuid().toString());
        child.setAttribute(QStringLiteral("FileName"), name);
        element.appendChild(child);
    }
    {
        ZVideoDataSource loaded{QUuid()};
        loaded.Load(element);
        // Entries with such names are not dropped. They load as file sets whose file names lie in
        // the videos folder.
        EXPECT_EQ(loaded.GetFileSetCount(), 3);
        QList<QUuid> ids;
        loaded.GetFileSetIDs(ids, 13);
        for (const QUuid& id : ids)
            EXPECT_TRUE(
                loaded.GetFileSet(id)->GetFileName().startsWith(staging.PathOf(QStringLiteral("videos/"))));
    }
    QFile kept(canary);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
}
