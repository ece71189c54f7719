/*
 * Parses the tag, size and data records of a zip extra field into one ordered vector, finds and
 * edits them there, and writes them back. Read replaces the vector's content; Write appends the
 * records in their held order, and GetTotalSize tells beforehand how many bytes that takes. A
 * pointer from Find points into the vector, so a later Append, Remove or Read may leave it
 * dangling.
 */
#include "Zip/CZipExtraField.h"

#include <QtEndian>

#include <algorithm>

bool CZipExtraField::Read(const uchar* data, quint32 size)
{
    m_records.clear();
    quint32 position = 0;
    while (position < size) {
        // The subtraction cannot wrap, as position stays at or below size. One to three stray
        // bytes at the end fail the whole field.
        if (size - position < 4) {
            m_records.clear();
            return false;
        }
        CZipExtraData record;
        record.tag = qFromLittleEndian<quint16>(data + position);
        const quint16 length = qFromLittleEndian<quint16>(data + position + 2);
        position += 4;
        // With size 10, the first record has 6 bytes left after its head, so a length of 7 is
        // refused. A length of 0 is fine and gives an empty record.
        if (length > size - position) {
            m_records.clear();
            return false;
        }
        record.data = QByteArray(reinterpret_cast<const char*>(data + position), length);
        position += length;
        m_records.push_back(std::move(record));
    }
    return true;
}

void CZipExtraField::Write(QByteArray& out) const
{
    for (const CZipExtraData& record : m_records) {
        uchar head[4];
        qToLittleEndian<quint16>(record.tag, head);
        qToLittleEndian<quint16>(quint16(record.data.size()), head + 2);
        out.append(reinterpret_cast<const char*>(head), 4);
        out.append(record.data);
    }
}

quint32 CZipExtraField::GetTotalSize() const
{
    quint32 total = 0;
    for (const CZipExtraData& record : m_records)
        total += record.GetTotalSize();
    return total;
}

const CZipExtraData* CZipExtraField::Find(quint16 tag) const
{
    for (const CZipExtraData& record : m_records) {
        if (record.tag == tag)
            return &record;
    }
    return nullptr;
}

CZipExtraData* CZipExtraField::Find(quint16 tag)
{
    for (CZipExtraData& record : m_records) {
        if (record.tag == tag)
            return &record;
    }
    return nullptr;
}

qint64 CZipExtraField::GetOffsetOf(quint16 tag) const
{
    qint64 offset = 0;
    for (const CZipExtraData& record : m_records) {
        if (record.tag == tag)
            return offset;
        // Counts the 4-byte head too, so the data of the record found starts 4 bytes past the
        // returned offset.
        offset += record.GetTotalSize();
    }
    return -1;
}

void CZipExtraField::Append(quint16 tag, const QByteArray& data)
{
    m_records.push_back(CZipExtraData{tag, data});
}

void CZipExtraField::Remove(quint16 tag)
{
    m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                   [tag](const CZipExtraData& record) { return record.tag == tag; }),
                    m_records.end());
}

void CZipExtraField::RemoveInternalHeaders()
{
    // Records with other tags stay in their order, so what other programs stored survives a
    // rewrite of the header.
    m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                   [](const CZipExtraData& record) {
                                       switch (record.tag) {
                                       case Zip64:
                                       case Ntfs:
                                       case DroppedOnRead:
                                       case UnicodeComment:
                                       case UnicodePath:
                                       case Aes:
                                           return true;
                                       default:
                                           return false;
                                       }
                                   }),
                    m_records.end());
}
