#pragma once

#include <QtGlobal>

class CZipFileHeader;
class CZipStorage;

// The local side of an entry on the archive's storage: its local header
// (written before the data, patched with the sizes and CRC after them, read
// back and checked against the central values) and its data descriptor.
// Made over one header for one operation; the header's operations of the
// same names come here. A name, comment or extra field longer than 65535
// bytes raises 211 through the storage.
class CZipLocalHeader
{
public:
    explicit CZipLocalHeader(CZipFileHeader& header) : m_header(header) {}
    CZipLocalHeader(const CZipLocalHeader&) = delete;
    CZipLocalHeader& operator=(const CZipLocalHeader&) = delete;

    // Writes the local header at the storage's position and records the
    // entry's offset and header size.
    void Write(CZipStorage& storage);
    // Patches the written header with the final CRC and sizes; sizes that
    // outgrew a header without a Zip64 record turn the entry into one with
    // a data descriptor. Nothing for segmented storage or an entry that
    // already has a descriptor.
    void Update(CZipStorage& storage);
    // Writes the descriptor (with its signature when segmented or
    // encrypted; 64-bit sizes when either size needs them); nothing for an
    // entry without one.
    void WriteDataDescriptor(CZipStorage& storage);
    // Reads the descriptor after the data and compares it with the central
    // values; true for an entry without one.
    static bool CheckDataDescriptor(const CZipFileHeader& header, CZipStorage& storage);
    // Reads the local header at the entry's offset and checks it against the
    // central values, except the checks ignored (CZipCentralDir::Check...).
    bool Read(CZipStorage& storage, quint32 ignoredChecks);

private:
    CZipFileHeader& m_header;
};
