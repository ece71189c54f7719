// The document manager: new, open and save in file mode, the folder store,
// the crash guard and the order in which the live experiment is emptied.
#include "DocumentTestSupport.h"

#include "../Zip/ZipTestSupport.h"

#include "Documents/FileException.h"
#include "Documents/ZAppDocumentModel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTimerEvent>
#include <QUrl>
#include <QWidget>

using namespace DocumentTests;

namespace {

// File-level because a Qt message handler is a plain function pointer and cannot carry an object
// to collect into. The test of failed opens clears it before each case, so a message from an
// earlier case cannot satisfy a later one.
QStringList g_messages;

// While installed, it takes the place of the previous handler, so what is logged meanwhile is
// gathered here and not printed. The type and the context are ignored; only the text is compared.
void CollectMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_messages << message;
}

// What the workspace has to record, in exactly this order, whenever the live experiment is
// emptied. NewDocument must give this run followed by "new document"; OpenDocument must give it as
// one unbroken run after "loading".
const QStringList kResetOrder{QStringLiteral("prepare reset"),      QStringLiteral("namespaces"),
                              QStringLiteral("experiment control"), QStringLiteral("repository"),
                              QStringLiteral("calculator"),         QStringLiteral("hardware"),
                              QStringLiteral("reset done")};

// Fixture around one manager that each test creates itself, since settings and folders that the
// start depends on have to be in place first. Most go through Start; the thumbnail test builds the
// manager by hand because it has to pass a view.
class AppDocumentManagerTest : public DocumentFixture
{
protected:
    // The manager goes first because its destruction still works on the disk: in file mode it
    // removes the run folder. Left to the member's own destructor, that would happen only after
    // the base TearDown had run.
    void TearDown() override
    {
        manager.reset();
        DocumentFixture::TearDown();
    }
    // False gives file mode, with a single staging folder for the process; true gives the folder
    // store, with a folder per document under Root(). The recorded calls are dropped at the end,
    // so a test sees only what its own actions cause.
    void Start(bool folderStore)
    {
        manager = std::make_unique<TestManager>(folderStore);
        manager->OpenStartDocument();
        workspace.calls.clear();
    }
    // The name carries the process id, so process 1234 would stage in Root()/Kinetra_1234.
    QString RunFolder() const
    {
        return Root() + QStringLiteral("/Kinetra_") + QString::number(QCoreApplication::applicationPid());
    }
    // Despite its name it lists files too, which is why main.xml appears in some expectations.
    // Sorting by name makes the lists comparable, and hidden entries are left out.
    QStringList Subfolders(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }
    // The crash guard lives in the settings, so it outlasts the process. A value still true at the
    // next start means that an open began and never ended.
    bool Guard() const { return Setting(QStringLiteral("isOpeningDocument")).toBool(); }
    QStringList Names() const
    {
        QStringList names;
        for (int row = 0; row < manager->GetModel()->DocumentCount(); ++row)
            names << manager->GetModel()->DocumentAt(row)->GetName();
        return names;
    }

    // A saved document holding a data file with the given text.
    QString SaveDocumentFile(const QString& fileName, const QByteArray& text)
    {
        // The same text goes into the data file and the title, so after reopening a test can tell
        // that both the packed file and the XML came back.
        EXPECT_TRUE(WriteAll(GetStagingFilePath(QStringLiteral("data/a.tmp")), text));
        manager->Current()->fileNames = QStringList{QStringLiteral("data/a.tmp")};
        manager->Current()->title = QString::fromUtf8(text);
        EXPECT_TRUE(manager->SaveDocument(Home(fileName)));
        // The list serves this one save; clearing it keeps the current document from still naming
        // a.tmp in later steps.
        manager->Current()->fileNames.clear();
        return Home(fileName);
    }

    std::unique_ptr<TestManager> manager;
};

TEST_F(AppDocumentManagerTest, FileModeKeepsOneStagingFolderAndEmptiesItForANewDocument)
{
    Start(false);
    EXPECT_EQ(GetExperimentStagingPath(), RunFolder());
    EXPECT_EQ(Subfolders(RunFolder()), (QStringList{"data", "images", "videos"}));
    // In file mode the document has no name of its own and goes by the name of the run folder.
    EXPECT_EQ(manager->CurrentDocumentName(), QFileInfo(RunFolder()).fileName());
    // Leftover data that NewDocument has to remove while keeping the folder path itself.
    ASSERT_TRUE(WriteAll(RunFolder() + QStringLiteral("/data/old.tmp"), "old"));

    manager->NewDocument();
    EXPECT_EQ(GetExperimentStagingPath(), RunFolder());
    EXPECT_EQ(Subfolders(RunFolder()), (QStringList{"data", "images", "videos"}));
    EXPECT_TRUE(QDir(RunFolder() + QStringLiteral("/data")).isEmpty());
    // Equality, not containment: Start cleared the list, so any extra or repeated call during
    // NewDocument fails here.
    EXPECT_EQ(workspace.calls, kResetOrder + QStringList{QStringLiteral("new document")});
    // The new document takes the place of the old one in the list; file mode stays at one row.
    EXPECT_EQ(manager->GetModel()->rowCount(), 1);

    // Destroyed here rather than in TearDown so that the removal of the run folder can be checked.
    // The later reset in TearDown then finds an empty pointer and does nothing.
    manager.reset();
    EXPECT_FALSE(QFileInfo::exists(RunFolder()));
}

TEST_F(AppDocumentManagerTest, SavedDocumentsOpenAgainWhateverTheCaseOfTheirExtension)
{
    Start(false);
    // The upper-case extension must be accepted both when saving and when opening again.
    const QString file = SaveDocumentFile(QStringLiteral("X.KN"), "first");
    EXPECT_EQ(workspace.calls.first(), QStringLiteral("show"));
    EXPECT_EQ(workspace.calls.last(), QStringLiteral("close"));
    // Empties the staging folder, so the a.tmp read below can only have come out of the saved
    // file.
    manager->NewDocument();
    workspace.calls.clear();

    EXPECT_TRUE(manager->OpenDocument(file));
    EXPECT_EQ(ReadAll(RunFolder() + QStringLiteral("/data/a.tmp")), QByteArray("first"));
    EXPECT_EQ(manager->Current()->title, QStringLiteral("first"));
    // main.xml is there because it was unpacked with the rest; a new document in file mode has
    // only the three folders.
    EXPECT_EQ(Subfolders(RunFolder()), (QStringList{"data", "images", "main.xml", "videos"}));
    // The archive is unpacked into a sibling folder with this suffix, which must be gone once the
    // open has succeeded.
    EXPECT_FALSE(QFileInfo::exists(RunFolder() + QStringLiteral(".opening")));
    EXPECT_FALSE(manager->IsOpening());
    EXPECT_FALSE(Guard());
    // The file is checked and unpacked before the experiment is emptied.
    const int loading = workspace.calls.indexOf(QStringLiteral("loading"));
    const int reset = workspace.calls.indexOf(QStringLiteral("prepare reset"));
    EXPECT_EQ(workspace.calls.first(), QStringLiteral("loading"));
    EXPECT_LT(loading, reset);
    // Comparing a slice as long as kResetOrder proves that no other call slips in between the
    // reset steps.
    EXPECT_EQ(workspace.calls.mid(reset, kResetOrder.size()), kResetOrder);
    EXPECT_EQ(workspace.calls.last(), QStringLiteral("loaded"));
}

// A file refused while it is unpacked beside the staging folder leaves the
// current document as it was, unsaved data and all; one that fails after the
// document was emptied ends with a new, empty document.
TEST_F(AppDocumentManagerTest, AFailedOrCancelledOpenKeepsTheDocumentUntilItWasEmptied)
{
    Start(false);
    const QString good = SaveDocumentFile(QStringLiteral("good.kn"), "kept");
    // The content is a valid document, so only the extension can be the cause of the refusal.
    QFile::copy(good, Home(QStringLiteral("a.kn.bak")));
    // A sound archive without main.xml, which can be refused before the current document is
    // touched.
    ASSERT_TRUE(ZipTest::RunPython(QStringLiteral("import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], "
                                                  "'w') as z: z.writestr('data/a.tmp', 'x')"),
                                   {Home(QStringLiteral("nomain.kn"))}));
    // Here main.xml exists but is cut off, so the fault shows only when the XML is parsed, after
    // the old document has been emptied.
    ASSERT_TRUE(ZipTest::RunPython(QStringLiteral("import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], "
                                                  "'w') as z: z.writestr('main.xml', '<Kinetra')"),
                                   {Home(QStringLiteral("unparsed.kn"))}));

    // A cancelAtStep of -1 means that no progress step cancels, while cancelRead cancels during
    // reading. An empty message is not checked. In the two cancelled cases the reason is not
    // compared either, because they end in ProgressCancelException. The emptied flag chooses which
    // of the two sets of expectations at the end of the loop applies.
    struct Case
    {
        const char* label;
        QString path;
        int cancelAtStep;
        bool cancelRead;
        QString message;
        FileException::Reason reason;
        bool emptied;
    } cases[] = {
        {"wrong extension", Home(QStringLiteral("a.kn.bak")), -1, false,
         QStringLiteral("Open experiment file exception! System Error code = 222"),
         FileException::WrongExtension, false},
        {"no main.xml", Home(QStringLiteral("nomain.kn")), -1, false, QString(), FileException::MissingMainFile,
         false},
        {"missing file", Home(QStringLiteral("absent.kn")), -1, false, QString(), FileException::ArchiveFailed,
         false},
        {"cancelled while extracting", good, 3, false, QStringLiteral("Open experiment cancelled!"),
         FileException::ArchiveFailed, false},
        {"main.xml that does not parse", Home(QStringLiteral("unparsed.kn")), -1, false, QString(),
         FileException::DocumentFailed, true},
        {"cancelled while reading", good, -1, true, QStringLiteral("Open experiment cancelled!"),
         FileException::ArchiveFailed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Set up afresh for each case: the title and live.tmp stand for unsaved work, which must
        // survive if emptied is false and vanish if it is true.
        manager->Current()->title = QStringLiteral("unsaved");
        ASSERT_TRUE(WriteAll(RunFolder() + QStringLiteral("/data/live.tmp"), "live"));
        const QStringList entriesBefore = Subfolders(RunFolder());
        // Steps are counted from zero for each open, so a cancelAtStep of 3 refers to this open
        // and not to progress made in earlier cases.
        workspace.steps = 0;
        workspace.cancelAtStep = c.cancelAtStep;
        workspace.calls.clear();
        manager->Current()->cancelRead = c.cancelRead;
        g_messages.clear();
        // Swapped in only around the open and put back after the catch blocks, so that both kinds
        // of exception pass through the restoring line.
        const QtMessageHandler previous = qInstallMessageHandler(CollectMessage);
        bool cancelled = false;
        try {
            manager->OpenDocument(c.path);
            ADD_FAILURE() << "opened";
        } catch (const FileException& e) {
            EXPECT_EQ(e.GetReason(), c.reason);
            if (c.reason == FileException::WrongExtension) {
                EXPECT_EQ(e.GetCode(), 222);
            }
        } catch (const ProgressCancelException&) {
            cancelled = true;
        }
        qInstallMessageHandler(previous);
        // Asked for again, since an emptied case ends with a new document and the pointer used
        // before the open may no longer be the current one.
        if (TestDocument* current = manager->Current())
            current->cancelRead = false;
        // Either way of cancelling must surface as ProgressCancelException, and a plain failure
        // must not: 3 with false and -1 with true expect a cancel, -1 with false expects none.
        EXPECT_EQ(cancelled, c.cancelAtStep >= 0 || c.cancelRead);
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(g_messages.contains(c.message)) << g_messages.join(QLatin1Char('\n')).toStdString();
        }
        // Whatever the outcome, the open has to wind down completely: guard cleared, loading flags
        // off, progress closed and the unpacking folder gone. A guard left set would make the next
        // start skip the current document.
        EXPECT_FALSE(Guard());
        EXPECT_FALSE(manager->IsOpening());
        EXPECT_FALSE(experiment.loading);
        EXPECT_TRUE(workspace.calls.contains(QStringLiteral("close")));
        // Tells a caller who caught the exception whether the old document still exists.
        EXPECT_EQ(manager->DidLastOpenEmptyDocument(), c.emptied);
        EXPECT_FALSE(QFileInfo::exists(RunFolder() + QStringLiteral(".opening")));
        if (c.emptied) {
            EXPECT_EQ(workspace.calls.last(), QStringLiteral("new document"));
            EXPECT_EQ(Subfolders(RunFolder()), (QStringList{"data", "images", "videos"}));
            EXPECT_TRUE(QDir(RunFolder() + QStringLiteral("/data")).isEmpty());
        } else {
            EXPECT_FALSE(workspace.calls.contains(QStringLiteral("new document")));
            EXPECT_EQ(Subfolders(RunFolder()), entriesBefore);
            EXPECT_EQ(ReadAll(RunFolder() + QStringLiteral("/data/live.tmp")), QByteArray("live"));
            EXPECT_EQ(manager->Current()->title, QStringLiteral("unsaved"));
        }
    }
    workspace.cancelAtStep = -1;
}

// A document that cannot be written must make SaveDocument throw, leave no file at the target and
// still close the progress display.
TEST_F(AppDocumentManagerTest, AFailingDocumentClassIsReportedNotIgnored)
{
    Start(false);
    manager->Current()->failWrite = true;
    const QString target = Home(QStringLiteral("x.kn"));
    EXPECT_THROW(manager->SaveDocument(target), FileException);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(workspace.calls.last(), QStringLiteral("close"));
}

TEST_F(AppDocumentManagerTest, FolderStoreNamesNewDocumentsWithTheFirstFreeNumber)
{
    // With 1 and 3 taken, the gap at 2 has to be filled; counting on from the highest number would
    // give 4.
    QDir(Root()).mkdir(QStringLiteral("Untitled 1"));
    QDir(Root()).mkdir(QStringLiteral("Untitled 3"));
    // With no current document on record, the start has to create one.
    SetSetting(QStringLiteral("CurrentDocument"), QString());
    Start(true);
    EXPECT_EQ(manager->CurrentDocumentName(), QStringLiteral("Untitled 2"));
    EXPECT_EQ(GetExperimentStagingPath(), Root() + QStringLiteral("/Untitled 2"));
    // The folder store writes main.xml as soon as the document is created, whereas a new document
    // in file mode has none.
    EXPECT_TRUE(QFileInfo(Root() + QStringLiteral("/Untitled 2/main.xml")).isFile());
    EXPECT_EQ(manager->GetModel()->rowCount(), 4);

    // Opening a file whose name is taken twice over.
    QDir(Root()).mkdir(QStringLiteral("Run"));
    // The suffix is added until the name is free: "Run" is taken, "Run - Copy" is taken, so the
    // result is "Run - Copy - Copy".
    QDir(Root()).mkdir(QStringLiteral("Run - Copy"));
    ASSERT_TRUE(ZipTest::RunPython(
        QStringLiteral("import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z: "
                       "z.writestr('main.xml', '<Kinetra><Header Title=\"from file\"/></Kinetra>')"),
        {Home(QStringLiteral("Run.kn"))}));
    // The document is named after the file, while the title inside the XML is kept apart as the
    // document's title.
    EXPECT_TRUE(manager->OpenDocument(QUrl::fromLocalFile(Home(QStringLiteral("Run.kn")))));
    EXPECT_EQ(manager->CurrentDocumentName(), QStringLiteral("Run - Copy - Copy"));
    EXPECT_EQ(manager->Current()->title, QStringLiteral("from file"));
    // A URL that is not a local file is turned down by the return value, not by an exception.
    EXPECT_FALSE(manager->OpenDocument(QUrl(QStringLiteral("http://example.invalid/Run.kn"))));
}

TEST_F(AppDocumentManagerTest, FolderStoreReopensTheCurrentDocumentUnlessTheLastOpenNeverEnded)
{
    // The first pass is a normal start; the second starts with the guard set, as a process that
    // ended in the middle of an open would leave it.
    for (const bool guardLeftSet : {false, true}) {
        SCOPED_TRACE(guardLeftSet);
        // Clears what the previous pass created, so that "Untitled 1" is free and "Mine" is the
        // one document on disk.
        QDir(Root()).removeRecursively();
        ASSERT_TRUE(WriteAll(Root() + QStringLiteral("/Mine/main.xml"),
                             "<Kinetra><Header Title=\"mine\"/></Kinetra>"));
        SetSetting(QStringLiteral("CurrentDocument"), QStringLiteral("Mine"));
        SetSetting(QStringLiteral("isOpeningDocument"), guardLeftSet);
        Start(true);
        EXPECT_EQ(manager->CurrentDocumentName(),
                  guardLeftSet ? QStringLiteral("Untitled 1") : QStringLiteral("Mine"));
        // Zero reads prove that the suspect document was not even tried, so it cannot bring down
        // every start in turn.
        EXPECT_EQ(manager->Current()->reads, guardLeftSet ? 0 : 1);
        // Cleared in both passes; otherwise one interrupted open would keep the current document
        // from being reopened at later starts too.
        EXPECT_FALSE(Guard());
        // Start builds the new manager before the assignment destroys the old one, so without this
        // reset two managers would share the root and the settings for a moment.
        manager.reset();
    }
}

TEST_F(AppDocumentManagerTest, FolderStoreAutosavesAndDoesNotReopenTheOpenDocument)
{
    Start(true);
    TestDocument* current = manager->Current();
    ASSERT_NE(current, nullptr);
    // 300000 ms is five minutes.
    EXPECT_EQ(ZAppDocumentManager::kAutosaveIntervalMs, 300000);
    ASSERT_NE(manager->GetAutosaveTimerId(), 0);
    const int writes = current->writes;
    // A hand-made event with the real timer's id triggers the autosave at once, without waiting
    // for the interval.
    QTimerEvent tick(manager->GetAutosaveTimerId());
    manager->timerEvent(&tick);
    EXPECT_EQ(current->writes, writes + 1);

    // Opening the document that is already open succeeds without doing anything: it is neither
    // saved nor read, so unsaved changes in memory are not overwritten from disk.
    EXPECT_TRUE(manager->OpenDocument(manager->CurrentDocumentName()));
    EXPECT_EQ(current->writes, writes + 1);
    EXPECT_EQ(current->reads, 0);
    EXPECT_FALSE(Guard());
}

TEST_F(AppDocumentManagerTest, NewAndSavedDocumentsGetAThumbnailOfTheView)
{
    QWidget view;
    view.resize(80, 60);
    // Makes the widget paint its Window colour, so the rendered view is plain red.
    view.setAutoFillBackground(true);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Window, Qt::red);
    view.setPalette(palette);
    // A static setting, so it must be in place before the start document is created, and it is put
    // back to zero afterwards so that other tests are not affected.
    ZAppDocumentManager::s_thumbnailSize = QSize(20, 15);
    manager = std::make_unique<TestManager>(true, &view);
    manager->OpenStartDocument();
    ZAppDocumentManager::s_thumbnailSize = QSize(0, 0);
    const QImage thumbnail(GetStagingFilePath(QStringLiteral("thumbnail.png")));
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(thumbnail.size(), QSize(20, 15));
    // 80 by 60 and 20 by 15 have the same proportions, so the red view fills the thumbnail, and
    // the pixel near its centre is well away from scaling effects at the edges.
    EXPECT_EQ(QColor(thumbnail.pixel(10, 7)), QColor(Qt::red));
}

TEST_F(AppDocumentManagerTest, ImportTakesDocumentFilesFromTheDocumentsFolderOnly)
{
    Start(true);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Stops the test before it writes anything if the documents folder is not inside the test's
    // own home.
    ASSERT_TRUE(documents.startsWith(Home()));
    QDir().mkpath(documents);
    ASSERT_TRUE(ZipTest::RunPython(
        QStringLiteral("import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                       " z.writestr('main.xml', '<Kinetra><DataSet FileName=\"data/a.tmp\"/></Kinetra>')\n"
                       " z.writestr('data/a.tmp', 'imported')"),
        {documents + QStringLiteral("/Trip.kn")}));
    ASSERT_TRUE(WriteAll(Home(QStringLiteral("Outside.kn")), "not here"));
    EXPECT_EQ(manager->GetImportDocumentNames(), QStringList{QStringLiteral("Trip.kn")});
    const QString staging = GetExperimentStagingPath();

    // Neither a path leading out of the folder nor a missing file throws; both simply add nothing.
    manager->ImportDomument(QStringLiteral("../Outside.kn"));
    manager->ImportDomument(QStringLiteral("Missing.kn"));
    EXPECT_EQ(manager->GetModel()->FindDocument(QStringLiteral("Outside")), nullptr);
    manager->ImportDomument(QStringLiteral("Trip.kn"));
    EXPECT_NE(manager->GetModel()->FindDocument(QStringLiteral("Trip")), nullptr);
    EXPECT_EQ(ReadAll(Root() + QStringLiteral("/Trip/data/a.tmp")), QByteArray("imported"));
    // An import adds a document to the list without opening it, so the staging folder stays that
    // of the current document.
    EXPECT_EQ(GetExperimentStagingPath(), staging);
}

TEST_F(AppDocumentManagerTest, ImportedFilesWithOddNamesLandInTheirOwnFolderUnderTheRoot)
{
    Start(true);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(documents);
    // Names a file may carry on this system, some of whose base names are
    // not usable as a folder ("..", empty) or hold characters other systems refuse.
    const QStringList files{QStringLiteral("a?*:<>|\"b.kn"), QStringLiteral("...kn"), QStringLiteral("..kn"),
                            QStringLiteral(".kn")};
    for (const QString& file : files)
        ASSERT_TRUE(ZipTest::RunPython(
            QStringLiteral("import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                           " z.writestr('main.xml', '<Kinetra/>')"),
            {documents + QLatin1Char('/') + file}));
    // Made canonical because it is compared with a canonical path below; a symbolic link in the
    // temporary path would otherwise make equal folders look different.
    const QString root = QDir(Root()).canonicalPath();
    // A snapshot of the root's surroundings, compared at the end to show that no import wrote
    // beside the root.
    const QStringList besideRoot = QDir(root + QStringLiteral("/..")).entryList(QDir::AllEntries);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QStringList before = Names();
        manager->ImportDomument(file);
        // Taking each earlier name out once leaves just the names the import added, wherever they
        // stand in the list.
        QStringList added = Names();
        for (const QString& old : before)
            added.removeOne(old);
        ASSERT_EQ(added.size(), 1);
        const QString name = added.first();
        const QFileInfo folder(ZAppDocument::GetDocumentFolderPath(name));
        ASSERT_TRUE(folder.isDir()) << name.toStdString();
        // The folder must be a direct child of the root. A folder named ".." would pass the isDir
        // check above but resolve to the root's parent and fail here.
        EXPECT_EQ(QFileInfo(folder.canonicalFilePath()).path(), root) << name.toStdString();
    }
    // Names that are not one file of the documents folder are refused.
    for (const QString& name : {QStringLiteral(".."), QStringLiteral("../Outside.kn"),
                                QStringLiteral("x\\..\\..\\Outside.kn"), QStringLiteral("/etc/passwd")}) {
        const int before = manager->GetModel()->DocumentCount();
        manager->ImportDomument(name);
        EXPECT_EQ(manager->GetModel()->DocumentCount(), before) << name.toStdString();
    }
    EXPECT_EQ(QDir(root + QStringLiteral("/..")).entryList(QDir::AllEntries), besideRoot);
}

// The choice depends on the selection: none means the current document, one means that document,
// and several mean no document, given as nullptr.
TEST_F(AppDocumentManagerTest, AnExportGetsTheXmlOfTheOneDocumentInQuestion)
{
    Start(true);
    const QString current = manager->CurrentDocumentName();
    ASSERT_TRUE(
        WriteAll(Root() + QStringLiteral("/Other/main.xml"), "<Kinetra><Header Title=\"other\"/></Kinetra>"));
    // Added by hand because the folder was written after the start; it is expected at the end of
    // the list, hence rowCount() - 1 below.
    manager->GetModel()->AddDocument(manager->CreateDocumentObject(QStringLiteral("Other")));
    ZAppDocumentModel* model = manager->GetModel();
    const int other = model->rowCount() - 1;

    QDomDocument none;
    EXPECT_EQ(manager->PrepareDocumentForStaging(none), model->CurrentDocument());
    EXPECT_EQ(none.documentElement().tagName(), QStringLiteral("Kinetra"));

    model->setData(model->index(other), true, ZAppDocumentModel::SelectedRole);
    QDomDocument one;
    EXPECT_EQ(manager->PrepareDocumentForStaging(one), model->FindDocument(QStringLiteral("Other")));
    // The title comes from Other's own main.xml, although another document is the current one.
    EXPECT_EQ(one.documentElement().firstChildElement().attribute(QStringLiteral("Title")),
              QStringLiteral("other"));

    // From row 1 on, both the current document and Other become selected, so there is no longer
    // one document to export.
    for (int row = 1; row < model->rowCount(); ++row)
        model->setData(model->index(row), true, ZAppDocumentModel::SelectedRole);
    QDomDocument two;
    EXPECT_EQ(manager->PrepareDocumentForStaging(two), nullptr);
    // Fetching another document's XML must not switch the current document along the way.
    EXPECT_EQ(manager->CurrentDocumentName(), current);
}

} // namespace
