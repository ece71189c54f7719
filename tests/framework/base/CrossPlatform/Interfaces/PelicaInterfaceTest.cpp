// The handheld logger's experiment files: logger and local paths, listings,
// copies in both directions, and logger names that try to leave the folder.
#include "HardwareFixture.h"

#include "Interfaces/PelicaInterface.h"
#include "Transports/TrellisDriver.h"
#include "emulators/TrellisEmulator.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

constexpr int kLoggerProduct = 6;
// The storage name that becomes the first part of a logger path, as in \\__ram\experiments\Swing.
const QString kRam = QStringLiteral("__ram");

// Runs the logger interface against an emulated device on one side and a temporary folder on the
// other, so that both copies of a file can be compared.
class PelicaTest : public HardwareTest
{
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        ASSERT_TRUE(scratch.isValid());
        // The download folder lies one level below the scratch root. A file written through "../"
        // would still land inside the scratch folder, where FilesUnderScratch finds it.
        folder = scratch.path() + QStringLiteral("/inner");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(logger.SetDriver(&emulator));
    }
    void TearDown() override
    {
        // The emulator is a member of the fixture, so the logger has to let go of it before the
        // base fixture is torn down.
        logger.SetDriver(nullptr);
        HardwareTest::TearDown();
    }
    // Stores the name exactly as given, without adding an extension, because logger paths carry
    // none. Names with separators or control characters get through unchanged.
    void AddExperiment(const QString& name, const QByteArray& contents)
    {
        emulator.DeviceFiles().AddFile(PelicaInterface::ExperimentFolder(kRam) + QLatin1Char('\\') + name,
                                       contents);
    }
    QByteArray LoggerCopy(const QString& name)
    {
        return emulator.DeviceFiles().GetContents(PelicaInterface::ExperimentFolder(kRam) +
                                                  QLatin1Char('\\') + name);
    }
    // Returns an empty array both for an empty file and for one that cannot be opened, so only a
    // comparison with non-empty contents proves that the file exists.
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void Write(const QString& path, const QByteArray& contents)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    // Every file under the scratch folder, relative to it.
    QStringList FilesUnderScratch() const
    {
        QStringList files;
        // Hidden and system files are listed as well, so a leftover under a dot name is not
        // overlooked.
        QDirIterator it(scratch.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(scratch.path()).relativeFilePath(it.next());
        // Directory order is unspecified; sorting makes the list comparable.
        files.sort();
        return files;
    }

    QTemporaryDir scratch;
    QString folder;
    // Declared before the logger and therefore destroyed after it.
    TrellisEmulator emulator{kLoggerProduct, 8};
    PelicaInterface logger{nullptr, Host()};
};

} // namespace

TEST(PelicaPathTest, LoggerAndLocalPaths)
{
    // The extension is matched without regard to case and removed from the logger path; the local
    // name gets it back in lower case.
    EXPECT_EQ(PelicaInterface::GetDevicePath(kRam, QStringLiteral("Swing.PeLiCa")),
              QStringLiteral("\\\\__ram\\experiments\\Swing"));
    EXPECT_EQ(PelicaInterface::GetDevicePath(QString(), QStringLiteral("a.pelica")),
              QStringLiteral("\\\\\\experiments\\a"));
    // A name with another extension yields an empty path.
    EXPECT_EQ(PelicaInterface::GetDevicePath(kRam, QStringLiteral("a.txt")), QString());
    EXPECT_EQ(PelicaInterface::GetLocalFileName(QStringLiteral("C:\\runs\\class"), QStringLiteral("Swing")),
              QStringLiteral("C:/runs/class/Swing.pelica"));

    struct Case
    {
        QString name;
        QString safe;
    };
    // Each separator, colon or control character becomes one underscore. Names that are empty or
    // only "." or ".." get an underscore in front, while dots inside a longer name stay, since
    // without a separator they no longer lead to another folder.
    const Case cases[] = {
        {QStringLiteral(".."), QStringLiteral("_..")},
        {QStringLiteral("."), QStringLiteral("_.")},
        {QString(), QStringLiteral("_")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral(".._.._etc_passwd")},
        {QStringLiteral("..\\up"), QStringLiteral(".._up")},
        {QStringLiteral("bell\x07tab\tline\n"), QStringLiteral("bell_tab_line_")},
        {QStringLiteral("C:x"), QStringLiteral("C_x")},
        {QStringLiteral("Run 3"), QStringLiteral("Run 3")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PelicaInterface::SafeLocalName(c.name), c.safe) << c.name.toStdString();
}

TEST_F(PelicaTest, ListingStopsAt200Names)
{
    // Five names more than the limit, Run000 to Run204. The call still succeeds and returns the
    // first 200 it is given.
    for (int i = 0; i < 205; ++i)
        AddExperiment(QStringLiteral("Run%1").arg(i, 3, 10, QLatin1Char('0')), "x");
    QStringList names;
    ASSERT_TRUE(logger.ListExperiments(kRam, names));
    EXPECT_EQ(names.size(), 200);
    EXPECT_TRUE(names.contains(QStringLiteral("Run000")));
    EXPECT_FALSE(logger.ListExperiments(QStringLiteral("nowhere"), names));
}

TEST_F(PelicaTest, DownloadLandsWholeOrNotAtAll)
{
    QByteArray contents;
    // Because 7 is odd, the bytes run through all 256 values before repeating, so zeros and line
    // ends are part of the copied data.
    for (int i = 0; i < 2500; ++i)
        contents.append(char(i * 7));
    AddExperiment(QStringLiteral("Swing"), contents);
    const QString local = folder + QStringLiteral("/Swing.pelica");
    // Writing 2500 bytes over these 4000 without truncating would leave 1500 old ones at the end.
    Write(local, QByteArray(4000, 'o')); // an older, longer copy

    // The logger stops answering half-way: the old copy stays, no partial
    // file is left.
    int reads = 0;
    emulator.SetRequestHandler(0x90, [&reads](const EmulatedRequest& request, bool* ok, QByteArray*) {
        // Returning false leaves the request to the emulator. Only requests of value 4 are
        // counted: the first is answered normally, and from the second on they fail.
        if (request.value != 4 || ++reads < 2)
            return false;
        *ok = false;
        return true;
    });
    EXPECT_FALSE(logger.DownloadPelicaFile(kRam, QStringLiteral("Swing"), folder, true));
    EXPECT_EQ(Read(local), QByteArray(4000, 'o'));
    // The whole list is compared, so a temporary file left beside the old copy would fail the
    // test.
    EXPECT_EQ(FilesUnderScratch(), QStringList{QStringLiteral("inner/Swing.pelica")});

    // Without a handler the emulator answers by itself again, and the same download can succeed.
    emulator.SetRequestHandler(0x90, nullptr);
    ASSERT_TRUE(logger.DownloadPelicaFile(kRam, QStringLiteral("Swing"), folder, true));
    EXPECT_EQ(Read(local), contents) << "the older copy is replaced, not written over";

    // Without the name the folder argument is the file.
    const QString chosen = folder + QStringLiteral("/chosen.bin");
    ASSERT_TRUE(logger.DownloadPelicaFile(kRam, QStringLiteral("Swing"), chosen, false));
    EXPECT_EQ(Read(chosen), contents);
}

TEST_F(PelicaTest, DownloadRefusesEmptyAndOversizedFiles)
{
    AddExperiment(QStringLiteral("Empty"), QByteArray());
    EXPECT_FALSE(logger.DownloadPelicaFile(kRam, QStringLiteral("Empty"), folder, true));
    EXPECT_FALSE(logger.DownloadPelicaFile(kRam, QStringLiteral("Missing"), folder, true));

    // A logger claiming a file just over 64 MiB.
    AddExperiment(QStringLiteral("Huge"), "x");
    // Replaces only the answer to value 9, the file record, and puts a size one byte above the
    // limit at offset 12. The stored file has a single byte, so the refusal must come from the
    // claimed size.
    emulator.SetRequestHandler(0x90, [](const EmulatedRequest& request, bool* ok, QByteArray* answer) {
        if (request.value != 9)
            return false;
        QByteArray record(TrellisDriver::kDeviceFileRecordSize, '\0');
        qToLittleEndian<quint32>(quint32(PelicaInterface::kMaxFileSize + 1), record.data() + 12);
        *answer = record;
        *ok = true;
        return true;
    });
    EXPECT_FALSE(logger.DownloadPelicaFile(kRam, QStringLiteral("Huge"), folder, true));
    // Covers all three refusals above: none of them may leave even an empty file.
    EXPECT_TRUE(FilesUnderScratch().isEmpty());
}

TEST_F(PelicaTest, HostileLoggerNamesStayInTheFolder)
{
    const QString names[] = {QStringLiteral(".."),         QStringLiteral("../escape"),
                             QStringLiteral("..\\..\\up"), QStringLiteral("/etc/owned"),
                             QStringLiteral("bell\x07"),   QStringLiteral(".")};
    // Single names may be refused, but at least one has to be copied; otherwise the loop over the
    // files would have nothing to check.
    int copied = 0;
    for (const QString& name : names) {
        AddExperiment(name, "payload");
        if (logger.DownloadPelicaFile(kRam, name, folder, true))
            ++copied;
    }
    EXPECT_GT(copied, 0);
    for (const QString& file : FilesUnderScratch()) {
        EXPECT_TRUE(file.startsWith(QStringLiteral("inner/"))) << file.toStdString();
        // Exactly one slash means the file lies directly in the folder and no subfolder was
        // created from the name.
        EXPECT_EQ(file.count(QLatin1Char('/')), 1) << file.toStdString();
        EXPECT_TRUE(file.endsWith(QStringLiteral(".pelica"))) << file.toStdString();
    }
}

TEST_F(PelicaTest, UploadReplacesTheLoggerCopyOnlyWithAWholeLocalOne)
{
    AddExperiment(QStringLiteral("Swing"), "old run");
    EXPECT_FALSE(logger.UploadPelicaFile(kRam, QStringLiteral("Swing.pelica"), folder)) << "no local file";
    EXPECT_EQ(LoggerCopy(QStringLiteral("Swing")), QByteArray("old run"));
    // An empty local file is refused before the logger's copy is touched, just like one that does
    // not exist.
    Write(folder + QStringLiteral("/Swing.pelica"), QByteArray());
    EXPECT_FALSE(logger.UploadPelicaFile(kRam, QStringLiteral("Swing.pelica"), folder)) << "empty";
    EXPECT_EQ(LoggerCopy(QStringLiteral("Swing")), QByteArray("old run"));
    EXPECT_FALSE(logger.UploadPelicaFile(kRam, QStringLiteral("Swing.txt"), folder));

    // A run of 3000 characters without a line end, and no line end after the last word: splitting
    // into upload lines must neither rely on line ends nor add any.
    const QByteArray contents = "first line\n" + QByteArray(3000, 'L') + "\nlast";
    Write(folder + QStringLiteral("/Swing.pelica"), contents);
    // Forgets the earlier requests, so that the size check below looks only at this upload.
    emulator.ClearRequests();
    ASSERT_TRUE(logger.UploadPelicaFile(kRam, QStringLiteral("Swing.pelica"), folder));
    EXPECT_EQ(LoggerCopy(QStringLiteral("Swing")), contents) << "the old, shorter copy is gone";
    for (const EmulatedRequest& request : emulator.GetRequests(0x90)) {
        if (request.value == 5) {
            EXPECT_LE(request.data.size(), PelicaInterface::kUploadLine);
        }
    }
    EXPECT_TRUE(
        logger.DeviceFileExists(PelicaInterface::GetDevicePath(kRam, QStringLiteral("Swing.pelica"))));
    // Deleting takes the bare experiment name, while the path check takes the name with its
    // extension; both lead to the same logger file.
    EXPECT_TRUE(logger.DeletePelicaFile(kRam, QStringLiteral("Swing")));
    EXPECT_FALSE(
        logger.DeviceFileExists(PelicaInterface::GetDevicePath(kRam, QStringLiteral("Swing.pelica"))));
    // An empty path, which is what GetDevicePath returns for a foreign extension, counts as not
    // existing.
    EXPECT_FALSE(logger.DeviceFileExists(QString()));
}
