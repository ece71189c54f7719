#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

// One firmware component the system can write: its file in the firmware
// folder, the key of its display name and the versions the catalog offers
// (major x 65536 + minor).
struct FirmwareCatalogEntry
{
    int id = 0;
    QString fileName;
    QString catalogKey;
    int version = 0;
    int optVersion = 0;
};

// The firmware catalog: every component with the version on offer, the
// defaults compiled in, the versions read once per process from the
// firmware folder's "versions.txt". Ids from 1024 up are the wireless
// sensors' device types. GUI thread only.
//
// "versions.txt": "#" starts a comment; fields are separated by blanks
// (tabs too). A line whose first field names a component's file (in any
// letter case) gives its version in the second field; later fields
// starting "-opt-windows", "-opt-nochrome" or "-opt-all" give its optional
// version (the last one counts). The first line naming a file counts.
class FirmwareCatalog
{
public:
    static const std::vector<FirmwareCatalogEntry>& Entries();
    // The row of id, or nullptr.
    static const FirmwareCatalogEntry* FindById(int id);

    // A catalog of every component takes a few kilobytes.
    static constexpr qint64 kMaxCatalogSize = qint64(1) << 20;

    // Reads "versions.txt" of folder into the table, once: a table already
    // read (its first row's version not 0) is left alone. A file that cannot
    // be read, or is larger than kMaxCatalogSize (logged), leaves the
    // defaults. Always true.
    static bool ReadCatalog(const QString& firmwareFolder);
    // The compiled-in defaults again (tests, and a new firmware folder).
    static void ResetToDefaults();

    // A version field: the text after a ":" (at index 1 or later) when it
    // has one; "major.minor" or a whole "major"; a part that is no number,
    // or out of range (a minor past 65535, a major past 32767, which the
    // version's int could not hold), counts 0. So "1.05" equals "1.5".
    static int ParseCatalogVersion(const QString& field);
};
