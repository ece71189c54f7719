#pragma once

#include <QtGlobal>

// An owned byte buffer of the zip layer. Copying copies the bytes.
class CZipAutoBuffer
{
public:
    CZipAutoBuffer() = default;
    explicit CZipAutoBuffer(quint32 size, bool zero = false);
    CZipAutoBuffer(const CZipAutoBuffer& other);
    CZipAutoBuffer(CZipAutoBuffer&& other) noexcept;
    CZipAutoBuffer& operator=(const CZipAutoBuffer& other);
    CZipAutoBuffer& operator=(CZipAutoBuffer&& other) noexcept;
    ~CZipAutoBuffer();

    // A size unchanged keeps the bytes (zeroed when asked); another size
    // frees them and, above 0, allocates new ones. Raises std::bad_alloc.
    char* Allocate(quint32 size, bool zero = false);
    void Release();

    char* GetBuffer() { return m_data; }
    const char* GetBuffer() const { return m_data; }
    quint32 GetSize() const { return m_size; }
    bool IsAllocated() const { return m_data != nullptr; }

private:
    char* m_data = nullptr;
    quint32 m_size = 0;
};
