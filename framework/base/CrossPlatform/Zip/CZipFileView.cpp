/*
 * Maps a whole file shared and writable, so that bytes changed through the pointer reach the file,
 * and removes the mapping again.
 */
#include "Zip/CZipFileView.h"

#include "Zip/CZipFile.h"

#include <sys/mman.h>

bool CZipFileView::Map(CZipFile* file)
{
    if (!file)
        return false;
    Unmap();
    const int descriptor = file->GetOsHandle();
    const quint64 size = file->GetLength();
    // mmap takes no empty range, and a larger size would be cut by the cast.
    if (size == 0 || size > quint64(SIZE_MAX))
        return false;
    void* data = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (data == MAP_FAILED)
        return false;
    m_data = static_cast<char*>(data);
    m_size = size;
    return true;
}

int CZipFileView::Unmap()
{
    if (!m_data)
        return 0;
    const int result = ::munmap(m_data, size_t(m_size));
    m_data = nullptr;
    m_size = 0;
    return result == 0 ? 1 : -1;
}
