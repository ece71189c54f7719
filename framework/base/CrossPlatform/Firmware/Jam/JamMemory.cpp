/*
 * Tracks one storage budget: the constructor sets the limit, and Take and Give move the used
 * total, which stays between 0 and a usable limit.
 */
#include "Firmware/Jam/JamMemory.h"

JamMemory::JamMemory(std::int64_t workspaceSize, std::int64_t cap)
{
    if (workspaceSize > 0) {
        m_workspace = workspaceSize & ~std::int64_t(3);
        m_limit = m_workspace - kWorkspaceTables;
    } else {
        m_limit = cap;
    }
}

bool JamMemory::Take(std::int64_t bytes)
{
    if (bytes < 0 || m_limit < 0 || bytes > m_limit - m_used)
        return false;
    m_used += bytes;
    return true;
}

void JamMemory::Give(std::int64_t bytes)
{
    m_used = bytes > m_used ? 0 : m_used - bytes;
}
