#pragma once

#include <QtGlobal>

// What opening a document may write into the user's data folder: the sum of
// the sizes its entries declare must stay within a cap no real document
// comes near and leave a reserve of the disk free. A document past either is
// refused before anything but its "main.xml" is written.
struct ZDocumentUnpackLimits
{
    // The largest sum of the uncompressed sizes of the entries unpacked.
    quint64 maxTotalSize = quint64(1) << 30;
    // What must stay free on the disk after unpacking.
    quint64 freeSpaceReserve = quint64(64) << 20;
    // The largest "main.xml" read to learn which entries the document needs.
    quint64 maxMainFileSize = quint64(64) << 20;
};
