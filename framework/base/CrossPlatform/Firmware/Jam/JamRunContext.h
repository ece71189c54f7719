#pragma once

#include "Firmware/Jam/JamExpression.h"
#include "Firmware/Jam/JamMemory.h"
#include "Firmware/Jam/JamSymbolTable.h"
#include "Firmware/Jam/JamTap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IJamHost;

// A run of bits as a statement operand: an array's range or a literal held
// for the statement. Bit i of the operand is bit (first + i) of words.
struct JamBitsOperand
{
    const std::vector<std::uint32_t>* words = nullptr;
    int symbol = -1; // the array, or -1 for a literal
    std::int64_t first = 0;
    std::int64_t last = -1;
    std::int64_t Length() const { return last - first + 1; }
};

// The state of one interpreter run that its statement groups share: the
// program text and read position, the version and phase, the current block,
// the symbols and their storage, the evaluator and the TAP, and the operand
// forms that several statements take (names, ranges, Boolean array operands).
class JamRunContext
{
public:
    static constexpr int kMaxStatement = 8192;
    static constexpr int kTemporarySlots = 4;

    JamRunContext(IJamHost& host, const std::uint8_t* text, std::int32_t size, std::int64_t workspace,
                  std::string action, bool haveAction, std::vector<std::string> definitions,
                  std::int64_t memoryCap = JamMemory::kDefaultCap);
    JamRunContext(const JamRunContext&) = delete;
    JamRunContext& operator=(const JamRunContext&) = delete;

    // ---- Program text
    // The next byte (0 to 254), or -1 at the end (a byte 255 also ends the text).
    int NextByte();
    int SetPosition(std::int64_t offset);
    // 1 + the line feeds before the offset.
    std::int32_t LineOf(std::int32_t offset) const;

    // ---- Symbols
    int DefineSymbol(int kind, const std::string& name, std::int32_t value, std::int32_t offset, int* symbol);
    // With the scope rule of version 2 programs.
    int FindSymbol(const std::string& name, int* symbol);
    bool DefinitionValue(const std::string& name, std::int32_t* value) const;
    // Whether a procedure's USES list names the block.
    bool UsesNames(int procedure, const std::string& block) const;

    // ---- Operands
    int Evaluate(const std::string& text, std::int32_t* value, int* type);
    int EvaluateInteger(const std::string& text, std::int32_t* value);
    int ParseRange(int symbol, const std::string& text, std::int64_t* first, std::int64_t* last);
    // A Boolean array operand: a literal or name[range].
    int ArrayOperand(const std::string& text, JamBitsOperand* out);
    void FreeTemporaries();

    IJamHost& host;
    const std::uint8_t* text;
    std::int32_t size;
    std::int32_t position = 0;
    std::int32_t statementStart = 0;
    std::int32_t statementEnd = 0;
    int version = 0;
    int phase = 0;
    int currentBlock = -1;
    bool usesFlag = false;
    std::string action;
    bool haveAction;
    std::vector<std::string> definitions;
    JamMemory memory;
    JamSymbolTable symbols;
    JamExpression expression;
    JamTap tap;

private:
    std::vector<std::unique_ptr<std::vector<std::uint32_t>>> m_temporaries;
    std::int64_t m_temporaryBytes = 0;
    int NewTemporary(std::int64_t bits, std::vector<std::uint32_t>** out);
};

// Helpers for the statement text.
namespace JamText {
std::string Trim(const std::string& text);
// The parts between top-level commas (outside brackets, parentheses and strings).
std::vector<std::string> SplitTopLevel(const std::string& text, char separator);
// The position of word as a whole word (between non-name characters) at or after from; npos when none.
size_t FindWord(const std::string& text, const std::string& word, size_t from = 0);
// The leading name characters.
std::string LeadingName(const std::string& text);
} // namespace JamText
