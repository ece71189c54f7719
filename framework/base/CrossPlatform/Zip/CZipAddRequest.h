#pragma once

#include "Zip/ZipDefinitions.h"

#include <QString>

class CZipAbstractFile;

// One file or folder to add to an archive.
class CZipAddRequest
{
public:
    // Add flags.
    enum Flags : int
    {
        // A folder is added without password.
        NoPasswordForFolders = 0x1,
        // A file of length 0 is added without password.
        NoPasswordForEmpty = 0x2,
        // A file shorter than 5 bytes is stored.
        StoreSmall = 0x4,
        // When the compressed data come out larger than the file, the entry
        // is added again stored.
        CheckCompression = 0x8,
        // With CheckCompression: a temporary archive lives in memory.
        CheckInMemory = 0x10,
        // Internal: the entry is being added again stored.
        Restored = 0xF000,
        // What the program passes.
        Default = NoPasswordForFolders | NoPasswordForEmpty | StoreSmall,
    };

    CZipAddRequest() = default;
    explicit CZipAddRequest(const QString& path, bool fullPath = true) : filePath(path), fullPath(fullPath) {}

    // When set, the data come from this open file instead of the path.
    CZipAbstractFile* sourceFile = nullptr;
    QString filePath;
    // Empty: made from the path (CZipArchive::PredictEntryName).
    QString entryName;
    bool fullPath = true;
    // -1 the library's default, 0 stored, 1 to 9.
    int level = -1;
    int flags = Default;
    ZipIndex replaceIndex = kZipNoEntry;
    int bufferSize = 65536;
};
