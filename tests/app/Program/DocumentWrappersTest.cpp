// The program's save and open wrappers over the game's document manager, on
// the real start-up: a game saved and opened again, files that are no game
// refused with the error box and the game kept whole, file errors with the
// system's text, a cancelled progress without a box, and a corrupt start
// document that leaves the player on a new game.
#include "Program/KinetraLifecycle.h"
#include "Transports/UsbDriverMgrSet.h"
#include "app/Acceptance/EmulatedReadOnlyFolder.h"
#include "app/Dialogs/DialogTestSupport.h"

#include "Dialogs/KNMessageBox.h"

#include "DataSources/Bases/ZDataMeasurement.h"
#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZNamespaceFactory.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DefaultDocument/ReproducibleZip.h"
#include "Document/KNDocumentManager.h"
#include "Documents/ZDocumentFileSystem.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "Foundation/Process/IWorkspace.h"
#include "Foundation/Process/ProgressCancelException.h"
#include "Foundation/Process/ProgressCounter.h"
#include "Foundation/Process/ProgressReporting.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZSettings.h"
#include "Game/KNDefaultDocument.h"
#include "Hardware/NorvaHardware.h"
#include "RecordingStatusBroadcaster.h"
#include "Snapshots/ZSnapshotManager.h"
#include "Window/IWindowGame.h"
#include "Window/MainWindow.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/ScopedResourceFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLockFile>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <limits>
#include <cstring>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

QStringList g_debugLines;

void RecordMessages(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_debugLines << message;
}

// Cancels a step it is told of (the first unless told otherwise), noting
// whether the hardware's rescans were held then; every other call is passed
// on.
class CancellingWorkspace : public IWorkspace
{
public:
    explicit CancellingWorkspace(IWorkspace& window) : m_window(window) {}
    void Save(QDomElement& element) override { m_window.Save(element); }
    void Load(const QDomElement& element) override { m_window.Load(element); }
    void BeginProgressTask(const ProgressCounter&) override {}
    void EndProgressTask(const ProgressCounter&) override {}
    void ProgressStepDone(const ProgressCounter&) override
    {
        if (++steps < cancelAtStep)
            return;
        heldWhenCancelled = NorvaHardware::Instance() && NorvaHardware::Instance()->IsRescanHeld();
        throw ProgressCancelException();
    }
    void ShowProgress(bool, const QString&, const QString&) override {}
    void CloseProgress() override {}
    void NewDocumentCreated() override { m_window.NewDocumentCreated(); }
    void PrepareForReset() override { m_window.PrepareForReset(); }
    void ResetDone() override { m_window.ResetDone(); }

    bool heldWhenCancelled = false;
    // The step that is cancelled (the first unless told otherwise), and the
    // steps told so far.
    int cancelAtStep = 1;
    int steps = 0;

private:
    IWorkspace& m_window;
};

std::unique_ptr<ZDataCache> Column(int rows, double step)
{
    auto store = std::make_unique<ZDataCache>(true);
    for (int i = 0; i < rows; ++i)
        store->AppendValue(ZDataValue(i * step));
    return store;
}

// A run of the current profile's measurement with that many rows, as a
// recording leaves it in the repository.
void RecordRun(const IWindowGame& game, int rows)
{
    auto* column = dynamic_cast<ZDataMeasurement*>(
        ZDataRepository::Instance()->FindMeasurement(game.ProfileMeasurementId()));
    ASSERT_NE(column, nullptr);
    const int run = ZExperimentControl::Instance()->CreateRun();
    ASSERT_TRUE(column->AddDataSet(std::make_unique<ZDataSet>(QUuid::createUuid(), uint32_t(run), 1, false,
                                                              ZDataSet::TimeVariable, Column(rows, 0.05),
                                                              Column(rows, 0.01), column)));
}

// The game's runs: number, name, and whether the repository holds data of it.
QStringList Runs()
{
    QStringList runs;
    const ZExperimentControl* control = ZExperimentControl::Instance();
    for (int run : control->GetRunNumbers())
        runs << QStringLiteral("%1 %2 %3")
                    .arg(run)
                    .arg(control->GetRunNameByNumber(run))
                    .arg(ZDataRepository::Instance()->RunHasData(1, run) ? "data" : "empty");
    return runs;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The parsed main.xml of a saved game (empty when it cannot be read).
QDomDocument SavedMainXml(const QString& path)
{
    QByteArray xml;
    QDomDocument document;
    if (KNDefaultDocument::ReadMainXml(path, xml))
        document.setContent(xml);
    return document;
}

// The columns a saved game holds, and of them the hidden columns of its
// formulas' column functions (named "internal_..." by the calculator).
struct SavedColumns
{
    int all = 0;
    int formulaParts = 0;
};

SavedColumns ColumnsOf(const QString& path)
{
    SavedColumns columns;
    const QDomElement repository =
        SavedMainXml(path).documentElement().firstChildElement(QStringLiteral("DataRepository"));
    for (QDomElement source = repository.firstChildElement(QStringLiteral("DataSource")); !source.isNull();
         source = source.nextSiblingElement(QStringLiteral("DataSource"))) {
        ++columns.all;
        columns.formulaParts +=
            source.attribute(QStringLiteral("LongName")).startsWith(QLatin1String("internal_")) ? 1 : 0;
    }
    return columns;
}

// The calculated columns of the live repository named as formula parts.
int LiveFormulaParts()
{
    int parts = 0;
    for (const auto& source : ZDataRepository::Instance()->GetSources()) {
        parts += source->GetDataSourceType() == ZCalculationMeasurement::Type &&
                         source->GetLongName().startsWith(QLatin1String("internal_"))
                     ? 1
                     : 0;
    }
    return parts;
}

bool IsRescanHeld()
{
    return NorvaHardware::Instance() && NorvaHardware::Instance()->IsRescanHeld();
}

// The dialog tests' ways of finding a dialog's items and clicking them.
struct DialogClicks : DialogTest
{
    using DialogTest::Click;
    using DialogTest::Item;
};

class DocumentWrappersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           home.path() + QStringLiteral("/config"));
        SetCommonResourcePath(QStringLiteral(KINETRA_PRODUCT_RESOURCES_DIR));
        Namespaces::ZNamespaceFactory::Uninstall();
        seams.usbCreators = std::make_shared<UsbDriverMgrCreators>(UsbDriverMgrCreators{nullptr, nullptr, nullptr});
        seams.clock = &clock;
        seams.broadcaster = &broadcaster;
        seams.applyDefaultDocument = [] { KNDefaultDocument::LoadDefaultDocumentSettings(); };
        seams.showError = [this](const QString& title, const QString& text) {
            errors.push_back({title, text});
        };
        // The journal outlives a start-up: each test starts from an empty one.
        ZSnapshotManager::Instance().Clear();
    }
    void TearDown() override
    {
        ZSnapshotManager::Instance().Clear();
        qApp->setStyleSheet(QString());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    // Starts the program; the motion-sensor check that follows the first show
    // (and every open) asks for a sensor in a dialog of its own, which is
    // closed as soon as it shows.
    void Start(KinetraLifecycle& lifecycle)
    {
        ASSERT_EQ(lifecycle.Start(), 0);
        closer = std::make_unique<QTimer>();
        QObject::connect(closer.get(), &QTimer::timeout, lifecycle.GetMainWindow(),
                         &MainWindow::ForceCloseDialogs);
        closer->start(100);
    }
    QString Home(const QString& name) const { return home.path() + QLatin1Char('/') + name; }
    // A game file whose main.xml passes every check and names its one sample
    // entry, whose bytes are damaged: it fails only while the archive is
    // unpacked.
    bool WriteDamagedGame(const QString& path)
    {
        const QByteArray samples(4096, 'k');
        WriteZip(path, {{"main.xml", kNamingMainXml}, {"data/Z_1.tmp", samples}});
        QByteArray bytes = ReadFile(path);
        const int header = LocalHeaderOf(bytes, "data/Z_1.tmp");
        if (header < 0)
            return false;
        // The entry's deflated bytes follow its name in the local header.
        const int data = header + 30 + int(qstrlen("data/Z_1.tmp"));
        for (int i = data; i < data + 8 && i < bytes.size(); ++i)
            bytes[i] = char(bytes[i] ^ 0x5a);
        return WriteBytes(path, bytes);
    }

    // A main.xml that is a game and names one sample file.
    static inline const QByteArray kNamingMainXml =
        "<KinetraExperiment><DataRepository><DataSet FileName=\"data/Z_1.tmp\"/></DataRepository>"
        "</KinetraExperiment>";

    // Where the local header of the entry begins; -1 when it is not there.
    static int LocalHeaderOf(const QByteArray& bytes, const char* name)
    {
        for (int at = bytes.indexOf(name); at >= 0; at = bytes.indexOf(name, at + 1)) {
            if (at >= 30 && bytes.mid(at - 30, 4) == QByteArray("PK\x03\x04", 4))
                return at - 30;
        }
        return -1;
    }
    // Where the central header of the entry begins; -1 when it is not there.
    static int CentralHeaderOf(const QByteArray& bytes, const char* name)
    {
        for (int at = bytes.indexOf(name); at >= 0; at = bytes.indexOf(name, at + 1)) {
            if (at >= 46 && bytes.mid(at - 46, 4) == QByteArray("PK\x01\x02", 4))
                return at - 46;
        }
        return -1;
    }
    static void PutU16(QByteArray& bytes, int at, quint16 value)
    {
        bytes[at] = char(value & 0xff);
        bytes[at + 1] = char(value >> 8);
    }
    static void PutU32(QByteArray& bytes, int at, quint32 value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xff);
    }
    static bool WriteBytes(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    void WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries)
    {
        QString error;
        ASSERT_TRUE(ReproducibleZip::Write(path, entries, error)) << error.toStdString();
    }
    static void AddSnapshot()
    {
        ZSnapshotManager::Instance().AddSnapshot(QImage(8, 6, QImage::Format_RGB32), QString(),
                                                 QDateTime::currentDateTime());
    }

    QTemporaryDir home;
    ScopedResourceFolder resources{QStringLiteral(":/Resources")};
    FakeMonotonicClock clock;
    RecordingStatusBroadcaster broadcaster;
    KinetraStartupSeams seams;
    std::vector<std::pair<QString, QString>> errors;
    std::unique_ptr<QTimer> closer;
};

TEST_F(DocumentWrappersTest, ASavedGameOpensAgainWithItsPlayersAndJournal)
{
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    Start(lifecycle);
    IWindowGame* game = lifecycle.GetMainWindow()->GetGame();
    KNDocumentManager* manager = lifecycle.GetDocumentManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->CurrentFilePath().isEmpty());

    MainWindow* window = lifecycle.GetMainWindow();
    EXPECT_FALSE(window->isWindowModified());
    game->AddUser(QStringLiteral("Ann"));
    AddSnapshot();
    ASSERT_TRUE(game->IsModified());
    // The title marks the game's unsaved changes as they come and go.
    EXPECT_TRUE(window->isWindowModified());
    ASSERT_TRUE(lifecycle.SaveDocument(Home("game.kn")));
    EXPECT_EQ(manager->CurrentFilePath(), Home("game.kn"));
    EXPECT_FALSE(game->IsModified());
    EXPECT_FALSE(window->isWindowModified());

    manager->NewDocument();
    EXPECT_FALSE(game->UserNames().contains(QStringLiteral("Ann")));
    EXPECT_EQ(ZSnapshotManager::Instance().GetSnapshotCount(), 0);
    EXPECT_TRUE(manager->CurrentFilePath().isEmpty());

    ASSERT_TRUE(lifecycle.OpenDocument(Home("game.kn")));
    EXPECT_TRUE(game->UserNames().contains(QStringLiteral("Ann")));
    EXPECT_EQ(game->CurrentUserName(), QStringLiteral("Ann"));
    EXPECT_EQ(ZSnapshotManager::Instance().GetSnapshotCount(), 1);
    EXPECT_EQ(manager->CurrentFilePath(), Home("game.kn"));
    EXPECT_FALSE(manager->IsOpening());
    EXPECT_TRUE(errors.empty());
    closer.reset();
    lifecycle.Stop();
}

// Opening a game and saving it again, over and over, gives the same game:
// no column, run-parameter definition or byte is added by a cycle.
TEST_F(DocumentWrappersTest, AGameOpenedAndSavedFiveTimesStaysTheSame)
{
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    Start(lifecycle);
    IWindowGame* game = lifecycle.GetMainWindow()->GetGame();
    game->AddUser(QStringLiteral("Ann"));
    RecordRun(*game, 41);
    struct Shape
    {
        qint64 fileSize = 0;
        int mainXmlSize = 0;
        int columns = 0;
        int definitions = 0;
        QStringList names;
    };
    const auto shape = [&](const QString& path) {
        Shape out;
        out.fileSize = QFileInfo(path).size();
        QByteArray xml;
        EXPECT_TRUE(KNDefaultDocument::ReadMainXml(path, xml));
        out.mainXmlSize = xml.size();
        QDomDocument document;
        EXPECT_TRUE(document.setContent(xml));
        const QDomElement repository =
            document.documentElement().firstChildElement(QStringLiteral("DataRepository"));
        for (QDomElement source = repository.firstChildElement(QStringLiteral("DataSource"));
             !source.isNull(); source = source.nextSiblingElement(QStringLiteral("DataSource")))
            ++out.columns;
        const QDomNodeList definitions = document.elementsByTagName(QStringLiteral("RunParameterDefinition"));
        out.definitions = definitions.size();
        for (int i = 0; i < definitions.size(); ++i)
            out.names << definitions.at(i).toElement().attribute(QStringLiteral("RunParameterName"));
        out.names.sort();
        return out;
    };
    const QString path = Home("game.kn");
    ASSERT_TRUE(lifecycle.SaveDocument(path));
    const Shape first = shape(path);

    for (const QString& name :
         {QStringLiteral("KNMeasurement"), QStringLiteral("KNProfile"), QStringLiteral("KNUserName")})
        EXPECT_EQ(first.names.count(name), 1) << first.names.join(QLatin1Char(',')).toStdString();
    // A game opened once holds what opening gives every column (the run's
    // attributes, the language's names): from there on nothing changes.
    ASSERT_TRUE(lifecycle.OpenDocument(path));
    ASSERT_TRUE(lifecycle.SaveDocument(path));
    const Shape opened = shape(path);
    EXPECT_EQ(opened.columns, first.columns);
    EXPECT_EQ(opened.names, first.names) << opened.names.join(QLatin1Char(',')).toStdString();
    for (int cycle = 1; cycle <= 5; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(lifecycle.OpenDocument(path));
        ASSERT_TRUE(lifecycle.SaveDocument(path));
        const Shape again = shape(path);
        EXPECT_EQ(again.columns, first.columns);
        EXPECT_EQ(again.names, first.names) << again.names.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(again.mainXmlSize, opened.mainXmlSize);
        EXPECT_EQ(again.fileSize, opened.fileSize);
    }
    EXPECT_EQ(game->UserNames(), QStringList{QStringLiteral("Ann")});
    EXPECT_EQ(Runs().size(), 1);
    EXPECT_TRUE(errors.empty());
    closer.reset();
    lifecycle.Stop();
}

// A saved game defines each run parameter once: the seven built-in ones
// (which the default document the game starts from also carries under ids
// of its own) and the game's three.
TEST_F(DocumentWrappersTest, ASavedGameDefinesEachRunParameterOnce)
{
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    Start(lifecycle);
    IWindowGame* game = lifecycle.GetMainWindow()->GetGame();
    game->AddUser(QStringLiteral("Ann"));
    RecordRun(*game, 41);
    const auto definitions = [&](const QString& path) {
        QStringList names;
        QSet<QString> ids;
        const QDomNodeList found =
            SavedMainXml(path).elementsByTagName(QStringLiteral("RunParameterDefinition"));
        for (int i = 0; i < found.size(); ++i) {
            names << found.at(i).toElement().attribute(QStringLiteral("RunParameterName"));
            ids.insert(found.at(i).toElement().attribute(QStringLiteral("RunParameterID")));
        }
        EXPECT_EQ(ids.size(), names.size()) << "an id defined twice";
        names.sort();
        return names.join(QLatin1Char(',')).toStdString();
    };
    const std::string expected = "!Mode!,!Name!,!Number!,!Rates!,!Recording Start!,!Start Time!,!Stop Time!,"
                                 "KNMeasurement,KNProfile,KNUserName";
    ASSERT_TRUE(lifecycle.SaveDocument(Home("game.kn")));
    EXPECT_EQ(definitions(Home("game.kn")), expected);
    ASSERT_TRUE(lifecycle.OpenDocument(Home("game.kn")));
    ASSERT_TRUE(lifecycle.SaveDocument(Home("again.kn")));
    EXPECT_EQ(definitions(Home("again.kn")), expected);
    EXPECT_TRUE(errors.empty());
    closer.reset();
    lifecycle.Stop();
}

// Games saved before the score formulas' hidden columns were kept out of
// documents carry them. Opened, those columns are left out (the formulas
// make their own), so that the game saved again holds what a game saved
// today holds, and the repository holds each formula's columns once.
TEST_F(DocumentWrappersTest, AnOldGamesHiddenFormulaColumnsAreLeftOutWhenItIsOpened)
{
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    Start(lifecycle);
    IWindowGame* game = lifecycle.GetMainWindow()->GetGame();
    game->AddUser(QStringLiteral("Ann"));
    RecordRun(*game, 41);
    ASSERT_TRUE(lifecycle.SaveDocument(Home("today.kn")));
    const SavedColumns today = ColumnsOf(Home("today.kn"));
    ASSERT_EQ(today.formulaParts, 0);
    const int parts = LiveFormulaParts();
    ASSERT_GT(parts, 0);

    // Saved the old way: the hidden columns written like any other.
    for (const auto& source : ZDataRepository::Instance()->GetSources()) {
        if (auto* column = dynamic_cast<ZDataSource*>(source.get());
            column && column->GetDataSourceType() == ZCalculationMeasurement::Type && column->IsHidden())
            column->SetPersistent(true);
    }
    ASSERT_TRUE(lifecycle.SaveDocument(Home("old.kn")));
    const SavedColumns old = ColumnsOf(Home("old.kn"));
    ASSERT_EQ(old.formulaParts, parts);
    ASSERT_EQ(old.all, today.all + parts);

    ASSERT_TRUE(lifecycle.OpenDocument(Home("old.kn")));
    EXPECT_EQ(LiveFormulaParts(), parts);
    EXPECT_EQ(game->UserNames(), QStringList{QStringLiteral("Ann")});
    ASSERT_TRUE(lifecycle.SaveDocument(Home("again.kn")));
    const SavedColumns again = ColumnsOf(Home("again.kn"));
    EXPECT_EQ(again.formulaParts, 0);
    EXPECT_EQ(again.all, today.all);
    EXPECT_TRUE(errors.empty());
    closer.reset();
    lifecycle.Stop();
}

TEST_F(DocumentWrappersTest, AFileThatIsNoGameShowsTheErrorAndKeepsTheGameWhole)
{
    WriteZip(Home("empty.kn"), {{"main.xml", QByteArray()}});
    WriteZip(Home("malformed.kn"), {{"main.xml", "<KinetraExperiment><Header></Kinetra>"}});
    WriteZip(Home("foreign.kn"), {{"main.xml", "<SubSystems/>"}});
    WriteZip(Home("folder.kn"), {{"main.xml/x.xml", "<KinetraExperiment/>"}});
    {
        QFile truncated(Home("truncated.kn"));
        ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
        truncated.write("PK\x03\x04\x14\x00\x00\x00\x08\x00");
    }
    ASSERT_TRUE(WriteDamagedGame(Home("damaged.kn")));
    // Files a teacher may pick by mistake: an empty file, a text file, a zip
    // of something else.
    {
        QFile nothing(Home("nothing.kn"));
        ASSERT_TRUE(nothing.open(QIODevice::WriteOnly));
        QFile text(Home("notes.kn"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("Lab notes, period 3\nRun 1: 84 points\n");
    }
    WriteZip(Home("photos.kn"), {{"photo1.jpg", QByteArray(300, '\xff')}, {"readme.txt", "class trip"}});

    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    Start(lifecycle);
    IWindowGame* game = lifecycle.GetMainWindow()->GetGame();
    KNDocumentManager* manager = lifecycle.GetDocumentManager();
    ASSERT_TRUE(lifecycle.SaveDocument(Home("kept.kn")));
    game->AddUser(QStringLiteral("Ann"));
    AddSnapshot();
    RecordRun(*game, 41);
    RecordRun(*game, 7);
    const QStringList runs = Runs();
    ASSERT_GE(runs.size(), 2) << runs.join(", ").toStdString();
    const QString staging = GetExperimentStagingPath();

    for (const char* name : {"empty.kn", "malformed.kn", "foreign.kn", "folder.kn", "truncated.kn", "damaged.kn",
                             "nothing.kn", "notes.kn", "photos.kn"}) {
        SCOPED_TRACE(name);
        errors.clear();
        EXPECT_FALSE(lifecycle.OpenDocument(Home(QString::fromUtf8(name))));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].first, QStringLiteral("Kinetra Error"));
        // Plain words for the player: which file, what is wrong with it and
        // that the game is untouched; no codes or inner file names.
        EXPECT_EQ(errors[0].second,
                  QStringLiteral("\u201c%1\u201d could not be opened: the file is damaged or is not a Kinetra "
                                 "document. Nothing was changed.")
                      .arg(QString::fromUtf8(name)));
        EXPECT_EQ(game->UserNames(), QStringList{QStringLiteral("Ann")});
        EXPECT_EQ(game->CurrentUserName(), QStringLiteral("Ann"));
        EXPECT_TRUE(game->IsModified());
        EXPECT_EQ(ZSnapshotManager::Instance().GetSnapshotCount(), 1);
        EXPECT_EQ(Runs(), runs);
        EXPECT_EQ(manager->CurrentFilePath(), Home("kept.kn"));
        EXPECT_EQ(GetExperimentStagingPath(), staging);
        EXPECT_FALSE(manager->IsOpening());
        EXPECT_FALSE(IsRescanHeld());
    }
    closer.reset();
    lifecycle.Stop();
}

TEST_F(DocumentWrappersTest, AMissingOrMisnamedFileIsToldInPlainWords)
{
    WriteZip(Home("game.kn.bak"), {{"main.xml", "<KinetraExperiment/>"}});
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    Start(lifecycle);
    const struct
    {
        const char* name;
        const char* text;
    } cases[] = {
        {"gone.kn", "\u201cgone.kn\u201d could not be found. Nothing was changed."},
        {"game.kn.bak",
         "\u201cgame.kn.bak\u201d is not a Kinetra document: Kinetra documents end in .kn. Nothing was changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        EXPECT_FALSE(lifecycle.OpenDocument(Home(QString::fromUtf8(c.name))));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].second, QString::fromUtf8(c.text));
    }
    closer.reset();
    lifecycle.Stop();
}

// A save that the system refuses names the file beside the system's reason,
// keeps the game's changes and forgets the path.
TEST_F(DocumentWrappersTest, AnUnwritableTargetShowsTheFileAndTheSystemTextAndForgetsThePath)
{
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    Start(lifecycle);
    KNDocumentManager* manager = lifecycle.GetDocumentManager();
    IWindowGame* game = lifecycle.GetMainWindow()->GetGame();
    ASSERT_TRUE(QDir().mkpath(Home("locked")));
    EmulatedReadOnlyFolder readOnly(Home("locked"));
    manager->SetFileSystem(&readOnly);
    const struct
    {
        const char* path;
        int code;
    } cases[] = {
        {"no/such/folder/game.kn", ENOENT},
        {"locked/game.kn", EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        errors.clear();
        game->AddUser(QStringLiteral("Ann %1").arg(c.code));
        ASSERT_TRUE(game->IsModified());
        manager->SetCurrentFilePath(Home("before.kn"));
        EXPECT_FALSE(lifecycle.SaveDocument(Home(QString::fromUtf8(c.path))));
        EXPECT_TRUE(game->IsModified()) << "nothing was saved, yet quitting would not ask";
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].first, QStringLiteral("Kinetra Error"));
        EXPECT_EQ(errors[0].second, QStringLiteral("The game could not be saved as \u201cgame.kn\u201d: %1. "
                                                   "The file was not changed.")
                                        .arg(QString::fromLocal8Bit(strerror(c.code))));
        EXPECT_TRUE(manager->CurrentFilePath().isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(Home("no")));
    EXPECT_TRUE(QDir(Home("locked")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    manager->SetFileSystem(nullptr);
    closer.reset();
    lifecycle.Stop();
}

// A game file another running copy holds is neither opened nor saved over,
// and the player is told why.
TEST_F(DocumentWrappersTest, AFileInUseByAnotherCopyIsToldAndLeftAlone)
{
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    Start(lifecycle);
    KNDocumentManager* manager = lifecycle.GetDocumentManager();
    ASSERT_TRUE(lifecycle.SaveDocument(Home("held.kn")));
    manager->NewDocument();
    const QByteArray saved = ReadFile(Home("held.kn"));
    QLockFile otherCopy(KNDocumentManager::LockPathFor(Home("held.kn")));
    ASSERT_TRUE(otherCopy.tryLock(0));

    errors.clear();
    EXPECT_FALSE(lifecycle.OpenDocument(Home("held.kn")));
    EXPECT_FALSE(lifecycle.SaveDocument(Home("held.kn")));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].second, QStringLiteral("\u201cheld.kn\u201d could not be opened: it is open in another "
                                               "copy of Kinetra. Nothing was changed."));
    EXPECT_EQ(errors[1].second, QStringLiteral("The game could not be saved as \u201cheld.kn\u201d: it is open in "
                                               "another copy of Kinetra. The file was not changed."));
    EXPECT_EQ(ReadFile(Home("held.kn")), saved);
    EXPECT_TRUE(manager->CurrentFilePath().isEmpty());
    closer.reset();
    lifecycle.Stop();
}

TEST_F(DocumentWrappersTest, ACancelledProgressGivesFalseWithoutABox)
{
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    Start(lifecycle);
    ASSERT_TRUE(lifecycle.SaveDocument(Home("game.kn")));
    KNDocumentManager* manager = lifecycle.GetDocumentManager();
    MainWindow* window = lifecycle.GetMainWindow();

    IWindowGame* game = window->GetGame();
    game->AddUser(QStringLiteral("Ann"));
    ASSERT_TRUE(game->IsModified());
    CancellingWorkspace cancelling(*window);
    SetProgressSink(&cancelling);
    EXPECT_FALSE(lifecycle.SaveDocument(Home("other.kn")));
    EXPECT_FALSE(QFileInfo::exists(Home("other.kn")));
    EXPECT_TRUE(game->IsModified()) << "a cancelled save lost the game's changed state";
    EXPECT_TRUE(manager->CurrentFilePath().isEmpty());

    g_debugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(RecordMessages);
    EXPECT_FALSE(lifecycle.OpenDocument(Home("game.kn")));
    qInstallMessageHandler(previous);
    SetProgressSink(window);
    EXPECT_TRUE(g_debugLines.contains(QStringLiteral("Open experiment cancelled!")));
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(manager->IsOpening());
    // The open held the hardware's rescans; the cancel released them.
    EXPECT_TRUE(cancelling.heldWhenCancelled);
    EXPECT_FALSE(IsRescanHeld());
    closer.reset();
    lifecycle.Stop();
}

TEST_F(DocumentWrappersTest, AnOpenThatFailsWhileUnpackingReleasesTheHardware)
{
    // main.xml is a game, so the file passes the check; a sample entry whose
    // bytes were damaged fails while the archive is unpacked, with the
    // hardware's rescans already held.
    ASSERT_TRUE(WriteDamagedGame(Home("damaged.kn")));

    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    Start(lifecycle);
    KNDocumentManager* manager = lifecycle.GetDocumentManager();
    EXPECT_FALSE(lifecycle.OpenDocument(Home("damaged.kn")));
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(manager->IsOpening());
    EXPECT_FALSE(IsRescanHeld());
    closer.reset();
    lifecycle.Stop();
}

// The title names the file of the game on screen: an open refused before
// the game was emptied leaves the game and its name; one that ends after
// the game was emptied leaves a new, untitled game.
TEST_F(DocumentWrappersTest, TheTitleFollowsTheGameThroughOpensThatFail)
{
    ASSERT_TRUE(WriteDamagedGame(Home("damaged.kn")));
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    Start(lifecycle);
    MainWindow* window = lifecycle.GetMainWindow();
    KNDocumentManager* manager = lifecycle.GetDocumentManager();
    window->GetGame()->AddUser(QStringLiteral("Ann"));
    ASSERT_TRUE(lifecycle.SaveDocument(Home("game.kn")));
    ASSERT_TRUE(window->DoOpenExperimentFile(Home("game.kn")));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("game.kn[*] - Kinetra"));

    EXPECT_FALSE(window->DoOpenExperimentFile(Home("damaged.kn")));
    EXPECT_TRUE(manager->WasGameKeptByFailedOpen());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("game.kn[*] - Kinetra"));
    EXPECT_EQ(window->GetGame()->CurrentUserName(), QStringLiteral("Ann"));

    // Counted through one whole open, then cancelled at its last step: the
    // game had been emptied by then.
    CancellingWorkspace counting(*window);
    counting.cancelAtStep = std::numeric_limits<int>::max();
    SetProgressSink(&counting);
    ASSERT_TRUE(window->DoOpenExperimentFile(Home("game.kn")));
    ASSERT_GT(counting.steps, 1);
    CancellingWorkspace cancelling(*window);
    cancelling.cancelAtStep = counting.steps;
    SetProgressSink(&cancelling);
    EXPECT_FALSE(window->DoOpenExperimentFile(Home("game.kn")));
    SetProgressSink(window);
    ASSERT_FALSE(manager->WasGameKeptByFailedOpen());
    EXPECT_EQ(window->GetGame()->CurrentUserName(), QStringLiteral("Unknown"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Untitled.kn[*] - Kinetra"));
    closer.reset();
    lifecycle.Stop();
}

// Entries stored read-only (as zip -r keeps read-only files) are unpacked as
// the program's own working copies: writable, so the game saves again.
TEST_F(DocumentWrappersTest, AGameWithReadOnlyEntriesOpensAndSavesAgain)
{
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    Start(lifecycle);
    IWindowGame* game = lifecycle.GetMainWindow()->GetGame();
    game->AddUser(QStringLiteral("Ann"));
    AddSnapshot();
    ASSERT_TRUE(lifecycle.SaveDocument(Home("game.kn")));
    // Every entry marked Unix 0444 in the central directory.
    QByteArray bytes = ReadFile(Home("game.kn"));
    int marked = 0;
    for (int at = bytes.indexOf(QByteArray("PK\x01\x02", 4)); at >= 0;
         at = bytes.indexOf(QByteArray("PK\x01\x02", 4), at + 4)) {
        PutU16(bytes, at + 4, quint16((3 << 8) | 20));
        PutU32(bytes, at + 38, 0100444u << 16);
        ++marked;
    }
    ASSERT_GE(marked, 2);
    ASSERT_TRUE(WriteBytes(Home("readonly.kn"), bytes));

    ASSERT_TRUE(lifecycle.OpenDocument(Home("readonly.kn")));
    EXPECT_EQ(game->CurrentUserName(), QStringLiteral("Ann"));
    QDirIterator staged(GetExperimentStagingPath(), QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (staged.hasNext()) {
        const QString path = staged.next();
        EXPECT_TRUE(QFile::permissions(path) & QFile::WriteOwner) << path.toStdString();
        ++files;
    }
    EXPECT_GE(files, 2);
    game->AddUser(QStringLiteral("Bea"));
    EXPECT_TRUE(lifecycle.SaveDocument(Home("readonly.kn")));
    EXPECT_TRUE(lifecycle.SaveDocument(Home("copy.kn")));
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].second.toStdString());
    closer.reset();
    lifecycle.Stop();
}

// A save that cannot write the game's own main.xml says why.
TEST_F(DocumentWrappersTest, AFailedSaveOfTheGameItselfSaysWhy)
{
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    Start(lifecycle);
    const QString staging = GetExperimentStagingPath();
    const QString away = staging + QStringLiteral(".away");
    ASSERT_TRUE(QDir().rename(staging, away));
    errors.clear();
    EXPECT_FALSE(lifecycle.SaveDocument(Home("game.kn")));
    ASSERT_TRUE(QDir().rename(away, staging));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].second, QStringLiteral("The game could not be saved as \u201cgame.kn\u201d: %1. "
                                               "The file was not changed.")
                                    .arg(QString::fromLocal8Bit(strerror(ENOENT))));
    EXPECT_FALSE(QFileInfo::exists(Home("game.kn")));
    closer.reset();
    lifecycle.Stop();
}

// A game opened through a symbolic link is the file the link points to: its
// lock keeps other copies out, and a save updates it, keeping its mode, while
// the link stays a link.
TEST_F(DocumentWrappersTest, AGameOpenedThroughALinkIsLockedAndSavedAsTheRealFile)
{
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    Start(lifecycle);
    KNDocumentManager* manager = lifecycle.GetDocumentManager();
    IWindowGame* game = lifecycle.GetMainWindow()->GetGame();
    ASSERT_TRUE(QDir().mkpath(Home("class")));
    ASSERT_TRUE(lifecycle.SaveDocument(Home("class/real.kn")));
    manager->NewDocument();
    ASSERT_TRUE(QFile::setPermissions(Home("class/real.kn"), QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_EQ(::symlink("class/real.kn", QFile::encodeName(Home("link.kn")).constData()), 0);
    const QString real = QFileInfo(Home("class/real.kn")).canonicalFilePath();

    ASSERT_TRUE(lifecycle.OpenDocument(Home("link.kn")));
    EXPECT_EQ(manager->LockedFilePath(), real);
    // Another copy that opens the real file meets the lock.
    QLockFile otherCopy(KNDocumentManager::LockPathFor(Home("class/real.kn")));
    EXPECT_FALSE(otherCopy.tryLock(0));
    EXPECT_EQ(KNDocumentManager::LockPathFor(Home("link.kn")), KNDocumentManager::LockPathFor(real));

    game->AddUser(QStringLiteral("Linked"));
    ASSERT_TRUE(lifecycle.SaveDocument(Home("link.kn")));
    EXPECT_TRUE(QFileInfo(Home("link.kn")).isSymLink());
    EXPECT_EQ(ZDocumentFileSystem::Instance().GetPermissions(real), 0600);
    manager->NewDocument();
    ASSERT_TRUE(lifecycle.OpenDocument(real));
    EXPECT_TRUE(game->UserNames().contains(QStringLiteral("Linked")));
    EXPECT_TRUE(errors.empty());
    closer.reset();
    lifecycle.Stop();
}

// Replacing a read-only file is asked first, in the game's own message box
// over the window (the one its other questions use); "No" keeps the file
// without an error, "Yes" replaces it.
TEST_F(DocumentWrappersTest, AReadOnlyFileIsReplacedOnlyAfterAsking)
{
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    Start(lifecycle);
    IWindowGame* game = lifecycle.GetMainWindow()->GetGame();
    ASSERT_TRUE(lifecycle.SaveDocument(Home("shared.kn")));
    ASSERT_TRUE(
        QFile::setPermissions(Home("shared.kn"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray before = ReadFile(Home("shared.kn"));
    game->AddUser(QStringLiteral("Ann"));

    struct Asked
    {
        QString message;
        QString yes;
        QString no;
        bool clicked = false;
    };
    std::vector<Asked> questions;
    const auto answerWith = [&](const char* button) {
        AnswerNext<KNMessageBox>([&questions, button](KNMessageBox& box) {
            Asked asked;
            asked.message = Text(DialogClicks::Item(box, QStringLiteral("messageText")));
            asked.yes = Text(DialogClicks::Item(box, QStringLiteral("okButton")));
            asked.no = Text(DialogClicks::Item(box, QStringLiteral("cancelButton")));
            asked.clicked = DialogClicks::Click(box, QString::fromLatin1(button));
            questions.push_back(asked);
            // A click that never landed must not leave the save waiting.
            if (!asked.clicked)
                box.done(-99);
        });
    };
    answerWith("cancelButton");
    EXPECT_FALSE(lifecycle.SaveDocument(Home("shared.kn")));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].clicked);
    EXPECT_EQ(questions[0].message,
              QStringLiteral("\u201cshared.kn\u201d is read-only. Replace it with this game all the "
                             "same? It stays read-only."));
    EXPECT_EQ(questions[0].yes, QStringLiteral("Yes"));
    EXPECT_EQ(questions[0].no, QStringLiteral("No"));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(ReadFile(Home("shared.kn")), before);
    EXPECT_TRUE(game->IsModified());

    answerWith("okButton");
    EXPECT_TRUE(lifecycle.SaveDocument(Home("shared.kn")));
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_TRUE(questions[1].clicked);
    EXPECT_NE(ReadFile(Home("shared.kn")), before);
    EXPECT_EQ(ZDocumentFileSystem::Instance().GetPermissions(Home("shared.kn")), 0444);
    EXPECT_TRUE(errors.empty());
    closer.reset();
    lifecycle.Stop();
}

// A document that would unpack past what any game holds, or whose needed
// part cannot be read, is refused in plain words; parts it does not need are
// never unpacked.
TEST_F(DocumentWrappersTest, DocumentsThatCannotBeUnpackedSayWhyAndUnneededPartsAreSkipped)
{
    WriteZip(Home("base.kn"), {{"main.xml", kNamingMainXml}, {"data/Z_1.tmp", QByteArray(4096, 'k')}});
    const QByteArray base = ReadFile(Home("base.kn"));
    const int local = LocalHeaderOf(base, "data/Z_1.tmp");
    const int central = CentralHeaderOf(base, "data/Z_1.tmp");
    ASSERT_GT(local, 0);
    ASSERT_GT(central, 0);
    QByteArray lzma = base;
    PutU16(lzma, local + 8, 14);
    PutU16(lzma, central + 10, 14);
    QByteArray huge = base;
    PutU32(huge, local + 22, 0x7fffffff);
    PutU32(huge, central + 24, 0x7fffffff);
    ASSERT_TRUE(WriteBytes(Home("lzma.kn"), lzma));
    ASSERT_TRUE(WriteBytes(Home("huge.kn"), huge));
    // The same part in an unreadable method and of a huge declared size,
    // named by no main.xml, is skipped: the game opens.
    WriteZip(Home("skips.kn"),
             {{"main.xml", "<KinetraExperiment/>"}, {"data/Z_1.tmp", QByteArray(4096, 'k')}});
    QByteArray skips = ReadFile(Home("skips.kn"));
    const int skipsLocal = LocalHeaderOf(skips, "data/Z_1.tmp");
    const int skipsCentral = CentralHeaderOf(skips, "data/Z_1.tmp");
    PutU16(skips, skipsLocal + 8, 14);
    PutU16(skips, skipsCentral + 10, 14);
    PutU32(skips, skipsCentral + 24, 0x7fffffff);
    ASSERT_TRUE(WriteBytes(Home("skips.kn"), skips));

    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    Start(lifecycle);
    const struct
    {
        const char* name;
        QString text;
    } cases[] = {
        {"lzma.kn",
         QStringLiteral("\u201clzma.kn\u201d could not be opened: its part \u201cdata/Z_1.tmp\u201d is "
                        "stored in a way Kinetra cannot read. Nothing was changed.")},
        {"huge.kn",
         QStringLiteral("\u201chuge.kn\u201d could not be opened: it would unpack to more than 1024 MB, "
                        "far more than a game holds. Nothing was changed.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        EXPECT_FALSE(lifecycle.OpenDocument(Home(QString::fromUtf8(c.name))));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].second, c.text);
        EXPECT_FALSE(QFileInfo::exists(GetExperimentStagingPath() + QStringLiteral(".opening")));
    }
    errors.clear();
    EXPECT_TRUE(lifecycle.OpenDocument(Home("skips.kn")));
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].second.toStdString());
    EXPECT_FALSE(QFileInfo::exists(GetExperimentStagingPath() + QStringLiteral("/data/Z_1.tmp")));
    closer.reset();
    lifecycle.Stop();
}

TEST_F(DocumentWrappersTest, ACorruptStartDocumentShowsTheErrorAndTheGameGoesOnNew)
{
    WriteZip(Home("Run1.kn"), {{"main.xml", "<KinetraExperiment><Header"}});
    KinetraLifecycle lifecycle(
        KinetraCommandLine::Parse({QStringLiteral("Kinetra"), QStringLiteral("-open:") + Home("Run1.kn")}),
        seams);
    Start(lifecycle);
    MainWindow* window = lifecycle.GetMainWindow();
    EXPECT_EQ(window->GetStartDocument(), Home("Run1.kn"));
    // The start check opens it about two seconds after the window shows.
    for (int waited = 0; waited < 5000 && errors.empty(); waited += 50)
        QTest::qWait(50);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, QStringLiteral("Kinetra Error"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->GetStartDocument().isEmpty());
    EXPECT_TRUE(lifecycle.GetDocumentManager()->CurrentFilePath().isEmpty());
    EXPECT_EQ(window->GetGame()->CurrentUserName(), QStringLiteral("Unknown"));
    // The new game is playable: a player joins it.
    window->GetGame()->AddUser(QStringLiteral("Bo"));
    EXPECT_TRUE(lifecycle.SaveDocument(Home("after.kn")));
    closer.reset();
    lifecycle.Stop();
}

} // namespace
