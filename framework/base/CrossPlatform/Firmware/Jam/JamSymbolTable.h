#pragma once

#include "Firmware/Jam/JamMemory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Symbol kinds of a JAM program.
enum JamSymbolKind
{
    kJamLabel = 1,
    kJamIntegerVariable = 2,
    kJamBooleanVariable = 3,
    kJamIntegerArray = 4,
    kJamBooleanArray = 5,
    kJamIntegerArrayConst = 6,
    kJamBooleanArrayConst = 7,
    kJamDataBlock = 8,
    kJamProcedure = 9,
};

// One named thing of a running program. Arrays and procedures keep their
// storage in a heap record (index into the table's records, -1 for none).
struct JamSymbol
{
    std::string name;
    int kind = 0;
    std::int32_t value = 0;
    std::int32_t offset = 0; // file offset of the defining statement
    int scope = -1;          // the procedure or DATA block it was defined in
    int record = -1;
};

// An array's storage (or a procedure's USES text). Boolean arrays hold bit i
// in bit i % 32 of word i / 32; integer arrays one word per element.
struct JamHeapRecord
{
    int owner = -1;
    int format = 0;
    std::int32_t dimension = 0;
    std::int32_t dataOffset = 0;
    std::vector<std::uint32_t> words;
    std::string text;

    bool GetBit(std::int64_t i) const { return (words[size_t(i >> 5)] >> (i & 31)) & 1U; }
    void SetBit(std::int64_t i, bool on)
    {
        if (on)
            words[size_t(i >> 5)] |= 1U << (i & 31);
        else
            words[size_t(i >> 5)] &= ~(1U << (i & 31));
    }
};

// The symbols and heap records of one run, charged to the run's memory
// budget. Names are compared exactly (statements are upper-cased when read).
class JamSymbolTable
{
public:
    static constexpr int kMaxName = 32;

    explicit JamSymbolTable(JamMemory& memory) : m_memory(memory) {}
    JamSymbolTable(const JamSymbolTable&) = delete;
    JamSymbolTable& operator=(const JamSymbolTable&) = delete;

    static bool IsNameCharacter(int c);
    // 1 to 32 name characters.
    static bool IsValidName(const std::string& name);

    // The symbol's index, or -1.
    int Find(const std::string& name) const;
    // A new symbol's index, or -1 when the budget is spent.
    int Add(const std::string& name, int kind, std::int32_t value, std::int32_t offset, int scope);
    JamSymbol& At(int index) { return m_symbols[size_t(index)]; }
    const JamSymbol& At(int index) const { return m_symbols[size_t(index)]; }

    // A zeroed record for an array of the symbol (status 0, 1 when the budget
    // is spent, 11 for a dimension below 1, 10 for a kind without records).
    int AllocateArray(int symbol, std::int64_t dimension);
    // A record holding a procedure's USES text (0 or 1).
    int AllocateText(int symbol, const std::string& text);
    JamHeapRecord& Record(int index) { return *m_records[size_t(index)]; }
    const JamHeapRecord& Record(int index) const { return *m_records[size_t(index)]; }

private:
    JamMemory& m_memory;
    std::vector<JamSymbol> m_symbols;
    std::unordered_map<std::string, int> m_index;
    std::vector<std::unique_ptr<JamHeapRecord>> m_records;
};
