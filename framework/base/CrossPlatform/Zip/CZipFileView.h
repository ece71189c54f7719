#pragma once

#include <QtGlobal>

class CZipFile;

// A writable view of a whole disk file in memory (an unnamed shared mapping),
// through which the central directory rewrites local headers in place. One
// view maps one file at a time.
class CZipFileView
{
public:
    CZipFileView() = default;
    CZipFileView(const CZipFileView&) = delete;
    CZipFileView& operator=(const CZipFileView&) = delete;
    ~CZipFileView() { Unmap(); }

    // False for a null or empty file or when the system refuses the mapping;
    // a closed file raises its error.
    bool Map(CZipFile* file);
    // 0 when nothing was mapped, 1 when a mapping was removed, -1 when the
    // system refused.
    int Unmap();

    char* GetData() const { return m_data; }
    quint64 GetSize() const { return m_size; }
    bool IsMapped() const { return m_data != nullptr; }

private:
    char* m_data = nullptr;
    quint64 m_size = 0;
};
