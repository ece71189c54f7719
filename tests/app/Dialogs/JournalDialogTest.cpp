/*
 * Exercises the snapshot journal on two levels: first the data object whose commands the QML
 * calls, then the dialog itself, driven by clicks and keys. Pictures go into the process-wide
 * snapshot manager, a data object or dialog gets seams that stand in for the file dialog, print
 * dialog and warning box, and the outcome is read back from files, clipboard, settings and the
 * recorded calls. Because the manager and the settings outlive a test, the fixture resets them
 * around it. Canned answers and changed seams have to be in place before the object that uses them
 * is made or the command that asks for them is called.
 */
#include "DialogTestSupport.h"

#include "Dialogs/KNDialogCommands.h"
#include "Dialogs/KNSnapshotDialog.h"
#include "Dialogs/KNSnapshotDialogData.h"
#include "FakeWirelessLink.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZSettings.h"
#include "Snapshots/ZSnapshot.h"
#include "Snapshots/ZSnapshotManager.h"
#include "fakes/ScopedStagingFolder.h"
#include "support/TestTimeScale.h"

#include <QClipboard>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <climits>

namespace {

// A fixed UTC moment given to the snapshots added here, so that no result depends on the clock or
// the time zone.
const QDateTime kTaken(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);

// A 1024 x 768 picture of one colour with a blue top-left quarter, so that
// where it lands and how it is scaled both show.
QImage Picture(QRgb colour)
{
    QImage picture(1024, 768, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    // The blue block is 512 x 384, half of each side. It breaks the symmetry, so a mirrored,
    // cropped or shifted picture differs from the right one.
    for (int y = 0; y < 384; ++y)
        for (int x = 0; x < 512; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    return picture;
}

// Add picks the entry at the current snapshot count modulo 4: the first four snapshots differ from
// each other and a fifth would be red again. None of them comes near the blue of the marked
// quarter.
const QRgb kColours[] = {qRgb(255, 0, 0), qRgb(0, 160, 0), qRgb(255, 200, 0), qRgb(120, 0, 120)};

// Fixture for the data object. It isolates staging, target folder, settings and manager, and fills
// the seams with lambdas that record calls and hand out prepared answers. The lambdas hold this,
// so they may be called only while the fixture lives.
class JournalTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // A fatal failure in SetUp makes googletest skip the test body, so no test goes on without
        // its folders.
        ASSERT_TRUE(m_staging.IsValid());
        ASSERT_TRUE(m_target.isValid());
        // Shards run side by side: each process keeps its own settings file.
        SetSettingsApplicationName(
            QStringLiteral("KinetraJournalTest%1").arg(QCoreApplication::applicationPid()));
        // This has to follow the change of application name, so that the key goes from this
        // process's own file. A folder left in it would change what the first save dialog is
        // offered.
        ZSettings().remove(QLatin1String(KNSnapshotDialogData::kImageFolderKey));
        // The manager is a singleton, so snapshots of an earlier test would shift the indices, the
        // colours and the file numbers the tests count on.
        ZSnapshotManager::Instance().Clear();

        // Answers are used up in order, one for each dialog. Once the list is empty the seam
        // returns a null string, which stands for a cancelled dialog.
        m_seams.getSaveFileName = [this](const QString& caption, const QString& folder,
                                         const QString& filter) {
            m_asked.append({caption, folder, filter});
            return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        };
        // The printer is pointed at the PDF before the answer is given, and also when the answer
        // is a refusal. A print that went ahead after a cancelled dialog would therefore leave a
        // file to be found.
        m_seams.execPrintDialog = [this](QPrinter& printer) {
            ++m_printDialogs;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(PdfPath());
            return m_printAccepted;
        };
        // Title and message are joined as "title|message", so one string comparison covers both.
        m_seams.showWarning = [this](const QString& title, const QString& message) {
            m_warnings.append(title + QLatin1Char('|') + message);
        };
    }
    void TearDown() override
    {
        ZSnapshotManager::Instance().Clear();
        // The file name carries the process id, so without this each run would leave another
        // settings file behind.
        QFile::remove(ZSettings().fileName());
    }

    // Adds snapshots titled by the letters, each of its own colour.
    void Add(const QString& titles)
    {
        // The count is read again for each letter. On an empty manager "AB" gives A red at index 0
        // and B green at index 1; a later call goes on from the colour after that.
        for (const QChar title : titles)
            ZSnapshotManager::Instance().AddSnapshot(
                Picture(kColours[ZSnapshotManager::Instance().GetSnapshotCount() % 4]), QString(title),
                kTaken);
    }
    // Joins the titles in index order. With one-letter titles the string shows both what is left
    // and in which order: "ABC" without index 0 reads "BC".
    static QString Titles()
    {
        QString titles;
        for (int i = 0; i < ZSnapshotManager::Instance().GetSnapshotCount(); ++i)
            titles += ZSnapshotManager::Instance().GetSnapshot(i)->GetTitle();
        return titles;
    }
    // The reference the saved, shared and copied pictures are compared with. It asks with an
    // invalid QSize, naming no size to scale to.
    static QImage ManagerPicture(int index)
    {
        QImage picture;
        ZSnapshotManager::Instance().SnapshotPixmap(index, QSize(), picture);
        return picture;
    }
    std::unique_ptr<KNSnapshotDialogData> MakeData()
    {
        // The seams are passed through a static pointer that is set just for the construction.
        // Resetting it keeps instances made later by other code from picking up the seams of this
        // fixture.
        KNSnapshotDialogData::SetSeamsForNewInstances(&m_seams);
        auto data = std::make_unique<KNSnapshotDialogData>();
        KNSnapshotDialogData::SetSeamsForNewInstances(nullptr);
        return data;
    }
    QString TargetPath(const QString& name) const { return m_target.path() + QLatin1Char('/') + name; }
    QString PdfPath() const { return TargetPath(QStringLiteral("printed.pdf")); }

    // The arguments of one call to the save dialog, in the order they were passed.
    struct Asked
    {
        QString caption;
        QString folder;
        QString filter;
    };

    ScopedStagingFolder m_staging;
    QTemporaryDir m_target;
    // Tests that need other behaviour change entries here before they call MakeData or construct
    // the dialog.
    KNJournalSeams m_seams;
    // File names the save dialog will return, first one first; empty means cancel.
    QStringList m_answers;
    QVector<Asked> m_asked;
    bool m_printAccepted = true;
    int m_printDialogs = 0;
    QStringList m_warnings;
};

// ---- the data object, as the QML calls it --------------------------------

TEST_F(JournalTest, TheQmlFindsTheNineCommandsInTheirOrder)
{
    const QMetaObject& meta = KNSnapshotDialogData::staticMetaObject;
    const char* const expected[] = {"GetImagePath",     "GetFileDialogTitle",      "GetSnapshot",
                                    "GetSnapshotCount", "DeleteSnapshot",          "SaveSnapshot",
                                    "PrintSnapshot",    "CopySnapshotToClipboard", "ShareSnapshot"};
    QStringList invokables;
    // Starting at methodOffset leaves out what the base classes declare, and the type check drops
    // signals and slots, so only the invokable functions remain. They are listed in the order of
    // their declaration, hence a reordering fails as much as a missing name.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Method)
            invokables << QString::fromLatin1(meta.method(i).name());
    }
    QStringList wanted;
    for (const char* name : expected)
        wanted << QString::fromLatin1(name);
    EXPECT_EQ(invokables, wanted);
    EXPECT_EQ(MakeData()->GetFileDialogTitle(), QStringLiteral("Save Snapshot"));
}

TEST_F(JournalTest, APictureIsOfferedAsAFileUrlAndSharedAsAPlainPath)
{
    Add(QStringLiteral("AB"));
    auto data = MakeData();
    EXPECT_EQ(data->GetSnapshotCount(), 2);
    // After a clear, the second snapshot has index 1 and its file in staging carries the same
    // number.
    const QString file = m_staging.PathOf(QStringLiteral("images/JournalSnapshot1.png"));
    EXPECT_EQ(data->GetSnapshot(1), QUrl::fromLocalFile(file).toString());
    EXPECT_TRUE(data->GetSnapshot(1).startsWith(QLatin1String("file:")));
    EXPECT_EQ(data->ShareSnapshot(1), file);
    // QImage equality also compares the pixel format, and a PNG can load in a different one from
    // the reference. The conversion leaves only the pixels to decide.
    EXPECT_EQ(QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied), ManagerPicture(1));
}

TEST_F(JournalTest, IndicesOutsideTheJournalGiveNothingAndChangeNothing)
{
    Add(QStringLiteral("ABC"));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    auto data = MakeData();
    // With three snapshots the valid indices are 0 to 2, so -1 and 3 lie just outside. The two
    // extremes would expose a check that adds to or subtracts from the index and overflows.
    for (const int index : {-1, 3, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(data->GetSnapshot(index).isEmpty());
        EXPECT_TRUE(data->ShareSnapshot(index).isEmpty());
        data->DeleteSnapshot(index);
        EXPECT_EQ(Titles(), QStringLiteral("ABC"));
        // A fresh answer is set in each round, so a save that got as far as asking would have a
        // path to write to and the file would show it.
        m_answers = QStringList{TargetPath(QStringLiteral("out.png"))};
        data->SaveSnapshot(index);
        EXPECT_FALSE(QFileInfo::exists(TargetPath(QStringLiteral("out.png"))));
        data->PrintSnapshot(index);
        EXPECT_FALSE(QFileInfo::exists(PdfPath()));
        data->CopySnapshotToClipboard(index);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }
    EXPECT_TRUE(m_warnings.isEmpty());
}

TEST_F(JournalTest, DeleteRemovesTheSnapshotAtTheIndexAndItsFile)
{
    Add(QStringLiteral("ABC"));
    auto data = MakeData();
    // The path has to be fetched before the deletion; afterwards index 2 is outside the journal
    // and gives an empty string.
    const QString newest = data->ShareSnapshot(2);
    data->DeleteSnapshot(2);
    EXPECT_EQ(Titles(), QStringLiteral("AB"));
    EXPECT_FALSE(QFileInfo::exists(newest));
    // Index 0 now removes A, and B moves down into its place.
    data->DeleteSnapshot(0);
    EXPECT_EQ(Titles(), QStringLiteral("B"));
}

// The folder offered without a stored one: the user's pictures folder where
// it exists, else the home folder.
static QString DefaultImageFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The location can also be an empty string, for which isDir is false, so that case ends in the
    // home folder too. The expected value follows the machine the test runs on.
    return QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

TEST_F(JournalTest, WithoutAStoredFolderTheDialogStartsInThePicturesFolderOnlyWhereItExists)
{
    // The seam captures this variable by reference. Changing it below moves the folder for the
    // data object already made, which shows that the folder is looked up at each call and not kept
    // from the first one.
    QString pictures = m_target.path();
    m_seams.picturesFolder = [&pictures] { return pictures; };
    auto data = MakeData();
    EXPECT_EQ(data->GetImagePath(), m_target.path());
    // A missing folder would be offered as the file's name.
    pictures = TargetPath(QStringLiteral("Pictures"));
    EXPECT_EQ(data->GetImagePath(), QDir::homePath());
    m_answers = QStringList{TargetPath(QStringLiteral("snap.png"))};
    Add(QStringLiteral("A"));
    data->SaveSnapshot(0);
    ASSERT_EQ(m_asked.size(), 1);
    EXPECT_EQ(m_asked[0].folder, QDir::homePath());
}

TEST_F(JournalTest, TheImageFolderIsTheSettingWhileItNamesAFolder)
{
    const QString pictures = DefaultImageFolder();
    const QString gone = TargetPath(QStringLiteral("gone"));
    const QString file = TargetPath(QStringLiteral("a-file"));
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement. What remains is an existing path that is not a folder.
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    struct Case
    {
        const char* what;
        QVariant stored; // invalid: no setting
        QString offered;
    };
    // The last case differs from the others: an empty string that was stored is offered as it
    // stands, while a path that is gone or names a file falls back to the default folder.
    const Case cases[] = {
        {"absent", QVariant(), pictures},          {"an existing folder", m_target.path(), m_target.path()},
        {"a folder that is gone", gone, pictures}, {"a file", file, pictures},
        {"empty", QString(), QString()},
    };
    // One data object serves all the cases, so the setting has to be read anew by each
    // GetImagePath call.
    auto data = MakeData();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The block ends this settings object before GetImagePath is called, so the change is
            // complete by then.
            ZSettings settings;
            if (c.stored.isValid())
                settings.setValue(QLatin1String(KNSnapshotDialogData::kImageFolderKey), c.stored);
            else
                settings.remove(QLatin1String(KNSnapshotDialogData::kImageFolderKey));
        }
        EXPECT_EQ(data->GetImagePath(), c.offered);
        // Offering another folder does not forget the stored one.
        EXPECT_EQ(ZSettings().value(QLatin1String(KNSnapshotDialogData::kImageFolderKey)), c.stored);
    }
}

TEST_F(JournalTest, SavingWritesThePictureAndTheNextSaveStartsInItsFolder)
{
    Add(QStringLiteral("AB"));
    QTemporaryDir second;
    // The two saves go to different folders. The start folder of the second dialog can then come
    // only from the first save, and the stored setting at the end only from the second.
    m_answers = QStringList{second.path() + QStringLiteral("/first.png"), TargetPath(QStringLiteral("snap"))};
    auto data = MakeData();
    data->SaveSnapshot(0);
    data->SaveSnapshot(1);
    ASSERT_EQ(m_asked.size(), 2);
    EXPECT_EQ(m_asked[0].caption, QStringLiteral("Save Snapshot"));
    EXPECT_EQ(m_asked[0].filter, QStringLiteral("PNG File (*.png)"));
    EXPECT_EQ(m_asked[0].folder, DefaultImageFolder());
    EXPECT_EQ(m_asked[1].folder, second.path());
    EXPECT_EQ(ZSettings().value(QLatin1String(KNSnapshotDialogData::kImageFolderKey)).toString(),
              m_target.path());
    // A name typed without its ending is saved as PNG with it.
    const QImage first(second.path() + QStringLiteral("/first.png"));
    // The answer was "snap", the file has to be "snap.png", and nothing may be left under the bare
    // name.
    const QImage bare(TargetPath(QStringLiteral("snap.png")));
    EXPECT_FALSE(QFileInfo::exists(TargetPath(QStringLiteral("snap"))));
    EXPECT_EQ(first.convertToFormat(QImage::Format_ARGB32_Premultiplied), ManagerPicture(0));
    EXPECT_EQ(bare.convertToFormat(QImage::Format_ARGB32_Premultiplied), ManagerPicture(1));
    EXPECT_TRUE(m_warnings.isEmpty());
}

TEST_F(JournalTest, ACancelledSaveWritesNothingAndKeepsTheSetting)
{
    Add(QStringLiteral("A"));
    ZSettings().setValue(QLatin1String(KNSnapshotDialogData::kImageFolderKey), m_target.path());
    auto data = MakeData();
    data->SaveSnapshot(0); // no answer: cancelled
    EXPECT_EQ(m_asked.size(), 1);
    EXPECT_EQ(ZSettings().value(QLatin1String(KNSnapshotDialogData::kImageFolderKey)).toString(),
              m_target.path());
    // The setting names this same folder, so a save that ignored the cancel and wrote to the
    // stored place would show up here.
    EXPECT_TRUE(QDir(m_target.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(m_warnings.isEmpty());
}

TEST_F(JournalTest, ASaveOverAnExistingFileReplacesIt)
{
    Add(QStringLiteral("A"));
    const QString path = TargetPath(QStringLiteral("old.png"));
    {
        // The block closes the file and flushes its bytes before the save opens the path. The
        // bytes are no picture, so the comparison below passes only when they have been replaced.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
    }
    m_answers = QStringList{path};
    MakeData()->SaveSnapshot(0);
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied), ManagerPicture(0));
    EXPECT_TRUE(m_warnings.isEmpty());
}

TEST_F(JournalTest, AFailedSaveIsToldAndLeavesNoFile)
{
    Add(QStringLiteral("A"));
    const QString folder = TargetPath(QStringLiteral("a-folder.png"));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case
    {
        const char* what;
        QString path;
        bool refuseWrites; // the disk says no, as an unwritable folder would
    };
    // The first two paths fail on the real disk: one has no parent folder, the other is taken by a
    // folder. The third is refused through the seam, since folder permissions would not stop a run
    // with superuser rights.
    const Case cases[] = {
        {"a folder that vanished", TargetPath(QStringLiteral("vanished/snap.png")), false},
        {"a folder as the target", folder, false},
        {"an unwritable folder", TargetPath(QStringLiteral("locked.png")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_warnings.clear();
        // A copy to restore from, so that the refusing writer of one case does not reach a case
        // after it.
        KNJournalSeams seams = m_seams;
        if (c.refuseWrites) {
            m_seams.writePng = [](const QImage&, const QString&, QString* reason) {
                *reason = QStringLiteral("Permission denied");
                return false;
            };
        }
        m_answers = QStringList{c.path};
        auto data = MakeData();
        // The fixture's seams are restored before the save runs, so the case relies on the data
        // object having taken over the refusing writer when it was made.
        m_seams = seams;
        data->SaveSnapshot(0);
        // Fatal, because the next lines read the first warning and must not index an empty list.
        ASSERT_EQ(m_warnings.size(), 1);
        EXPECT_TRUE(m_warnings[0].startsWith(QStringLiteral("Save Snapshot|")))
            << m_warnings[0].toStdString();
        EXPECT_TRUE(m_warnings[0].contains(QDir::toNativeSeparators(c.path)));
        EXPECT_TRUE(data->GetLastSavedPath().isEmpty());
        // Asks for a file and not for mere existence, because in the second case the folder at
        // this path is still there.
        EXPECT_FALSE(QFileInfo(c.path).isFile());
    }
}

// The PDF page as a picture, `dpi` pixels per inch; null when it could not be rendered.
QImage RenderPdf(const QString& pdf, int dpi)
{
    // With -singlefile, pdftoppm renders just the first page and writes it to the prefix plus
    // ".png", without a page number. That is the name loaded at the end.
    const QString prefix = pdf + QStringLiteral(".page");
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                  QStringLiteral("-singlefile"), pdf, prefix});
    // waitForFinished also returns false when the program could not be started, so a machine
    // without pdftoppm gives a null image just as a timeout does.
    if (!render.waitForFinished(ScaledMs(30000)) || render.exitCode() != 0)
        return QImage();
    return QImage(prefix + QStringLiteral(".png"));
}

// Allows less than 40 of difference in each channel, since rendering can alter colours slightly,
// and ignores alpha. Red (255, 0, 0) matches (230, 20, 10) with differences of 25, 20 and 10, but
// not white, whose green is off by 255.
bool Near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) < 40 && qAbs(qGreen(a) - qGreen(b)) < 40 && qAbs(qBlue(a) - qBlue(b)) < 40;
}

TEST_F(JournalTest, PrintingFillsThePageWidthFromTheTopLeftUndistorted)
{
    Add(QStringLiteral("A"));
    auto data = MakeData();
    // A reference to the data object's own printer, so the paper size read after printing is the
    // one that was printed on.
    QPrinter& printer = data->GetPrinter();
    EXPECT_EQ(printer.resolution(), 1200);
    EXPECT_EQ(printer.pageLayout().margins(QPageLayout::Inch), QMarginsF(1, 1, 1, 1));
    data->PrintSnapshot(0);
    EXPECT_EQ(m_printDialogs, 1);

    // At 40 pixels per inch the one-inch margin is 40 pixels wide. On A4, about 8.27 inches
    // across, the page is 331 pixels wide and the picture about 251 by 188.
    const int dpi = 40;
    const QImage page = RenderPdf(PdfPath(), dpi);
    ASSERT_FALSE(page.isNull()) << "pdftoppm could not render the printed page";
    const QSizeF paper = printer.pageLayout().fullRect(QPageLayout::Inch).size();
    // The positions below are computed from the paper size, so they hold only if the rendered page
    // has that size too. A mismatch stops the test before any pixel is read.
    ASSERT_EQ(page.width(), qRound(paper.width() * dpi));
    // The picture spans the page between the margins at 4:3.
    const double left = dpi;
    const double width = (paper.width() - 2) * dpi;
    const double height = width * 3 / 4;
    const auto at = [&](double x, double y) { return page.pixel(qRound(x), qRound(y)); };
    const QRgb blue = qRgb(0, 0, 255);
    const QRgb red = qRgb(255, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    // Corners of the blue quarter and of the red rest, three pixels inside.
    EXPECT_TRUE(Near(at(left + 3, left + 3), blue));
    // The blue quarter ends at half the width and half the height. This point and the two red ones
    // after it straddle that edge, so a stretched or cropped picture puts a wrong colour at one of
    // them.
    EXPECT_TRUE(Near(at(left + width / 2 - 3, left + height / 2 - 3), blue));
    EXPECT_TRUE(Near(at(left + width / 2 + 3, left + 3), red));
    EXPECT_TRUE(Near(at(left + 3, left + height / 2 + 3), red));
    EXPECT_TRUE(Near(at(left + width - 3, left + height - 3), red));
    // Margins and the page below the picture stay blank.
    EXPECT_TRUE(Near(at(left - 5, left + 3), white));
    // The blank samples lie five pixels outside each edge of the picture. The one below it also
    // shows that the height follows from the 4:3 shape and does not fill the page.
    EXPECT_TRUE(Near(at(left + 3, left - 5), white));
    EXPECT_TRUE(Near(at(left + width + 5, left + 3), white));
    EXPECT_TRUE(Near(at(left + 3, left + height + 5), white));
}

TEST_F(JournalTest, APrintThatCannotStartIsTold)
{
    Add(QStringLiteral("A"));
    const QString pdf = TargetPath(QStringLiteral("no-such-folder/printed.pdf"));
    const struct
    {
        const char* what;
        // The file the dialog gives, or none for a system printer.
        QString file;
        QString message;
    } cases[] = {
        {"a PDF file in a missing folder", pdf,
         QStringLiteral("The snapshot could not be printed to %1.").arg(QDir::toNativeSeparators(pdf))},
        {"no printer at all", QString(),
         QStringLiteral("The snapshot could not be printed: no printer is set up. It can be printed to a PDF file "
                        "instead.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_warnings.clear();
        const QString file = c.file;
        // The dialog counts as accepted, so the failure has to come from starting the print. With
        // a file name the output is a PDF whose folder does not exist; with an empty one it would
        // go to a printer, and no printer is named.
        m_seams.execPrintDialog = [file](QPrinter& printer) {
            printer.setPrinterName(QString());
            printer.setOutputFileName(file);
            if (!file.isEmpty())
                printer.setOutputFormat(QPrinter::PdfFormat);
            return true;
        };
        MakeData()->PrintSnapshot(0);
        // One warning for each attempt, no more: a failure told twice fails here as well.
        ASSERT_EQ(m_warnings.size(), 1);
        EXPECT_EQ(m_warnings[0], QStringLiteral("Print Snapshot|") + c.message);
    }
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST_F(JournalTest, ACancelledPrintDialogPrintsNothing)
{
    Add(QStringLiteral("A"));
    // The seam has already pointed the printer at the PDF when it refuses, so the absent file
    // shows that the refusal was obeyed.
    m_printAccepted = false;
    MakeData()->PrintSnapshot(0);
    EXPECT_EQ(m_printDialogs, 1);
    EXPECT_FALSE(QFileInfo::exists(PdfPath()));
}

TEST_F(JournalTest, CopyPutsTheFullPictureOnTheClipboardWhenThereIsOne)
{
    Add(QStringLiteral("AB"));
    MakeData()->CopySnapshotToClipboard(1);
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              ManagerPicture(1));

    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    // Stands for a platform without a clipboard. The copy has to do nothing then, and the text put
    // on the real clipboard just before shows that it was not reached another way. A new data
    // object is made to get the changed seam.
    m_seams.clipboard = [] { return static_cast<QClipboard*>(nullptr); };
    MakeData()->CopySnapshotToClipboard(0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(JournalTest, AnUnreadablePictureIsNeitherSavedPrintedNorCopied)
{
    // A document whose picture file in staging is corrupt.
    ASSERT_TRUE(
        m_staging.WriteFile(QStringLiteral("images/JournalSnapshot0.png"), QByteArray("\x89PNG broken")));
    // AddSnapshot takes a picture, whereas a loaded document only names a file. Loading is
    // therefore what puts the corrupt file behind a snapshot.
    QDomDocument document;
    QDomElement manager = document.createElement(QStringLiteral("SnapshotManager"));
    QDomElement snapshot = document.createElement(QStringLiteral("Snapshot"));
    QDomElement image = document.createElement(QStringLiteral("SnapshotImage"));
    image.setAttribute(QStringLiteral("FileName"), QStringLiteral("images/JournalSnapshot0.png"));
    snapshot.appendChild(image);
    manager.appendChild(snapshot);
    ZSnapshotManager::Instance().Load(manager);
    // Without this check an empty journal would pass the tests below for the wrong reason, since
    // index 0 would simply be out of range.
    ASSERT_EQ(ZSnapshotManager::Instance().GetSnapshotCount(), 1);

    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    m_answers = QStringList{TargetPath(QStringLiteral("out.png"))};
    auto data = MakeData();
    data->SaveSnapshot(0);
    data->PrintSnapshot(0);
    data->CopySnapshotToClipboard(0);
    EXPECT_FALSE(QFileInfo::exists(TargetPath(QStringLiteral("out.png"))));
    EXPECT_FALSE(QFileInfo::exists(PdfPath()));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    // The journal still pages to it: the QML shows what it can.
    EXPECT_FALSE(data->GetSnapshot(0).isEmpty());
}

TEST_F(JournalTest, APictureFileOutsideStagingIsNotOffered)
{
    Add(QStringLiteral("AB"));
    QTemporaryDir outside;
    const QString elsewhere = outside.path() + QStringLiteral("/JournalSnapshot1.png");
    // A copy of a readable picture, so that a refusal can only be due to where the file lies and
    // not to its being missing or broken.
    ASSERT_TRUE(QFile::copy(m_staging.PathOf(QStringLiteral("images/JournalSnapshot1.png")), elsewhere));
    ZSnapshotManager::Instance().GetSnapshot(1)->SetFileName(elsewhere);
    // A link in staging that leads outside is refused as well.
    const QString link = m_staging.PathOf(QStringLiteral("images/JournalSnapshot0.png"));
    // QFile::link does not replace an existing file, so the picture has to go first. The name of
    // snapshot 0 still lies inside staging; only following the link shows that it leads outside.
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(elsewhere, link));
    auto data = MakeData();
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(data->GetSnapshot(index).isEmpty());
        EXPECT_TRUE(data->ShareSnapshot(index).isEmpty());
    }
}

// ---- the dialog, clicked -------------------------------------------------

class JournalDialogTest : public JournalTest
{
protected:
    // A missing item counts as disabled. isEnabled also takes the parents into account, so a
    // button inside a disabled frame is reported as disabled.
    static bool Enabled(ZAppDialog& dialog, const char* name)
    {
        QQuickItem* item = Item(dialog, QString::fromLatin1(name));
        return item && item->isEnabled();
    }
    static QQuickItem* PictureList(ZAppDialog& dialog) { return Item(dialog, QStringLiteral("pictureList")); }
    // Needs the list to exist. Settled tests for it before calling this, so wait for Settled
    // before using this or ListCount.
    static int CurrentIndex(ZAppDialog& dialog)
    {
        return PictureList(dialog)->property("currentIndex").toInt();
    }
    static int ListCount(ZAppDialog& dialog) { return PictureList(dialog)->property("count").toInt(); }
    static QString CurrentSource(ZAppDialog& dialog)
    {
        // The list has no current item while it is empty, which gives an empty source.
        auto* current = qvariant_cast<QQuickItem*>(PictureList(dialog)->property("currentItem"));
        return current ? current->property("source").toString() : QString();
    }
    // The prompt's item with the text, which a person clicks.
    static QQuickItem* PromptChoice(ZAppDialog& dialog, const QString& text)
    {
        QQuickItem* prompt = Item(dialog, QStringLiteral("confirmDeletePrompt"));
        // Searches breadth first through the child items, so where a control and an item inside it
        // carry the same text, the outer one is found. Gives null when nothing matches.
        QList<QQuickItem*> pending{prompt};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            if (item && item->property("text").toString() == text)
                return item;
            if (item)
                pending.append(item->childItems());
        }
        return nullptr;
    }
    // Waits for the list to show the newest picture (after the opening).
    static bool Settled(ZAppDialog& dialog, int index)
    {
        // Pass the index that should be current, which after opening is the count minus one: 2 for
        // "ABC". It polls, because the list gets there only once the dialog is running.
        return WaitFor([&] { return PictureList(dialog) && CurrentIndex(dialog) == index; });
    }
    // Clicks delete, then the prompt's choice.
    static bool Delete(ZAppDialog& dialog, const QString& choice)
    {
        if (!Click(dialog, QStringLiteral("deleteButton")))
            return false;
        QQuickItem* prompt = Item(dialog, QStringLiteral("confirmDeletePrompt"));
        // Waits until the prompt has practically finished fading in before choosing.
        if (!WaitFor([&] { return prompt->isVisible() && prompt->opacity() > 0.99; }))
            return false;
        // True only after the prompt is hidden again, so the caller can go straight on to another
        // deletion or read the result.
        return Click(dialog, PromptChoice(dialog, choice)) && WaitFor([&] { return !prompt->isVisible(); });
    }
};

TEST_F(JournalDialogTest, AnEmptyJournalSaysSoAndOffersNoTool)
{
    // Created before the dialog, so that it also catches messages from the loading of the QML.
    MessageCapture messages;
    KNSnapshotDialog dialog(&m_engine, m_owner.get(), m_seams);
    ASSERT_TRUE(dialog.IsInitialised());
    ASSERT_NE(dialog.GetData(), nullptr);
    QObject* qml = dialog.FindQmlDialog();
    const std::pair<const char*, const char*> texts[] = {
        {"title", "Journal Snapshots"},
        {"saveSnapshotTooltip", "Save Snapshot to File"},
        {"printSnapshotTooltip", "Print Snapshot"},
        {"copySnapshotTooltip", "Copy to Clipboard"},
        {"deleteSnapshotTooltip", "Delete Snapshot"},
        {"previousSnapshotTooltip", "Previous Snapshot"},
        {"nextSnapshotTooltip", "Next Snapshot"},
        {"emptyJournal", "Currently no snapshots."},
    };
    for (const auto& text : texts)
        EXPECT_EQ(qml->property(text.first).toString(), QString::fromUtf8(text.second)) << text.first;
    QQuickItem* prompt = Item(dialog, QStringLiteral("confirmDeletePrompt"));
    EXPECT_EQ(prompt->property("confirmText").toString(), QStringLiteral("Delete Snapshot"));
    EXPECT_EQ(prompt->property("cancelText").toString(), QStringLiteral("Cancel"));

    // These start with the values that fail, so the checks after Exec also fail if the lambda
    // never ran.
    bool emptyShown = false;
    QStringList enabled;
    bool shareShown = true;
    // Exec blocks until the dialog closes, so the checks on the open dialog are set up beforehand.
    // The lambda runs inside it, stores what it sees and then closes the dialog with Escape; the
    // expectations follow after Exec.
    WhenRunning(0, [&] {
        QQuickItem* frame = Item(dialog, QStringLiteral("emptyJournalFrame"));
        emptyShown = WaitFor([&] { return frame->isVisible(); });
        // Collects the names of enabled tools, so a failure says which of them were on.
        for (const char* tool : {"saveButton", "printButton", "copyButton", "shareButton", "deleteButton",
                                 "previousButton", "nextButton"})
            if (Enabled(dialog, tool))
                enabled << QString::fromLatin1(tool);
        shareShown = Item(dialog, QStringLiteral("shareButton"))->isVisible();
        PressKey(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(Exec(dialog), -1);
    EXPECT_TRUE(emptyShown);
    EXPECT_EQ(Item(dialog, QStringLiteral("emptyJournalText"))->property("text").toString(),
              QStringLiteral("Currently no snapshots."));
    EXPECT_TRUE(enabled.isEmpty()) << enabled.join(' ').toStdString();
    EXPECT_FALSE(shareShown);
    EXPECT_TRUE(QmlProblems(messages).isEmpty()) << QmlProblems(messages).join('\n').toStdString();
}

// The tools' texts of the longer languages (French here) still leave every
// button whole inside the dialog, side by side.
TEST_F(JournalDialogTest, LongToolTextsStayInsideTheDialog)
{
    KNSnapshotDialog dialog(&m_engine, m_owner.get(), m_seams);
    ASSERT_TRUE(dialog.IsInitialised());
    auto* qml = qobject_cast<QQuickItem*>(dialog.FindQmlDialog());
    // The long texts are set before the dialog is shown, so that its opening size and layout
    // already reckon with them.
    qml->setProperty("saveSnapshotTooltip", QStringLiteral("Enregistrer l'instantan\u00e9 dans un fichier"));
    qml->setProperty("printSnapshotTooltip", QStringLiteral("Imprimer l'instantan\u00e9"));
    qml->setProperty("copySnapshotTooltip", QStringLiteral("Copier dans le presse-papiers"));
    qml->setProperty("deleteSnapshotTooltip", QStringLiteral("Supprimer l'instantan\u00e9"));
    QStringList outside;
    qreal lastRight = -1;
    bool opened = false;
    WhenRunning(0, [&] {
        // The positions count only once the dialog has grown to its desired width. The test
        // against 1 keeps a width that has not been worked out yet from ending the wait at once.
        opened = WaitFor([&] {
            return qml->width() >= qml->property("desiredWidth").toReal() - 0.5 &&
                   qml->property("desiredWidth").toReal() > 1;
        });
        for (const char* tool : {"saveButton", "printButton", "copyButton", "deleteButton"}) {
            QQuickItem* button = Item(dialog, QString::fromLatin1(tool));
            // The button's rectangle is brought into the coordinates of the whole dialog, since
            // buttons and dialog can be compared only there.
            const QRectF box = button->mapRectToItem(qml, QRectF(0, 0, button->width(), button->height()));
            // The tools are listed from left to right, so each has to start where the one before
            // it ended or later: after 10..60, one starting at 55 is reported. A width under 30
            // means that it was squeezed.
            if (box.left() < 0 || box.right() > qml->width() || box.left() < lastRight || box.width() < 30)
                outside << QStringLiteral("%1 %2..%3 of %4")
                               .arg(QString::fromLatin1(tool))
                               .arg(box.left())
                               .arg(box.right())
                               .arg(qml->width());
            lastRight = box.right();
        }
        PressKey(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(Exec(dialog), -1);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(outside.isEmpty()) << outside.join(QStringLiteral("; ")).toStdString();
}

TEST_F(JournalDialogTest, PagingButtonsFollowThePictureShownNewestFirst)
{
    struct Case
    {
        QString titles;
        bool previous;
        bool next;
    };
    // The newest picture is shown first, at the highest index. A single picture leads nowhere;
    // with three, index 2 has older ones before it and none after it.
    const Case cases[] = {{QStringLiteral("A"), false, false}, {QStringLiteral("ABC"), true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.titles.toStdString());
        ZSnapshotManager::Instance().Clear();
        Add(c.titles);
        const int newest = c.titles.size() - 1;
        KNSnapshotDialog dialog(&m_engine, m_owner.get(), m_seams);
        bool settled = false;
        // Both start as the opposite of what is expected, so a lambda that never ran cannot pass.
        bool previous = !c.previous;
        bool next = !c.next;
        QString source;
        bool stepped = false;
        bool nextAfterStep = false;
        WhenRunning(0, [&] {
            settled = Settled(dialog, newest);
            previous = Enabled(dialog, "previousButton");
            next = Enabled(dialog, "nextButton");
            source = CurrentSource(dialog);
            if (c.previous) {
                // Previous goes towards older pictures, to the next lower index. From there a
                // newer one exists, so the next button has to come on.
                stepped = Click(dialog, QStringLiteral("previousButton")) && Settled(dialog, newest - 1);
                nextAfterStep = WaitFor([&] { return Enabled(dialog, "nextButton"); });
            }
            dialog.done(-1);
        });
        Exec(dialog);
        EXPECT_TRUE(settled);
        EXPECT_EQ(previous, c.previous);
        EXPECT_EQ(next, c.next);
        EXPECT_EQ(source, dialog.GetData() ? dialog.GetData()->GetSnapshot(newest) : QString());
        if (c.previous) {
            EXPECT_TRUE(stepped);
            EXPECT_TRUE(nextAfterStep);
        }
    }
}

TEST_F(JournalDialogTest, DeletingTheNewestRemovesThatOneAndCancelKeepsIt)
{
    Add(QStringLiteral("ABC"));
    KNSnapshotDialog dialog(&m_engine, m_owner.get(), m_seams);
    // Counts the signal over both prompts. The single emission expected at the end means that the
    // cancelled one sent none.
    QSignalSpy counted(&dialog, &KNSnapshotDialog::UpdateSnapshotCount);
    bool cancelled = false;
    QString afterCancel;
    bool deleted = false;
    int listCount = -1;
    WhenRunning(0, [&] {
        // The conditions run from left to right and stop at the first failure, so delete is not
        // clicked before the list has settled on the newest picture.
        cancelled = Settled(dialog, 2) && Delete(dialog, QStringLiteral("Cancel"));
        afterCancel = Titles();
        deleted = Delete(dialog, QStringLiteral("Delete Snapshot"));
        // Read while the dialog is still open, to show that the list itself dropped the picture
        // and not just the manager.
        listCount = ListCount(dialog);
        dialog.done(-1);
    });
    Exec(dialog);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(afterCancel, QStringLiteral("ABC"));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(Titles(), QStringLiteral("AB"));
    EXPECT_EQ(listCount, 2);
    EXPECT_EQ(counted.count(), 1);
}

TEST_F(JournalDialogTest, DeletingTheLastShowsTheEmptyJournalAndCountsOnce)
{
    Add(QStringLiteral("A"));
    KNSnapshotDialog dialog(&m_engine, m_owner.get(), m_seams);
    QSignalSpy counted(&dialog, &KNSnapshotDialog::UpdateSnapshotCount);
    bool deleted = false;
    bool emptyShown = false;
    bool toolsOff = false;
    WhenRunning(0, [&] {
        deleted = Settled(dialog, 0) && Delete(dialog, QStringLiteral("Delete Snapshot"));
        // The tools are checked only after the empty frame has appeared, since the dialog may need
        // a moment to react to the deletion.
        emptyShown = WaitFor([&] { return Item(dialog, QStringLiteral("emptyJournalFrame"))->isVisible(); });
        toolsOff = !Enabled(dialog, "saveButton") && !Enabled(dialog, "printButton") &&
                   !Enabled(dialog, "copyButton") && !Enabled(dialog, "deleteButton") &&
                   !Enabled(dialog, "previousButton") && !Enabled(dialog, "nextButton");
        dialog.done(-1);
    });
    Exec(dialog);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(ZSnapshotManager::Instance().GetSnapshotCount(), 0);
    EXPECT_TRUE(emptyShown);
    EXPECT_TRUE(toolsOff);
    EXPECT_EQ(counted.count(), 1);
}

TEST_F(JournalDialogTest, TheToolsWorkOnThePictureShown)
{
    Add(QStringLiteral("ABC"));
    m_answers = QStringList{TargetPath(QStringLiteral("shown.png"))};
    KNSnapshotDialog dialog(&m_engine, m_owner.get(), m_seams);
    bool clicked = false;
    WhenRunning(0, [&] {
        // Steps back to index 1, which is neither the newest nor the first. A tool fixed on either
        // end would deliver another colour than the green of B.
        clicked = Settled(dialog, 2) && Click(dialog, QStringLiteral("previousButton")) &&
                  Settled(dialog, 1) && Click(dialog, QStringLiteral("saveButton")) &&
                  Click(dialog, QStringLiteral("copyButton")) && Click(dialog, QStringLiteral("printButton"));
        dialog.done(-1);
    });
    Exec(dialog);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(
        QImage(TargetPath(QStringLiteral("shown.png"))).convertToFormat(QImage::Format_ARGB32_Premultiplied),
        ManagerPicture(1));
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              ManagerPicture(1));
    EXPECT_EQ(m_printDialogs, 1);
    EXPECT_TRUE(QFileInfo::exists(PdfPath()));
}

TEST_F(JournalDialogTest, TheCommandReportsEachDeletionWhileTheJournalIsOpen)
{
    Add(QStringLiteral("AB"));
    FakeWirelessLink link;
    KNDialogCommands commands(&m_engine, m_owner.get(), link);
    // Has to come before ShowJournal, which opens the dialog that uses these seams.
    commands.SetJournalSeams(m_seams);
    QStringList seen;
    bool deleted = false;
    // Registered before ShowJournal, because that call returns only after the dialog has closed;
    // the lambda does its work in between.
    AnswerNext<KNSnapshotDialog>([&](KNSnapshotDialog& dialog) {
        deleted = Settled(dialog, 1) && Delete(dialog, QStringLiteral("Delete Snapshot"));
        // Closes the dialog through the signal of the commands object instead of calling done on
        // it.
        emit commands.ForceCloseDialogs();
    });
    // The titles are read inside the callback. Exactly one entry "A" means that B was already gone
    // when the report came, and that closing the journal brought no further report.
    commands.ShowJournal([&] { seen << Titles(); });
    EXPECT_TRUE(deleted);
    EXPECT_EQ(seen, QStringList{QStringLiteral("A")});
}

} // namespace
