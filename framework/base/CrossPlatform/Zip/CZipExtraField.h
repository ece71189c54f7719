#pragma once

#include "Zip/CZipExtraData.h"

#include <vector>

// The records of one extra field (of a local or a central header), in their
// order.
class CZipExtraField
{
public:
    // Tags this layer reads and writes itself.
    enum Tag : quint16
    {
        Zip64 = 0x0001,
        Ntfs = 0x000A,
        // Not interpreted; dropped when a central header is read.
        DroppedOnRead = 0x5A4C,
        UnicodeComment = 0x6375,
        UnicodePath = 0x7075,
        Aes = 0x9901,
    };

    // Parses size bytes record by record, replacing the records held; false
    // (and nothing kept) when fewer than 4 bytes are left for a record or a
    // record's size passes the end.
    bool Read(const uchar* data, quint32 size);
    // Appends every record to the bytes.
    void Write(QByteArray& out) const;
    // Bytes Write appends.
    quint32 GetTotalSize() const;

    bool IsEmpty() const { return m_records.empty(); }
    int GetCount() const { return int(m_records.size()); }
    const CZipExtraData& GetAt(int index) const { return m_records[size_t(index)]; }
    // The first record of the tag, or null.
    const CZipExtraData* Find(quint16 tag) const;
    CZipExtraData* Find(quint16 tag);
    // Bytes of the records before the first one of the tag; -1 when absent.
    qint64 GetOffsetOf(quint16 tag) const;
    void Append(quint16 tag, const QByteArray& data);
    // Removes every record of the tag.
    void Remove(quint16 tag);
    // Removes the records this layer makes itself: Zip64, NTFS, the dropped
    // tag, Unicode path and comment, AES.
    void RemoveInternalHeaders();
    void Clear() { m_records.clear(); }

private:
    std::vector<CZipExtraData> m_records;
};
