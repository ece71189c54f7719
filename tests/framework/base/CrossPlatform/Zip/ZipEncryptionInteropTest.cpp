// Encrypted entries between this layer and other programs: Info-ZIP's unzip
// and python's zipfile read our traditional entries, 7-Zip and libzip our
// AES ones; we read the entries 7-Zip, Info-ZIP zip and libzip encrypt.
// The programs are installed by scripts/install-deps.sh; a missing one is a
// failure, not a skip.
#include "Zip/CZipAddRequest.h"
#include "Zip/CZipArchive.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipMemFile.h"

#include "ZipTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// Sends files through an archive and compares what comes out, with either side of the trip taken
// by a separate program run as a child process. A map from entry name to contents is the common
// form: WriteOurs and WriteTree turn it into an archive or a folder, ReadOurs and ReadTree turn an
// archive or a folder back into it. One map comparison therefore covers names, contents and lost
// or surplus files. Archives have to be closed before a program is given their path, and the same
// password serves both sides.
const QString kInteropPassword = QStringLiteral("Tr0ub4dor&3");

using Files = std::map<QString, QByteArray>;

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder and
// archive names can't clash between tests.
class ZipEncryptionInteropTest : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    // The names are alternatives for one program, such as 7zz and 7z. A function that returns a
    // value can't use ASSERT, so a missing program is recorded as a failure and the empty path
    // still goes back to the caller.
    static QString Program(const QStringList& names)
    {
        const QString program = ZipTest::FindProgram(names);
        EXPECT_FALSE(program.isEmpty())
            << names.join(QLatin1Char(' ')).toStdString() << " is missing: run scripts/install-deps.sh";
        return program;
    }

    // The sizes reach different paths: 5000 bytes that compress well, 70000 that don't and need
    // many reads, and 12 and 5 bytes, below the 20 from which our AES entries store a CRC. An
    // empty file would not fit, because ReadOurs expects every file entry to be encrypted.
    static Files SomeFiles()
    {
        return {{QStringLiteral("notes.txt"), QByteArray("measured twice, cut once\n").repeated(200)},
                {QStringLiteral("noise.bin"), ZipTest::RandomBytes(70000, 31)},
                {QStringLiteral("tiny.txt"), QByteArray("under twenty")},
                {QStringLiteral("sub/five.txt"), QByteArray("12345")}};
    }

    // Our archive of the files, encrypted with the method.
    void WriteOurs(const QString& path, const Files& files, int method, quint16 compression = 8)
    {
        CZipArchive archive;
        // A failed ASSERT leaves just this helper; the calling test goes on with whatever is on
        // disk.
        ASSERT_TRUE(archive.OpenArchive(path, ZipOpenMode::Create));
        ASSERT_TRUE(archive.SetCompressionMethod(compression));
        ASSERT_TRUE(archive.SetEncryptionMethod(method));
        ASSERT_TRUE(archive.SetPassword(kInteropPassword));
        for (const auto& [name, data] : files) {
            // The request holds a pointer to the source, so the source has to live until AddEntry
            // returns.
            CZipMemFile source;
            source.Write(data.constData(), quint32(data.size()));
            CZipAddRequest request;
            request.sourceFile = &source;
            request.entryName = name;
            ASSERT_TRUE(archive.AddEntry(request));
        }
        // Other programs open the path next, so the archive must be finished and closed by then.
        archive.CloseArchive();
    }

    // Every entry of an archive read by us with the password.
    static Files ReadOurs(const QString& path)
    {
        Files files;
        CZipArchive archive;
        EXPECT_TRUE(archive.OpenArchive(path, ZipOpenMode::ReadOnly));
        archive.SetPassword(kInteropPassword);
        for (ZipIndex i = 0; i < archive.GetEntryCount(); ++i) {
            const CZipFileHeader* header = archive.GetEntryHeader(i);
            // 7-Zip stores an entry for the folder sub as well. It has no contents, and the map
            // holds files alone.
            if (header->IsDirectory())
                continue;
            // A plain entry would read correctly too and hide that the encryption was left out.
            EXPECT_TRUE(header->IsEncrypted()) << header->GetFileName().toStdString();
            QByteArray data;
            try {
                EXPECT_TRUE(archive.OpenEntryForReading(i));
                char buffer[4096];
                while (const quint32 got = archive.ReadEntry(buffer, sizeof buffer))
                    data.append(buffer, int(got));
                // A wrong CRC or AES code comes to light after the last byte, so the data counts
                // only once the entry has closed with 1.
                EXPECT_EQ(archive.CloseEntryForReading(), 1);
            } catch (const CZipException& e) {
                ADD_FAILURE() << header->GetFileName().toStdString() << ": " << e.GetCode();
                // The files read so far are returned, so the caller's comparison fails as well and
                // shows which are missing.
                archive.CloseArchive(CZipArchive::CloseAfterException);
                return files;
            }
            // Two entries of the same name would collapse into one here, the later one winning.
            files[header->GetFileName()] = data;
        }
        archive.CloseArchive();
        return files;
    }

    void WriteTree(const QString& folder, const Files& files)
    {
        for (const auto& [name, data] : files) {
            const QString path = folder + QLatin1Char('/') + name;
            // QFile doesn't create folders, so sub has to exist before sub/five.txt is opened.
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(data);
        }
    }

    static Files ReadTree(const QString& folder)
    {
        Files files;
        const QDir root(folder);
        // Folders wait in a queue instead of a recursion. The root lists sub, which is queued, and
        // its file then gets the key sub/five.txt. Empty folders leave no trace, and a missing
        // root gives an empty map.
        QStringList pending{folder};
        while (!pending.isEmpty()) {
            const QDir dir(pending.takeFirst());
            // Without NoDotAndDotDot the folder would queue itself and its parent, and the loop
            // would not end.
            for (const QFileInfo& info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
                if (info.isDir()) {
                    pending.append(info.filePath());
                    continue;
                }
                QFile file(info.filePath());
                EXPECT_TRUE(file.open(QIODevice::ReadOnly));
                // The relative path uses forward slashes, as entry names do, so the keys match
                // those of SomeFiles.
                files[root.relativeFilePath(info.filePath())] = file.readAll();
            }
        }
        return files;
    }

    QTemporaryDir m_dir;
};

TEST_F(ZipEncryptionInteropTest, UnzipAndPythonReadOurTraditionalEntries)
{
    const Files files = SomeFiles();
    // Deflate, stored and bzip2: the encryption works on the compressed bytes, whatever made them.
    for (const quint16 compression : {quint16(8), quint16(0), quint16(12)}) {
        SCOPED_TRACE(compression);
        const QString archive = Path(QStringLiteral("traditional%1.zip").arg(compression));
        WriteOurs(archive, files, 0, compression);
        EXPECT_EQ(ReadOurs(archive), files);

        const QString unzip = Program({QStringLiteral("unzip")});
        EXPECT_TRUE(ZipTest::RunProgram(
            unzip, {QStringLiteral("-tqq"), QStringLiteral("-P"), kInteropPassword, archive}));
        // The wrong password shows that the success above means something. Should it pass an
        // entry's check byte by chance, the CRC still fails.
        EXPECT_FALSE(ZipTest::RunProgram(
            unzip, {QStringLiteral("-tqq"), QStringLiteral("-P"), QStringLiteral("no"), archive}));
        // A folder for each compression keeps unzip from meeting files it would ask about
        // overwriting.
        const QString out = Path(QStringLiteral("unzip%1").arg(compression));
        ASSERT_TRUE(ZipTest::RunProgram(unzip, {QStringLiteral("-qq"), QStringLiteral("-P"), kInteropPassword,
                                                archive, QStringLiteral("-d"), out}));
        EXPECT_EQ(ReadTree(out), files);

        if (compression == 12)
            continue; // python's zipfile decrypts bzip2 too, but keep it to what it documents
        QByteArray output;
        // Bit 0 of the flags marks an encrypted entry. Sorting by name gives the order of the
        // std::map that the expected lines are built from, and hashes keep binary contents out of
        // the text output.
        ASSERT_TRUE(ZipTest::RunPython(QStringLiteral(R"(
import hashlib, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    z.setpassword(sys.argv[2].encode())
    for info in sorted(z.infolist(), key=lambda i: i.filename):
        data = z.read(info)
        print(info.filename, info.flag_bits & 1, hashlib.sha1(data).hexdigest())
)"),
                                       {archive, kInteropPassword}, &output));
        QByteArray expected;
        for (const auto& [name, data] : files) {
            expected += name.toUtf8() + " 1 " +
                        QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex() + '\n';
        }
        EXPECT_EQ(output, expected);
    }
}

TEST_F(ZipEncryptionInteropTest, SevenZipAndLibzipReadOurAesEntries)
{
    const Files files = SomeFiles();
    const QString seven = Program({QStringLiteral("7zz"), QStringLiteral("7z")});
    const QString ziptool = Program({QStringLiteral("ziptool")});
    // Strengths 1, 2 and 3 are AES-128, AES-192 and AES-256.
    for (const int strength : {1, 2, 3}) {
        SCOPED_TRACE(strength);
        const QString archive = Path(QStringLiteral("aes%1.zip").arg(strength));
        WriteOurs(archive, files, strength);
        EXPECT_EQ(ReadOurs(archive), files);

        EXPECT_TRUE(ZipTest::RunProgram(
            seven, {QStringLiteral("t"), QStringLiteral("-p") + kInteropPassword, archive}));
        EXPECT_FALSE(ZipTest::RunProgram(seven, {QStringLiteral("t"), QStringLiteral("-pwrong"), archive}));
        const QString out = Path(QStringLiteral("7z%1").arg(strength));
        // 7-Zip takes the values of -p and -o joined to the switch. The x command keeps folders,
        // so sub/five.txt returns under its own path.
        ASSERT_TRUE(ZipTest::RunProgram(seven, {QStringLiteral("x"), QStringLiteral("-p") + kInteropPassword,
                                                QStringLiteral("-o") + out, archive}));
        EXPECT_EQ(ReadTree(out), files);

        // libzip, entry by entry in the directory's order.
        CZipArchive ours;
        ASSERT_TRUE(ours.OpenArchive(archive, ZipOpenMode::ReadOnly));
        // ziptool addresses entries by index, so our reader supplies the name that belongs to the
        // same index.
        for (ZipIndex i = 0; i < ours.GetEntryCount(); ++i) {
            const QString name = ours.GetEntryHeader(i)->GetFileName();
            SCOPED_TRACE(name.toStdString());
            QByteArray data;
            EXPECT_TRUE(ZipTest::RunProgram(ziptool,
                                            {archive, QStringLiteral("set_password"), kInteropPassword,
                                             QStringLiteral("cat"), QString::number(i)},
                                            QString(), &data));
            EXPECT_EQ(data, files.at(name));
        }
        ours.CloseArchive();
    }
}

TEST_F(ZipEncryptionInteropTest, WeReadWhatSevenZipInfoZipAndLibzipEncrypt)
{
    const Files files = SomeFiles();
    WriteTree(Path(QStringLiteral("tree")), files);
    const QString seven = Program({QStringLiteral("7zz"), QStringLiteral("7z")});
    for (const QString& method : {QStringLiteral("AES128"), QStringLiteral("AES192"),
                                  QStringLiteral("AES256"), QStringLiteral("ZipCrypto")}) {
        SCOPED_TRACE(method.toStdString());
        const QString archive = Path(QStringLiteral("7z-%1.zip").arg(method));
        // Running inside the tree and adding "." gives names without a leading folder. The archive
        // lies outside the tree, so it can't pack itself.
        ASSERT_TRUE(ZipTest::RunProgram(
            seven,
            {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=") + method,
             QStringLiteral("-p") + kInteropPassword, archive, QStringLiteral(".")},
            Path(QStringLiteral("tree"))));
        EXPECT_EQ(ReadOurs(archive), files);
    }

    const QString zip = Program({QStringLiteral("zip")});
    const QString infozip = Path(QStringLiteral("infozip.zip"));
    // The D switch leaves out folder entries, r descends into sub, and q keeps zip quiet.
    ASSERT_TRUE(ZipTest::RunProgram(
        zip, {QStringLiteral("-qrD"), QStringLiteral("-P"), kInteropPassword, infozip, QStringLiteral(".")},
        Path(QStringLiteral("tree"))));
    EXPECT_EQ(ReadOurs(infozip), files);
    // Info-ZIP streaming from a pipe writes a data descriptor: the check byte
    // is then the time's.
    const QString piped = Path(QStringLiteral("piped.zip"));
    {
        QByteArray unused;
        // The single quotes keep the shell from taking the & in the password as an operator, so
        // neither the password nor the paths may contain a single quote.
        ASSERT_TRUE(ZipTest::RunProgram(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("cat notes.txt | '%1' -q -P '%2' '%3' -").arg(zip, kInteropPassword, piped)},
            Path(QStringLiteral("tree")), &unused));
        CZipArchive archive;
        ASSERT_TRUE(archive.OpenArchive(piped, ZipOpenMode::ReadOnly));
        // Makes sure the pipe really produced the descriptor case before the contents are
        // compared.
        EXPECT_TRUE(archive.GetEntryHeader(0)->IsDataDescriptor());
        archive.CloseArchive();
        // zip names an entry from standard input "-", so the contents are compared and not the
        // map.
        EXPECT_EQ(ReadOurs(piped).begin()->second, files.at(QStringLiteral("notes.txt")));
    }

    const QString ziptool = Program({QStringLiteral("ziptool")});
    const QString libzip = Path(QStringLiteral("libzip.zip"));
    QStringList commands{QStringLiteral("-n"), libzip};
    // The index follows the order of the add_file commands and must grow with them. Four files
    // over three methods give AES-128, AES-192, AES-256 and AES-128 again.
    int index = 0;
    const QStringList methods{QStringLiteral("AES-128"), QStringLiteral("AES-192"),
                              QStringLiteral("AES-256")};
    for (const auto& [name, data] : files) {
        // Offset 0 with length 0 takes the whole file.
        commands << QStringLiteral("add_file") << name << Path(QStringLiteral("tree/") + name)
                 << QStringLiteral("0") << QStringLiteral("0");
        commands << QStringLiteral("set_file_encryption") << QString::number(index)
                 << methods.at(index % methods.size()) << kInteropPassword;
        ++index;
    }
    ASSERT_TRUE(ZipTest::RunProgram(ziptool, commands));
    EXPECT_EQ(ReadOurs(libzip), files);
}

} // namespace
