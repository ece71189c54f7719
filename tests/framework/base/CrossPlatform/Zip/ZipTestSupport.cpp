/*
 * Builds ZIP archives as bytes, reads them back and runs outside programs, so that tests can
 * compare the library with something independent of it. Archives come about in two ways:
 * MakeStoredArchive drives the library's own storage and directory classes, while
 * RawArchive::Build writes each field itself and can therefore put down values that contradict the
 * data. PythonListing and ListingLine describe entries in the same tab-separated form, one from
 * Python's zipfile and one from a header of ours, and their field order has to stay equal. The
 * programs all go through RunProgram, which reports a failure as false.
 */
#include "ZipTestSupport.h"
#include "support/TestTimeScale.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <bzlib.h>
#include <zlib.h>

namespace ZipTest {

namespace {

// Callers name the type explicitly, because it fixes the width of the field: the same 20 is two
// bytes as quint16 and four as quint32.
template <typename T> void Put(QByteArray& out, T value)
{
    uchar bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(reinterpret_cast<const char*>(bytes), int(sizeof(T)));
}

} // namespace

quint32 Crc32(const QByteArray& data)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
}

QByteArray RawDeflate(const QByteArray& data, int level)
{
    z_stream stream{};
    // Negative window bits make zlib write a bare deflate stream without its own header and
    // checksum, which is the form ZIP entries hold.
    deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case for this stream, so a single deflate call with Z_FINISH
    // has room for everything and no loop is needed.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))) + 16, 0);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QByteArray Bzip2(const QByteArray& data, int blockSize)
{
    // Goes in as the room available and comes back as the size written. Incompressible data grow
    // under bzip2, hence the surplus: 100 bytes get 100 + 2 + 1000 = 1102.
    unsigned int length = unsigned(data.size() + data.size() / 50 + 1000);
    QByteArray out(int(length), 0);
    BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(data.constData()), unsigned(data.size()),
                             blockSize, 0, 0);
    out.resize(int(length));
    return out;
}

QByteArray RandomBytes(int size, quint32 seed)
{
    QByteArray out;
    out.reserve(size);
    // The same seed gives the same bytes on each run, which tests rely on to rebuild expected
    // data. The + 1 gives seed 0 a state of 1; a state of zero would stay zero through the shifts
    // below.
    quint64 state = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (int i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        out.append(char(state >> 32));
    }
    return out;
}

// The caller must make sure that two bytes exist at this position; it need not be aligned.
quint16 ReadU16(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}

quint32 ReadU32(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}

quint64 ReadU64(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint64>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}

void WriteStoredEntries(CZipStorage& storage, CZipCentralDir& directory, const std::vector<Entry>& entries)
{
    for (const Entry& entry : entries) {
        CZipFileHeader source;
        source.SetFileName(entry.name);
        source.SetMethod(0);
        // These are the DOS attributes for a directory, 0x10, and for an ordinary file, 0x20; a
        // name ending in a slash counts as a directory.
        source.SetSystemAttributes(entry.name.endsWith(QLatin1Char('/')) ? 0x10 : 0x20);
        source.SetLocalSizes(quint64(entry.data.size()), quint64(entry.data.size()));
        // The source header is only a pattern. From here on the values go to the header that the
        // directory returns, since that is the one it will write.
        CZipFileHeader* header = directory.AddNewEntry(source, kZipNoEntry, 0);
        // The order matters: the local header comes directly before its data, and the CRC and
        // sizes are filled in before CloseNewEntry ends the entry.
        header->WriteLocal(storage);
        storage.Write(entry.data.constData(), quint32(entry.data.size()), false);
        header->SetCrc32(Crc32(entry.data));
        header->SetCompressedSize(quint64(entry.data.size()));
        header->SetUncompressedSize(quint64(entry.data.size()));
        directory.CloseNewEntry();
    }
    // The directory lists all the entries, so it is written once, after the last of them.
    directory.Write();
}

QByteArray MakeStoredArchive(const std::vector<Entry>& entries)
{
    CZipMemFile file;
    CZipStorage storage;
    storage.Open(file, 4);
    CZipCentralDir directory(storage);
    directory.Init();
    WriteStoredEntries(storage, directory, entries);
    storage.Close(true, false);
    // The storage is closed first so that the file is complete, and the bytes are copied because
    // the memory file ends with this function.
    return QByteArray(file.GetData(), int(file.GetLength()));
}

QByteArray RawArchive::Build() const
{
    QByteArray out = prefix;
    std::vector<quint64> offsets;
    for (const RawEntry& entry : entries) {
        // Offsets count from the end of the prefix, not from the start of the output. With a
        // prefix of 100 bytes the first entry still gets offset 0.
        offsets.push_back(quint64(out.size() - prefix.size()));
        // A value of 0 or more replaces the computed one, here and for the sizes; a negative one
        // means that it is taken from the data. This is how a test makes headers that disagree
        // with the contents.
        const quint32 crc = entry.crc >= 0 ? quint32(entry.crc) : Crc32(entry.data);
        const quint32 compressed =
            entry.compressedSize >= 0 ? quint32(entry.compressedSize) : quint32(entry.data.size());
        const quint32 uncompressed =
            entry.uncompressedSize >= 0 ? quint32(entry.uncompressedSize) : quint32(entry.data.size());
        Put<quint32>(out, 0x04034B50);
        Put<quint16>(out, 20);
        Put<quint16>(out, entry.flags);
        Put<quint16>(out, entry.method);
        Put<quint16>(out, entry.dosTime);
        Put<quint16>(out, entry.dosDate);
        Put<quint32>(out, crc);
        Put<quint32>(out, compressed);
        Put<quint32>(out, uncompressed);
        Put<quint16>(out, quint16(entry.name.size()));
        Put<quint16>(out, quint16(entry.localExtra.size()));
        out.append(entry.name);
        out.append(entry.localExtra);
        out.append(entry.data);
    }
    const quint64 directoryOffset = quint64(out.size() - prefix.size());
    // The order may rearrange, repeat or leave out entries: {1, 0} lists the second entry first
    // though its data lie behind. An empty order means all entries as they were written.
    std::vector<int> order = centralOrder;
    if (order.empty()) {
        for (size_t i = 0; i < entries.size(); ++i)
            order.push_back(int(i));
    }
    for (int i : order) {
        const RawEntry& entry = entries[size_t(i)];
        const quint32 crc = entry.crc >= 0 ? quint32(entry.crc) : Crc32(entry.data);
        const quint32 compressed =
            entry.compressedSize >= 0 ? quint32(entry.compressedSize) : quint32(entry.data.size());
        const quint32 uncompressed =
            entry.uncompressedSize >= 0 ? quint32(entry.uncompressedSize) : quint32(entry.data.size());
        Put<quint32>(out, 0x02014B50);
        Put<quint16>(out, entry.versionMadeBy);
        Put<quint16>(out, 20);
        Put<quint16>(out, entry.flags);
        Put<quint16>(out, entry.method);
        Put<quint16>(out, entry.dosTime);
        Put<quint16>(out, entry.dosDate);
        Put<quint32>(out, crc);
        Put<quint32>(out, compressed);
        Put<quint32>(out, uncompressed);
        Put<quint16>(out, quint16(entry.name.size()));
        Put<quint16>(out, quint16(entry.centralExtra.size()));
        Put<quint16>(out, 0);
        Put<quint16>(out, 0);
        Put<quint16>(out, 0);
        Put<quint32>(out, entry.externalAttributes);
        // Only the central record takes the replaced offset; the local record stays where it was
        // written, so the two can be made to part.
        Put<quint32>(out, entry.offset >= 0 ? quint32(entry.offset) : quint32(offsets[size_t(i)]));
        out.append(entry.name);
        out.append(entry.centralExtra);
    }
    // Measured before beforeEndRecord is appended, so those bytes lie between the directory and
    // the end record without being counted.
    const quint64 directorySize = quint64(out.size() - prefix.size()) - directoryOffset;
    out.append(beforeEndRecord);
    // Counts the central records, not the local ones, and keeps only the low 16 bits: 65536
    // records would give 0.
    const quint16 count = quint16(endEntries >= 0 ? endEntries : qint64(order.size()));
    Put<quint32>(out, 0x06054B50);
    Put<quint16>(out, 0);
    Put<quint16>(out, 0);
    // The count is written twice, for this disk and for the whole archive, which are the same in
    // an archive of one part.
    Put<quint16>(out, count);
    Put<quint16>(out, count);
    Put<quint32>(out, quint32(endDirectorySize >= 0 ? quint64(endDirectorySize) : directorySize));
    Put<quint32>(out, quint32(endDirectoryOffset >= 0 ? quint64(endDirectoryOffset) : directoryOffset));
    Put<quint16>(out, quint16(comment.size()));
    out.append(comment);
    return out;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A file that can't be opened gives the same empty result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString FindProgram(const QStringList& names)
{
    // The names are tried in order of preference, and the first one found wins; an empty string
    // means none was.
    for (const QString& name : names) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

bool RunProgram(const QString& program, const QStringList& arguments, const QString& workingFolder,
                QByteArray* output)
{
    QProcess process;
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    // With separate channels the output holds only what the program printed as its result, and its
    // error text goes into the warning below.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(ScaledMs(30000)))
        return false;
    // Closing its input lets a program that asks a question, such as for a password, meet the end
    // of input instead of waiting until the time runs out.
    process.closeWriteChannel();
    if (!process.waitForFinished(600000))
        return false;
    // Handed over before the exit code is looked at, so a caller gets the output of a failed
    // program too. When the start or the wait fails, it is left as it was.
    if (output)
        *output = process.readAllStandardOutput();
    const QByteArray errors = process.readAllStandardError();
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), errors.constData());
        return false;
    }
    return true;
}

bool RunPython(const QString& script, const QStringList& arguments, QByteArray* output)
{
    // The interpreter itself, asked once: a version manager's wrapper on the
    // path costs a second per start.
    static const QString python = [] {
        const QString found = FindProgram({QStringLiteral("python3")});
        QByteArray executable;
        // When nothing is found or the question fails, the found path is kept, even an empty one,
        // which the check below turns into false.
        if (found.isEmpty() ||
            !RunProgram(found, {QStringLiteral("-c"), QStringLiteral("import sys; print(sys.executable)")},
                        QString(), &executable))
            return found;
        const QString direct = QString::fromLocal8Bit(executable.trimmed());
        return direct.isEmpty() ? found : direct;
    }();
    if (python.isEmpty())
        return false;
    // After -c and the script, Python passes the remaining arguments as sys.argv[1] and up.
    return RunProgram(python, QStringList{QStringLiteral("-c"), script} + arguments, QString(), output);
}

QList<QByteArray> PythonListing(const QString& archivePath)
{
    // The lines are sorted because the directory's order is not part of the comparison. Sorting by
    // code point gives the same order as sorting the UTF-8 bytes, so lines from ListingLine can be
    // sorted as byte arrays.
    static const char* script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    lines = []
    for i in z.infolist():
        fields = [i.filename, i.compress_type, i.CRC, i.compress_size, i.file_size, *i.date_time,
                  i.flag_bits, i.create_system, i.header_offset]
        lines.append("\t".join(str(f) for f in fields))
    sys.stdout.buffer.write(("\n".join(sorted(lines)) + "\n").encode("utf-8"))
)";
    QByteArray output;
    if (!RunPython(QString::fromLatin1(script), {archivePath}, &output))
        return {};
    QList<QByteArray> lines = output.split('\n');
    // The newline at the end leaves an empty last piece after the split.
    lines.removeAll(QByteArray());
    return lines;
}

QByteArray ListingLine(const CZipFileHeader& header)
{
    const quint16 date = header.GetDosDate();
    const quint16 time = header.GetDosTime();
    // The DOS fields are unpacked as zipfile does it: years count from 1980 and seconds are stored
    // in pairs. A time of 25541 gives 25541 >> 11 = 12 hours, 30 minutes and 5 * 2 = 10 seconds.
    const QList<qint64> numbers = {header.GetMethod(),
                                   header.GetCrc32(),
                                   qint64(header.GetCompressedSize()),
                                   qint64(header.GetUncompressedSize()),
                                   (date >> 9) + 1980,
                                   (date >> 5) & 0xF,
                                   date & 0x1F,
                                   time >> 11,
                                   (time >> 5) & 0x3F,
                                   (time & 0x1F) * 2,
                                   header.GetFlags(),
                                   header.GetSystem(),
                                   qint64(header.GetOffset())};
    QByteArray line = header.GetFileName().toUtf8();
    for (qint64 number : numbers)
        line += '\t' + QByteArray::number(number);
    return line;
}

} // namespace ZipTest
