#pragma once

#include <QtGlobal>

// The systems of the version-made-by field: which code page their names and
// comments use and how their attributes convert to and from the host's.
// Host attributes are those of ZipAttribute (read-only, hidden, folder,
// archive).
class CZipCompatibility
{
public:
    CZipCompatibility() = delete;

    // 0, 3, 6, 7, 11, 15 and 20.
    static bool IsKnownSystem(int system);
    // Systems whose attributes this layer can write: the known ones and
    // codes above 20.
    static bool CanConvertAttributes(int system);

    static int GetNameCodePage(int system);
    static int GetCommentCodePage(int system);
    // UTF-8 for 3, 7 and 20; else the ANSI page.
    static int GetPasswordCodePage(int system);

    // The stored attributes (external attributes) of a known system as host
    // attributes; nameIsFolder decides for the other systems.
    static quint32 ToHostAttributes(quint32 externalAttributes, int system, bool nameIsFolder);
    // Host attributes as external attributes of the system; false for a
    // system from 1 to 20 without a conversion.
    static bool FromHostAttributes(quint32 hostAttributes, int system, quint32& externalAttributes);

    // A Unix mode (type and permission bits) as host attributes and back.
    static quint32 UnixModeToHost(quint32 mode);
    static quint32 HostToUnixMode(quint32 hostAttributes);
};
