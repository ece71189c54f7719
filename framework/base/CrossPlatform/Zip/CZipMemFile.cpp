/*
 * Keeps a file's bytes in one heap block or in a caller's buffer, with position and length as
 * 32-bit counters. Writes, seeks past the length and longer lengths go through Grow, which
 * reallocates before the counters move, so a refused size leaves the file as it was. Reads stop at
 * the length, not at the capacity.
 */
#include "Zip/CZipMemFile.h"

#include "Zip/CZipException.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr quint64 kLimit = quint64(1) << 32;
}

CZipMemFile::CZipMemFile(quint32 growStep) : m_growStep(growStep) {}

CZipMemFile::CZipMemFile(char* buffer, quint32 length, quint32 growStep, bool owned)
    : m_growStep(growStep), m_capacity(length), m_length(length), m_buffer(buffer), m_owned(owned)
{
}

CZipMemFile::~CZipMemFile()
{
    if (m_owned)
        std::free(m_buffer);
}

void CZipMemFile::Close()
{
    if (m_owned)
        std::free(m_buffer);
    m_buffer = nullptr;
    m_position = m_capacity = m_length = 0;
    m_owned = true;
}

void CZipMemFile::Grow(quint64 size)
{
    if (size <= m_capacity)
        return;
    // realloc may only be given a block this file owns, and a grow step of 0 marks a buffer of
    // fixed size.
    if (m_growStep == 0 || size >= kLimit || (!m_owned && m_buffer))
        CZipException::Throw(CZipException::ZlibMemError);
    quint64 capacity = m_capacity;
    // Steps of the grow step, but at least doubling, so a long series of
    // writes costs linear time.
    const quint64 doubled = capacity * 2;
    // From 4096 with a step of 1024, a size of 4097 gives 5120 here and then 8192 by doubling.
    while (capacity < size)
        capacity += m_growStep;
    if (capacity < doubled && doubled < kLimit)
        capacity = doubled;
    if (capacity >= kLimit)
        capacity = kLimit - 1;
    char* grown = static_cast<char*>(std::realloc(m_buffer, size_t(capacity)));
    if (!grown)
        CZipException::Throw(CZipException::ZlibMemError);
    m_buffer = grown;
    m_capacity = quint32(capacity);
    // A null buffer that was not owned has now become a block this file must free.
    m_owned = true;
}

quint64 CZipMemFile::Seek(qint64 offset, int origin)
{
    qint64 target = offset;
    if (origin == Current)
        target = qint64(m_position) + offset;
    else if (origin == End)
        target = qint64(m_length) + offset;
    if (target < 0 || quint64(target) >= kLimit)
        CZipException::Throw(CZipException::ZlibMemError);
    if (quint64(target) > m_length)
        Grow(quint64(target));
    m_position = quint32(target);
    return m_position;
}

void CZipMemFile::SetLength(quint64 length)
{
    if (length >= kLimit)
        CZipException::Throw(CZipException::ZlibMemError);
    // A position past the new length is pulled back to it: for length 10, 25 becomes 10 and 4
    // stays 4.
    if (length > m_capacity)
        Grow(length);
    else
        m_position = quint32(length) < m_position ? quint32(length) : m_position;
    m_length = quint32(length);
}

quint32 CZipMemFile::Read(void* buffer, quint32 count)
{
    if (m_position >= m_length || count == 0)
        return 0;
    const quint32 available = m_length - m_position;
    const quint32 taken = count < available ? count : available;
    std::memcpy(buffer, m_buffer + m_position, taken);
    m_position += taken;
    return taken;
}

void CZipMemFile::Write(const void* buffer, quint32 count)
{
    if (count == 0)
        return;
    // Added in 64 bits so that the sum cannot wrap before Grow checks it.
    const quint64 end = quint64(m_position) + count;
    Grow(end);
    std::memcpy(m_buffer + m_position, buffer, count);
    m_position = quint32(end);
    if (m_position > m_length)
        m_length = m_position;
}
