/*
 * Stores symbols and their array or text records, and charges the run's budget before anything is
 * stored. Symbols and records are referred to by index, and a name index leads from a name to its
 * symbol. A symbol is added first and given a record afterwards.
 */
#include "Firmware/Jam/JamSymbolTable.h"

#include "Firmware/Jam/JamStatus.h"

bool JamSymbolTable::IsNameCharacter(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool JamSymbolTable::IsValidName(const std::string& name)
{
    if (name.empty() || name.size() > size_t(kMaxName))
        return false;
    for (char c : name) {
        if (!IsNameCharacter(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

int JamSymbolTable::Find(const std::string& name) const
{
    const auto it = m_index.find(name);
    return it == m_index.end() ? -1 : it->second;
}

// Does not look for an existing name: emplace keeps the older index entry, so callers must use
// Find first.
int JamSymbolTable::Add(const std::string& name, int kind, std::int32_t value, std::int32_t offset, int scope)
{
    if (!m_memory.Take(JamMemory::kSymbolBytes))
        return -1;
    JamSymbol symbol;
    symbol.name = name.substr(0, size_t(kMaxName));
    symbol.kind = kind;
    symbol.value = value;
    symbol.offset = offset;
    symbol.scope = scope;
    m_symbols.push_back(symbol);
    const int index = int(m_symbols.size()) - 1;
    m_index.emplace(m_symbols.back().name, index);
    return index;
}

int JamSymbolTable::AllocateArray(int symbol, std::int64_t dimension)
{
    JamSymbol& s = At(symbol);
    const bool isBoolean = s.kind == kJamBooleanArray || s.kind == kJamBooleanArrayConst;
    const bool isInteger = s.kind == kJamIntegerArray || s.kind == kJamIntegerArrayConst;
    if (!isBoolean && !isInteger)
        return kJamInternal;
    if (dimension < 1)
        return kJamBounds;
    // Booleans are packed 32 to a word: 33 of them take 2 words, charged as 8 bytes plus the
    // header, while 33 integers take 33 words.
    const std::int64_t words = isBoolean ? (dimension + 31) / 32 : dimension;
    if (!m_memory.Take(JamMemory::kRecordHeaderBytes + words * 4))
        return kJamOutOfMemory;
    auto record = std::make_unique<JamHeapRecord>();
    record->owner = symbol;
    record->dimension = std::int32_t(dimension);
    record->words.assign(size_t(words), 0U);
    m_records.push_back(std::move(record));
    s.record = int(m_records.size()) - 1;
    s.value = s.record;
    return kJamSuccess;
}

int JamSymbolTable::AllocateText(int symbol, const std::string& text)
{
    // The charge is a multiple of 4 that exceeds the text's length: 5 characters give (6 & ~3) + 4
    // = 8 bytes.
    const std::int64_t bytes = ((std::int64_t(text.size()) + 1) & ~std::int64_t(3)) + 4;
    if (!m_memory.Take(JamMemory::kRecordHeaderBytes + bytes))
        return kJamOutOfMemory;
    auto record = std::make_unique<JamHeapRecord>();
    record->owner = symbol;
    record->text = text;
    m_records.push_back(std::move(record));
    At(symbol).record = int(m_records.size()) - 1;
    At(symbol).value = At(symbol).record;
    return kJamSuccess;
}
