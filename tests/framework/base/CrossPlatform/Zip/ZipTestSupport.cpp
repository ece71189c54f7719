#include "ZipTestSupport.h"

#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <zlib.h>

namespace ZipTest {

namespace {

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
        source.SetSystemAttributes(entry.name.endsWith(QLatin1Char('/')) ? 0x10 : 0x20);
        source.SetLocalSizes(quint64(entry.data.size()), quint64(entry.data.size()));
        CZipFileHeader* header = directory.AddNewEntry(source, kZipNoEntry, 0);
        header->WriteLocal(storage);
        storage.Write(entry.data.constData(), quint32(entry.data.size()), false);
        header->SetCrc32(Crc32(entry.data));
        header->SetCompressedSize(quint64(entry.data.size()));
        header->SetUncompressedSize(quint64(entry.data.size()));
        directory.CloseNewEntry();
    }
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
    return QByteArray(file.GetData(), int(file.GetLength()));
}

QByteArray RawArchive::Build() const
{
    QByteArray out = prefix;
    std::vector<quint64> offsets;
    for (const RawEntry& entry : entries) {
        offsets.push_back(quint64(out.size() - prefix.size()));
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
        Put<quint32>(out, entry.offset >= 0 ? quint32(entry.offset) : quint32(offsets[size_t(i)]));
        out.append(entry.name);
        out.append(entry.centralExtra);
    }
    const quint64 directorySize = quint64(out.size() - prefix.size()) - directoryOffset;
    out.append(beforeEndRecord);
    const quint16 count = quint16(endEntries >= 0 ? endEntries : qint64(order.size()));
    Put<quint32>(out, 0x06054B50);
    Put<quint16>(out, 0);
    Put<quint16>(out, 0);
    Put<quint16>(out, count);
    Put<quint16>(out, count);
    Put<quint32>(out, quint32(endDirectorySize >= 0 ? quint64(endDirectorySize) : directorySize));
    Put<quint32>(out, quint32(endDirectoryOffset >= 0 ? quint64(endDirectoryOffset) : directoryOffset));
    Put<quint16>(out, quint16(comment.size()));
    out.append(comment);
    return out;
}

QString FindProgram(const QStringList& names)
{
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
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        return false;
    process.closeWriteChannel();
    if (!process.waitForFinished(600000))
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    const QByteArray errors = process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), errors.constData());
        return false;
    }
    return true;
}

bool RunPython(const QString& script, const QStringList& arguments, QByteArray* output)
{
    const QString python = FindProgram({QStringLiteral("python3")});
    if (python.isEmpty())
        return false;
    return RunProgram(python, QStringList{QStringLiteral("-c"), script} + arguments, QString(), output);
}

QJsonArray PythonInfoList(const QString& archivePath)
{
    static const char* script = R"(
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    out = []
    for i in z.infolist():
        out.append(dict(filename=i.filename, compress_type=i.compress_type, CRC=i.CRC,
                        compress_size=i.compress_size, file_size=i.file_size,
                        date_time=list(i.date_time), flag_bits=i.flag_bits,
                        create_system=i.create_system, header_offset=i.header_offset))
    sys.stdout.write(json.dumps(out))
)";
    QByteArray output;
    if (!RunPython(QString::fromLatin1(script), {archivePath}, &output))
        return QJsonArray();
    return QJsonDocument::fromJson(output).array();
}

} // namespace ZipTest
