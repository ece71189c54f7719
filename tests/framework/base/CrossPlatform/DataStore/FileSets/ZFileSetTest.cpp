/*
 * Exercises ZFileSet, which holds the name of one video in the staging area's "videos" folder and
 * deletes that video when it is destroyed. The fixture gives each test a staging folder, an owner
 * that may have a sensor attached, and a new ZDataParameterManager instance, from which file sets
 * of a run take their name and times. The tests follow a file set from the choice of its file name
 * through renaming, events and tokens to saving and loading as a DOM element. Many of them destroy
 * a file set on purpose and then look at which files are left.
 */
#include "DataStore/FileSets/ZFileSet.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "DataStore/Values/ZDataToken.h"
#include "fakes/FakeVideoDataSource.h"
#include "fakes/ScopedStagingFolder.h"
#include "support/MessageCapture.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Among these groups, kRunGroup makes a file set part of a run, with its name kept in the run
// parameters. File sets in the other two keep a name of their own.
constexpr int32_t kRunGroup = 1;
constexpr int32_t kExplanatoryVideo = 0x700;
constexpr int32_t kNoGroup = 0xFFF;

// The ids are fixed because they show up in file names and saved attributes that the tests spell
// out.
const QUuid kVideoRunSet{QStringLiteral("{5a0d3c8e-8b1f-4c54-9f0e-2c7b9d8e1a01}")};
const QUuid kOtherRunSet{QStringLiteral("{5a0d3c8e-8b1f-4c54-9f0e-2c7b9d8e1a02}")};
const QUuid kSensor{QStringLiteral("{11111111-2222-3333-4444-555555555555}")};

// Keeps what each event carried, in order of arrival, so a test can check both the content and the
// number of notifications.
struct Listener : ZEventHandlerHost
{
    void OnName(ZData::IDataInfo&, ZData::ZDataSetNameChangedEventArgs& args)
    {
        names.append(args.GetName());
    }
    void OnSymbol(ZData::IDataInfo&, ZData::ZDataSymbolChangedEventArgs& args)
    {
        symbols.push_back(args.GetSymbol());
    }
    QStringList names;
    std::vector<ZDataSymbol> symbols;
};

// Counts lines, not occurrences: a line that holds the text twice adds one.
int CountContaining(const QStringList& lines, const QString& text)
{
    int count = 0;
    for (const QString& line : lines)
        count += line.contains(text) ? 1 : 0;
    return count;
}

class FileSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_staging.IsValid());
        ZDataParameterManager::CreateInstance();
    }
    // Runs after the locals of the test body are gone, so a file set made there is normally
    // destroyed while the manager instance still exists.
    void TearDown() override { ZDataParameterManager::DestroyInstance(); }

    // A run with the given set id and number in the run parameters.
    static void AddRun(const QUuid& setId, uint32_t number, const QString& name)
    {
        // The parameter set is added before its values are stored. The run number is itself one of
        // those values, which is what ties the set id to the number that tests use for lookups.
        ZDataParameterManager* manager = ZDataParameterManager::Instance();
        manager->AddParameterSet(setId);
        manager->SetParameterValue(setId, ZData::RunParameterIds::RunNumber, number, true);
        manager->SetParameterValue(setId, ZData::RunParameterIds::RunName, name, true);
    }

    // The file set is given a pointer to m_owner, so it must not outlive the fixture. Tests pass a
    // null id and number 0 for a file set that has not been loaded yet.
    std::unique_ptr<ZFileSet> MakeFileSet(const QUuid& id, uint32_t number = 1, int32_t group = kRunGroup)
    {
        return std::make_unique<ZFileSet>(id, number, group, false, &m_owner);
    }

    QDomElement NewElement() { return m_document.createElement(QStringLiteral("FileSet")); }

    ScopedStagingFolder m_staging;
    FakeVideoDataSource m_owner;
    QDomDocument m_document;
};

// ---- file names --------------------------------------------------------

TEST_F(FileSetTest, FileIsNamedAfterTheSensorWithoutPathSeparatorsInsideTheVideosFolder)
{
    // Slashes, backslashes and control characters are removed while dots and colons stay:
    // "../../etc/cam" loses its three slashes and becomes "....etccam". A description of ".."
    // leaves no prefix at all, so that name starts with "_mID_".
    struct Case
    {
        QString description;
        QString expectedPrefix;
    } cases[] = {
        {QStringLiteral("Motion camera"), QStringLiteral("Motion camera")},
        {QStringLiteral("../../etc/cam"), QStringLiteral("....etccam")},
        {QStringLiteral("C:\\cam\\front"), QStringLiteral("C:camfront")},
        {QStringLiteral(".."), QString()},
        {QStringLiteral("Cam\nera\t2"), QStringLiteral("Camera2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description.toStdString());
        m_owner.AttachSensor(kSensor, c.description);
        auto fileSet = MakeFileSet(kVideoRunSet);
        const QString name = c.expectedPrefix + QStringLiteral("_mID_") + kSensor.toString() +
                             QStringLiteral("_rID_") + kVideoRunSet.toString();
        EXPECT_EQ(fileSet->GetFileName(), m_staging.PathOf(QStringLiteral("videos/") + name));
        EXPECT_EQ(fileSet->GetRelativeFileName(), QStringLiteral("videos/") + name);
    }
}

TEST_F(FileSetTest, FileSetsWithoutSensorGetDistinctFilesAndKeepEachOthersVideos)
{
    auto first = MakeFileSet(kVideoRunSet, 1);
    auto second = MakeFileSet(kOtherRunSet, 2);
    // These two have the same null id and the same number, so the ids alone cannot keep their
    // names apart.
    auto unloaded1 = MakeFileSet(QUuid(), 0);
    auto unloaded2 = MakeFileSet(QUuid(), 0);
    EXPECT_TRUE(QFileInfo(first->GetFileName()).fileName().startsWith(QStringLiteral("TempFname")));
    const QStringList files{first->GetFileName(), second->GetFileName(), unloaded1->GetFileName(),
                            unloaded2->GetFileName()};
    // The set drops duplicates, so any shared name would bring the size below four.
    EXPECT_EQ(QSet<QString>(files.begin(), files.end()).size(), 4);

    ASSERT_TRUE(m_staging.WriteFile(first->GetRelativeFileName()));
    ASSERT_TRUE(m_staging.WriteFile(second->GetRelativeFileName()));
    const QString secondFile = second->GetFileName();
    // Destroying the first file set deletes its own video; the second one's must still be there.
    first.reset();
    EXPECT_TRUE(QFileInfo::exists(secondFile));
}

TEST_F(FileSetTest, NameOfAFileAlreadyInTheVideosFolderIsNotTakenOver)
{
    // The probe finds out which name would be chosen. It has to be gone before the file is
    // written, since its destructor would otherwise delete that file.
    auto probe = MakeFileSet(kVideoRunSet);
    const QString taken = probe->GetRelativeFileName();
    probe.reset();
    ASSERT_TRUE(m_staging.WriteFile(taken, "someone else's video"));

    auto fileSet = MakeFileSet(kVideoRunSet);
    // A name already present in the folder gets "_2" appended. The file set then holds just the
    // new name, so destroying it leaves the existing file alone.
    EXPECT_EQ(fileSet->GetRelativeFileName(), taken + QStringLiteral("_2"));
    fileSet.reset();
    EXPECT_TRUE(QFileInfo::exists(m_staging.PathOf(taken)));
}

TEST_F(FileSetTest, DestructionDeletesTheVideoAndLogsOnceWhenItIsAlreadyGone)
{
    auto recorded = MakeFileSet(kVideoRunSet);
    const QString path = recorded->GetFileName();
    ASSERT_TRUE(m_staging.WriteFile(recorded->GetRelativeFileName()));
    {
        MessageCapture capture;
        recorded.reset();
        EXPECT_EQ(CountContaining(capture.GetLines(), QStringLiteral("Failed deleting file")), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(path));

    auto neverRecorded = MakeFileSet(kOtherRunSet);
    // The path is read beforehand because the expected message contains it and the file set is
    // about to be destroyed.
    const QString missing = neverRecorded->GetFileName();
    MessageCapture capture;
    neverRecorded.reset();
    // Comparing the whole filtered list checks the wording and also that the message came exactly
    // once.
    EXPECT_EQ(
        capture.GetLines().filter(QStringLiteral("Failed deleting file")),
        QStringList{QStringLiteral("Failed deleting file %1 during destruction of ZFilesSet").arg(missing)});
}

TEST_F(FileSetTest, SetFileNameAcceptsOnlyFilesDirectlyInTheVideosFolder)
{
    ASSERT_TRUE(
        QFile::link(QStringLiteral("/etc/hostname"), m_staging.PathOf(QStringLiteral("videos/link"))));
    // Paths are judged by where they lead, not by how they are written: "images/../videos/take3"
    // ends up in the folder and is accepted, while "videos/../take5" leads back to the staging
    // folder and is refused. The folder itself, a subfolder and a link that points elsewhere are
    // refused too.
    struct Case
    {
        QString path;
        bool accepted;
    } cases[] = {
        {m_staging.PathOf(QStringLiteral("videos/take2")), true},
        {m_staging.PathOf(QStringLiteral("images/../videos/take3")), true},
        {m_staging.PathOf(QStringLiteral("take4")), false},
        {m_staging.PathOf(QStringLiteral("videos/../take5")), false},
        {m_staging.PathOf(QStringLiteral("videos/sub/take6")), false},
        {m_staging.PathOf(QStringLiteral("videos")), false},
        {QStringLiteral("/tmp/take7"), false},
        {m_staging.PathOf(QStringLiteral("videos/link")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        auto fileSet = MakeFileSet(kVideoRunSet);
        // A refused path must leave the earlier name in place, so that name is noted first.
        const QString before = fileSet->GetFileName();
        MessageCapture capture;
        EXPECT_EQ(fileSet->SetFileName(c.path), c.accepted);
        if (c.accepted) {
            const QString name = QFileInfo(c.path).fileName();
            EXPECT_EQ(fileSet->GetFileName(), m_staging.PathOf(QStringLiteral("videos/") + name));
            EXPECT_EQ(fileSet->GetRelativeFileName(), QStringLiteral("videos/") + name);
        } else {
            EXPECT_EQ(fileSet->GetFileName(), before);
            EXPECT_EQ(
                CountContaining(
                    capture.GetLines(),
                    QStringLiteral(
                        "Error: Attempt to set ZFileSet File Name outside of Experiment Staging Area!")),
                1);
        }
    }
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/etc/hostname")));
}

TEST_F(FileSetTest, SetFileNameRefusesAFileAnotherFileSetHolds)
{
    auto first = MakeFileSet(kVideoRunSet);
    auto second = MakeFileSet(kOtherRunSet);
    // A name is refused while another file set holds it, but setting a file set's own current name
    // again succeeds.
    EXPECT_FALSE(second->SetFileName(first->GetFileName()));
    EXPECT_NE(second->GetFileName(), first->GetFileName());
    EXPECT_TRUE(first->SetFileName(first->GetFileName()));
}

// ---- names, times, tokens and symbols -----------------------------------

TEST_F(FileSetTest, RunFileSetIsRenamedThroughTheRunParameters)
{
    AddRun(kVideoRunSet, 3, QStringLiteral("Run 3"));
    AddRun(kOtherRunSet, 4, QStringLiteral("Run 4"));
    auto fileSet = MakeFileSet(kVideoRunSet, 3);
    Listener listener;
    fileSet->NameChanged.AddHandler(MakeDelegate(&listener, &Listener::OnName));
    EXPECT_EQ(fileSet->GetName(), QStringLiteral("Run 3"));
    EXPECT_TRUE(fileSet->IsRunDataSet());

    // For a file set of a run the new name goes into the run parameters, and GetName gives it back
    // from there, so both places must show "Ramp".
    fileSet->SetName(QStringLiteral("Ramp"));
    QVariant stored;
    ZDataParameterManager::Instance()->GetRunParameterValue(stored, 3, ZData::RunParameterIds::RunName);
    EXPECT_EQ(stored.toString(), QStringLiteral("Ramp"));
    EXPECT_EQ(fileSet->GetName(), QStringLiteral("Ramp"));
    // The other run's rename is not this file set's business.
    ZDataParameterManager::Instance()->SetRunParameterValue(4, ZData::RunParameterIds::RunName,
                                                            QStringLiteral("x"));
    EXPECT_EQ(listener.names, QStringList{QStringLiteral("Ramp")});

    // No parameter set exists for run 9, so SetName changes nothing: no event is raised and the
    // run is not created as a side effect. The shared listener therefore still holds the single
    // earlier name.
    auto unknownRun = MakeFileSet(QUuid::createUuid(), 9);
    unknownRun->NameChanged.AddHandler(MakeDelegate(&listener, &Listener::OnName));
    unknownRun->SetName(QStringLiteral("Lost"));
    EXPECT_EQ(listener.names, QStringList{QStringLiteral("Ramp")});
    EXPECT_FALSE(ZDataParameterManager::Instance()->RunNumberExists(9));
}

TEST_F(FileSetTest, FileSetOutsideARunKeepsItsOwnNameAndAnnouncesOnlyChanges)
{
    for (int32_t group : {kExplanatoryVideo, kNoGroup}) {
        SCOPED_TRACE(group);
        auto fileSet = MakeFileSet(QUuid::createUuid(), 0, group);
        Listener listener;
        fileSet->NameChanged.AddHandler(MakeDelegate(&listener, &Listener::OnName));
        fileSet->SetName(QStringLiteral("Intro"));
        // Setting the same name a second time must raise no event, which is why the listener ends
        // up with one entry.
        fileSet->SetName(QStringLiteral("Intro"));
        EXPECT_EQ(fileSet->GetName(), QStringLiteral("Intro"));
        EXPECT_EQ(listener.names, QStringList{QStringLiteral("Intro")});
        EXPECT_FALSE(fileSet->IsRunDataSet());
    }
}

TEST_F(FileSetTest, StartAndStopTimesComeFromTheRun)
{
    AddRun(kVideoRunSet, 2, QStringLiteral("Run 2"));
    const QDateTime start(QDate(2026, 3, 4), QTime(10, 0, 0), Qt::UTC);
    const QDateTime stop = start.addSecs(30);
    ZDataParameterManager::Instance()->SetParameterValue(kVideoRunSet, ZData::RunParameterIds::RunStartTime,
                                                         start, true);
    ZDataParameterManager::Instance()->SetParameterValue(kVideoRunSet, ZData::RunParameterIds::RunStopTime,
                                                         stop, true);
    auto fileSet = MakeFileSet(kVideoRunSet, 2);
    // The start time set here is a day late and has no effect, because the run's own start time
    // wins.
    fileSet->SetStartTime(start.addDays(1));
    EXPECT_EQ(fileSet->GetStartTime(), start);
    EXPECT_EQ(fileSet->GetStopTime(), stop);
    // Without parameters for its run, a file set reports an invalid time.
    EXPECT_FALSE(MakeFileSet(kOtherRunSet, 7)->GetStartTime().isValid());
}

TEST_F(FileSetTest, TokenNamesTheOwnersColumnAndThisFileSet)
{
    auto fileSet = MakeFileSet(kVideoRunSet);
    const ZDataToken token = fileSet->GetDataToken();
    EXPECT_EQ(token.GetEUID(), m_owner.GetEUID());
    EXPECT_EQ(token.GetDataSetID(), kVideoRunSet);
    EXPECT_EQ(token.GetSourceType(), 200);

    // Both ids have to match: the right owner with another or a null data set id is refused, and
    // so is the right data set id under another owner.
    struct Case
    {
        QUuid euid;
        QUuid dataSet;
        bool mine;
    } cases[] = {
        {m_owner.GetEUID(), kVideoRunSet, true},
        {m_owner.GetEUID(), kOtherRunSet, false},
        {QUuid::createUuid(), kVideoRunSet, false},
        {m_owner.GetEUID(), QUuid(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileSet->IsTokenForMe(ZDataToken(c.euid, c.dataSet, 200, 0)), c.mine);
}

TEST_F(FileSetTest, DataSymbolChangeIsAnnouncedOnceWithACopy)
{
    auto fileSet = MakeFileSet(kVideoRunSet);
    Listener listener;
    fileSet->SymbolChanged.AddHandler(MakeDelegate(&listener, &Listener::OnSymbol));
    // This is a copy, so changing its colour does not touch the file set until SetSymbol is
    // called. Passing it back unchanged raises no event.
    ZDataSymbol symbol = *fileSet->GetSymbol();
    fileSet->SetSymbol(symbol);
    EXPECT_TRUE(listener.symbols.empty());

    symbol.SetColor(0xFF123456u);
    fileSet->SetSymbol(symbol);
    fileSet->SetSymbol(symbol);
    // Fatal on purpose, since the next line reads the first entry and must not run on an empty
    // list.
    ASSERT_EQ(listener.symbols.size(), 1u);
    EXPECT_EQ(listener.symbols[0].GetColor(), 0xFF123456u);
    EXPECT_EQ(fileSet->GetSymbolColor(), 0xFF123456u);
}

TEST_F(FileSetTest, FileSetOutlivingTheRunParametersIsDestroyedSafely)
{
    AddRun(kVideoRunSet, 1, QStringLiteral("Run 1"));
    auto fileSet = MakeFileSet(kVideoRunSet, 1);
    // Turns the usual order around: the manager goes first, and the file set has to cope with an
    // empty name, an ignored rename and its own destruction without it.
    ZDataParameterManager::DestroyInstance();
    EXPECT_EQ(fileSet->GetName(), QString());
    fileSet->SetName(QStringLiteral("ignored"));
    fileSet.reset();
    // TearDown destroys an instance, so one is put back for it.
    ZDataParameterManager::CreateInstance();
}

// ---- persistence -------------------------------------------------------

TEST_F(FileSetTest, SaveAndLoadRoundTrip)
{
    ZDataSymbol symbol(3);
    symbol.SetColor(0xFF00AA00u);
    // The group lies outside a run, so the name "Intro" belongs to the file set and travels with
    // the saved element instead of the run parameters.
    auto saved = std::make_unique<ZFileSet>(kVideoRunSet, 5, kExplanatoryVideo, true, &m_owner);
    saved->SetName(QStringLiteral("Intro"));
    saved->SetSymbol(symbol);
    saved->SetSyncOffset(-0.25);
    QDomElement element = NewElement();
    saved->Save(element);
    EXPECT_EQ(element.attribute(QStringLiteral("FileSetID")), kVideoRunSet.toString());
    EXPECT_EQ(element.attribute(QStringLiteral("FileSetDataGroupNumber")), QStringLiteral("5"));
    EXPECT_EQ(element.attribute(QStringLiteral("FileSetReadOnly")), QStringLiteral("TRUE"));
    EXPECT_EQ(element.attribute(QStringLiteral("FileName")), saved->GetRelativeFileName());
    EXPECT_FALSE(element.firstChildElement(QStringLiteral("DataSymbol")).isNull());
    const QString file = saved->GetFileName();
    saved.reset(); // another document load: the file is back in the staging folder
    // Destroying the saved file set deleted its video and gave up the name. The file is written
    // again so that the loaded file set finds it under the stored name.
    ASSERT_TRUE(m_staging.WriteFile(element.attribute(QStringLiteral("FileName"))));

    // Id, number and read-only flag start out different from the saved ones, so a match after Load
    // shows that they came from the element.
    ZFileSet loaded(QUuid(), 0, kExplanatoryVideo, false, &m_owner);
    loaded.Load(element);
    EXPECT_EQ(loaded.GetDataSetID(), kVideoRunSet);
    EXPECT_EQ(loaded.GetDataGroupNumber(), 5u);
    EXPECT_EQ(loaded.GetName(), QStringLiteral("Intro"));
    EXPECT_TRUE(loaded.IsReadOnly());
    EXPECT_EQ(loaded.GetSyncOffset(), -0.25);
    EXPECT_EQ(loaded.GetFileName(), file);
    EXPECT_EQ(*loaded.GetSymbol(), symbol);
}

TEST_F(FileSetTest, SyncOffsetIsWrittenOnlyWhenSetAndSuspiciousValuesAreDropped)
{
    auto fileSet = MakeFileSet(kVideoRunSet);
    QDomElement plain = NewElement();
    fileSet->Save(plain);
    EXPECT_FALSE(plain.hasAttribute(QStringLiteral("FileSetSyncOffset")));

    fileSet->SetSyncOffset(2e12);
    QDomElement suspicious = NewElement();
    {
        MessageCapture capture;
        fileSet->Save(suspicious);
        EXPECT_EQ(CountContaining(capture.GetLines(),
                                  QStringLiteral("Suspicious Sync offset in ZFileSet::Save!!!")),
                  1);
    }
    // The offset of 2e12 is still set at this point, so reading 0.0 afterwards shows that Load
    // replaced it.
    fileSet->Load(suspicious);
    EXPECT_EQ(fileSet->GetSyncOffset(), 0.0);

    fileSet->SetSyncOffset(1.5);
    // The element has no offset attribute, and Load must then reset 1.5 to zero rather than keep
    // it.
    fileSet->Load(plain);
    EXPECT_EQ(fileSet->GetSyncOffset(), 0.0);
}

TEST_F(FileSetTest, LoadConfinesTheStoredFileNameToTheVideosFolder)
{
    ASSERT_TRUE(
        QFile::link(QStringLiteral("/etc/hostname"), m_staging.PathOf(QStringLiteral("videos/outside"))));
    // Backslashes count as separators, so "videos\\clip" loads as "videos/clip", while
    // "videos\\..\\..\\clip" leads out of the folder and is ignored. A name is also ignored when
    // it lies in another folder, in a subfolder or behind a link to the outside. The accepted clip
    // is never written here, so a stored name does not need an existing file.
    struct Case
    {
        QString stored;
        QString expected; // relative to the staging folder; empty: ignored
    } cases[] = {
        {QStringLiteral("videos/clip"), QStringLiteral("videos/clip")},
        {QStringLiteral("videos\\clip"), QStringLiteral("videos/clip")},
        {QStringLiteral("../clip"), QString()},
        {QStringLiteral("/etc/hostname"), QString()},
        {QStringLiteral("videos/../../clip"), QString()},
        {QStringLiteral("videos\\..\\..\\clip"), QString()},
        {QStringLiteral("videos/.."), QString()},
        {QStringLiteral("images/clip"), QString()},
        {QStringLiteral("videos/a/clip"), QString()},
        {QStringLiteral("clip"), QString()},
        {QStringLiteral("videos/outside"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        // Each case gets a new file set. The one before it is destroyed by then and no longer
        // holds "videos/clip", which the second case asks for again.
        auto fileSet = MakeFileSet(QUuid(), 0);
        const QString before = fileSet->GetFileName();
        QDomElement element = NewElement();
        element.setAttribute(QStringLiteral("FileName"), c.stored);
        MessageCapture capture;
        fileSet->Load(element);
        if (c.expected.isEmpty()) {
            EXPECT_EQ(fileSet->GetFileName(), before);
            EXPECT_EQ(
                CountContaining(capture.GetLines(), QStringLiteral("outside the staging videos folder")), 1);
        } else {
            EXPECT_EQ(fileSet->GetFileName(), m_staging.PathOf(c.expected));
            EXPECT_EQ(fileSet->GetRelativeFileName(), c.expected);
        }
    }
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/etc/hostname")));
}

TEST_F(FileSetTest, ALinkedVideosFolderIsNeitherUsedNorEmptiedOutside)
{
    // The document's "videos" folder is a link to a folder elsewhere holding "clip".
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString victim = outside.filePath(QStringLiteral("clip"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    // The real folder has to go first, because a link cannot be created under a name that is
    // already in use.
    ASSERT_TRUE(QDir(m_staging.PathOf(QStringLiteral("videos"))).removeRecursively());
    ASSERT_TRUE(QFile::link(outside.path(), m_staging.PathOf(QStringLiteral("videos"))));

    QDomElement element = NewElement();
    element.setAttribute(QStringLiteral("FileName"), QStringLiteral("videos/clip"));
    {
        // The inner scope ends the file set's life before the checks below, so they also cover
        // what its destructor does.
        auto fileSet = MakeFileSet(QUuid(), 0);
        MessageCapture capture;
        fileSet->Load(element);
        EXPECT_NE(fileSet->GetFileName(), m_staging.PathOf(QStringLiteral("videos/clip")));
        EXPECT_EQ(CountContaining(capture.GetLines(), QStringLiteral("outside the staging videos folder")),
                  1);
        EXPECT_FALSE(fileSet->SetFileName(m_staging.PathOf(QStringLiteral("videos/clip"))));
    }
    EXPECT_TRUE(QFileInfo::exists(victim));
    // The folder behind the link must hold exactly the one file it started with: nothing deleted
    // and nothing added.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList{QStringLiteral("clip")});
}

TEST_F(FileSetTest, TwoLoadedFileSetsNeverShareOneVideo)
{
    QDomElement element = NewElement();
    element.setAttribute(QStringLiteral("FileName"), QStringLiteral("videos/clip"));
    // The video exists before either load. Load takes such a stored name as it is, unlike the
    // naming of a new file set, which steps aside to "_2".
    ASSERT_TRUE(m_staging.WriteFile(QStringLiteral("videos/clip")));
    auto first = MakeFileSet(QUuid(), 0);
    auto second = MakeFileSet(QUuid(), 0);
    first->Load(element);
    second->Load(element);
    EXPECT_EQ(first->GetFileName(), m_staging.PathOf(QStringLiteral("videos/clip")));
    EXPECT_NE(second->GetFileName(), first->GetFileName());
    // The second file set kept a name of its own, so its destruction must not remove the video
    // that the first one holds.
    second.reset();
    EXPECT_TRUE(QFileInfo::exists(m_staging.PathOf(QStringLiteral("videos/clip"))));
}

} // namespace
