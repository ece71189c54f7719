// The central directory of an arbitrary file: reading must end in an
// archive error or a directory whose every name is found again by lookup,
// whose local headers can be checked and whose headers can be written back.
#include "Zip/CZipCentralDir.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipMemFile.h"
#include "Zip/CZipStorage.h"
#include "Zip/CZipString.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (size_t(1) << 24))
        return 0;
    CZipMemFile file;
    file.Write(data, quint32(size));
    CZipStorage storage;
    storage.Open(file, 3);
    CZipCentralDir directory(storage);
    directory.Init();
    try {
        directory.Read();
    } catch (const CZipException&) {
        return 0;
    }
    for (ZipIndex i = 0; i < directory.GetCount(); ++i) {
        CZipFileHeader* header = directory.GetAt(i);
        const QString name = header->GetFileName();
        const ZipIndex exact = directory.FindEntry(name, true);
        if (exact == kZipNoEntry || directory.GetAt(exact)->GetFileName() != name)
            std::abort();
        const ZipIndex folded = directory.FindEntry(name, false);
        if (folded == kZipNoEntry ||
            CZipString::CollateNoCase(directory.GetAt(folded)->GetFileName(), name) != 0)
            std::abort();
        (void)header->GetComment();
        (void)header->GetSystemAttributes();
        (void)header->GetModificationTime();
        (void)header->GetCompressionLevel();
        try {
            directory.OpenEntry(i);
            directory.CloseEntry(true);
        } catch (const CZipException&) {
        }
    }
    // Every header read can be written back.
    CZipMemFile out;
    CZipStorage writer;
    writer.Open(out, 4);
    for (ZipIndex i = 0; i < directory.GetCount(); ++i) {
        try {
            directory.GetAt(i)->WriteCentral(writer);
        } catch (const CZipException& e) {
            if (e.GetCode() != CZipException::TooLongData)
                std::abort();
        }
    }
    return 0;
}
