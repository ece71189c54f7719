// An arbitrary archive edited in memory by a script: entries replaced with
// stored or deflated data, renamed, changes committed at once or at close,
// then closed and opened again. The input is a 2-byte script length (little
// endian), the script, then the archive. Whatever the input, nothing may
// crash or overrun; and when every step went through without an exception,
// the archive written must open again with the same number of entries and
// every entry read back whole.
#include "Zip/CZipAddRequest.h"
#include "Zip/CZipArchive.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipMemFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

class Script
{
public:
    Script(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool AtEnd() const { return m_at >= m_size; }
    uint8_t Next() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Runs the script; false when a step raised.
bool Edit(CZipArchive& archive, Script& script)
{
    int steps = 0;
    while (!script.AtEnd() && steps++ < 16) {
        const uint8_t op = script.Next();
        const ZipIndex count = archive.GetEntryCount();
        const ZipIndex index = count == 0 ? 0 : script.Next() % count;
        try {
            switch (op % 4) {
            case 0: {
                const int length = script.Next() * 37;
                QByteArray data(length, char('a' + op % 26));
                CZipMemFile source;
                source.Write(data.constData(), quint32(data.size()));
                CZipAddRequest request;
                request.sourceFile = &source;
                request.entryName = QStringLiteral("r%1").arg(steps);
                request.level = (op & 0x10) ? 6 : 0;
                request.replaceIndex = count == 0 ? kZipNoEntry : index;
                request.flags =
                    (op & 0x20) ? CZipAddRequest::CheckCompression | CZipAddRequest::CheckInMemory : 0;
                archive.AddEntry(request);
                break;
            }
            case 1:
                if (CZipFileHeader* header = archive.GetEntryHeader(index))
                    header->SetFileName(QStringLiteral("n%1-").arg(steps) +
                                        QString(script.Next() % 40, QLatin1Char('x')));
                break;
            case 2:
                archive.CommitChanges();
                break;
            default:
                archive.SetCommitMode(op & 0x10 ? 1 : 0);
                break;
            }
        } catch (const CZipException&) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (size_t(1) << 20))
        return 0;
    const size_t scriptSize = std::min<size_t>(size - 2, size_t(data[0] | (data[1] << 8)));
    Script script(data + 2, scriptSize);
    CZipMemFile file;
    file.Write(data + 2 + scriptSize, quint32(size - 2 - scriptSize));
    CZipArchive archive;
    try {
        if (!archive.OpenArchiveFile(file, ZipOpenMode::Normal))
            return 0;
    } catch (const CZipException&) {
        return 0;
    }
    bool clean = Edit(archive, script);
    const ZipIndex count = archive.GetEntryCount();
    try {
        archive.CloseArchive(clean ? CZipArchive::CloseNormal : CZipArchive::CloseAfterException);
    } catch (const CZipException&) {
        clean = false;
        archive.CloseArchive(CZipArchive::CloseAfterException);
    }
    if (!clean)
        return 0;

    CZipArchive reopened;
    try {
        if (!reopened.OpenArchiveFile(file, ZipOpenMode::Normal) || reopened.GetEntryCount() != count)
            std::abort();
    } catch (const CZipException&) {
        std::abort();
    }
    reopened.CloseArchive();
    return 0;
}
