#pragma once

#include <QtGlobal>

// What the archive lets an entry expand to when it is read or extracted:
// declared sizes beyond these are refused (201) before anything is
// written, so a crafted archive cannot fill the disk or the memory.
struct CZipExtractLimits
{
    // The largest uncompressed size of one entry.
    quint64 maxEntrySize = quint64(4) << 30;
    // The largest sum of the uncompressed sizes of the entries read since
    // the archive was opened.
    quint64 maxTotalSize = quint64(16) << 30;
    // The largest ratio of uncompressed to compressed size ...
    quint32 maxRatio = 1100;
    // ... for entries larger than this (small runs of zeros compress more).
    quint64 ratioFreeSize = quint64(1) << 20;
};
