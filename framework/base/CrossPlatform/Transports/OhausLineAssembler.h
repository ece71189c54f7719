#pragma once

#include <QString>

#include <functional>

// Collects a balance's reply lines from the bytes as they arrive: "\r" or
// "\n" ends a non-empty line, which is handed on in lower case; a line keeps
// its first 31 bytes and drops the rest; empty lines are skipped. Use on one
// thread at a time.
class OhausLineAssembler
{
public:
    static constexpr int kCapacity = 31;
    using LineHandler = std::function<void(const QString& line)>;

    void Feed(const char* bytes, int length, const LineHandler& onLine);
    void Clear() { m_length = 0; }
    int GetPendingLength() const { return m_length; }

private:
    char m_line[kCapacity] = {};
    int m_length = 0;
};
