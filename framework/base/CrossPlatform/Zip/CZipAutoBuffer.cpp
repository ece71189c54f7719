/*
 * Owns one block of C heap memory and keeps pointer and size in step, so a size of 0 goes with a
 * null pointer. Copying goes through Release and Allocate, a move hands the block over and leaves
 * the source empty, and the destructor frees what is left.
 */
#include "Zip/CZipAutoBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

CZipAutoBuffer::CZipAutoBuffer(quint32 size, bool zero)
{
    Allocate(size, zero);
}

CZipAutoBuffer::CZipAutoBuffer(const CZipAutoBuffer& other)
{
    *this = other;
}

CZipAutoBuffer::CZipAutoBuffer(CZipAutoBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

CZipAutoBuffer& CZipAutoBuffer::operator=(const CZipAutoBuffer& other)
{
    if (this == &other)
        return *this;
    Release();
    if (other.m_size > 0) {
        Allocate(other.m_size);
        std::memcpy(m_data, other.m_data, other.m_size);
    }
    return *this;
}

CZipAutoBuffer& CZipAutoBuffer::operator=(CZipAutoBuffer&& other) noexcept
{
    if (this != &other) {
        Release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

CZipAutoBuffer::~CZipAutoBuffer()
{
    Release();
}

char* CZipAutoBuffer::Allocate(quint32 size, bool zero)
{
    if (size == m_size && m_data) {
        if (zero)
            std::memset(m_data, 0, size);
        return m_data;
    }
    // The old block is freed before the new one is asked for, so after std::bad_alloc the buffer
    // is empty.
    Release();
    if (size == 0)
        return nullptr;
    m_data = static_cast<char*>(zero ? std::calloc(size, 1) : std::malloc(size));
    if (!m_data)
        throw std::bad_alloc();
    m_size = size;
    return m_data;
}

void CZipAutoBuffer::Release()
{
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
}
