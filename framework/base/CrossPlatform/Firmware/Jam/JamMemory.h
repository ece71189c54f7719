#pragma once

#include <cstdint>

// The storage budget of one interpreter run. With a fixed workspace (the
// player's -m option) the budget is what the workspace leaves above its fixed
// tables; without one it is a cap that keeps a hostile program from taking
// the machine's memory. Symbols, array records, scan buffers and scratch all
// draw on it; sizes are 64-bit so that no product of a program's numbers can
// wrap into a small request.
class JamMemory
{
public:
    // Bytes the fixed tables of a workspace take before the heap begins.
    static constexpr std::int64_t kWorkspaceTables = 5172;
    static constexpr std::int64_t kSymbolBytes = 56;
    static constexpr std::int64_t kRecordHeaderBytes = 24;
    // The budget of a run without a workspace.
    static constexpr std::int64_t kDefaultCap = std::int64_t(64) << 20;

    // Without a workspace (size 0), the default cap; with one, a workspace of
    // that many bytes (rounded down to a multiple of 4).
    explicit JamMemory(std::int64_t workspaceSize = 0, std::int64_t cap = kDefaultCap);

    bool HasWorkspace() const { return m_workspace > 0; }
    std::int64_t GetWorkspaceSize() const { return m_workspace; }
    // False when the workspace cannot hold the fixed tables.
    bool IsUsable() const { return m_limit >= 0; }
    // Takes bytes from the budget; false (nothing taken) when they do not fit.
    bool Take(std::int64_t bytes);
    void Give(std::int64_t bytes);
    std::int64_t GetUsed() const { return m_used; }
    std::int64_t GetLimit() const { return m_limit; }

private:
    std::int64_t m_workspace = 0;
    std::int64_t m_limit = 0;
    std::int64_t m_used = 0;
};
