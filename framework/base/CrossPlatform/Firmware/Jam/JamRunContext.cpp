/*
 * Reads the program text, keeps the rules for defining and finding symbols, and turns operand text
 * into numbers, ranges and runs of bits. The evaluator is given FindSymbol as its name lookup, so
 * the scope rule of version 2 applies inside expressions too. Version, phase, current block and
 * usesFlag steer these methods, so they must be right before a name is resolved. Literals become
 * temporaries that draw on the same budget as the symbols and live until FreeTemporaries. The
 * JamText helpers cut statement text without evaluating it.
 */
#include "Firmware/Jam/JamRunContext.h"

#include "Firmware/Jam/IJamHost.h"
#include "Firmware/Jam/JamArrayData.h"
#include "Firmware/Jam/JamStatus.h"

#include <cctype>

// The text is held as a pointer, so the caller's buffer must outlive the run. Members are built in
// their declared order, which puts memory before the symbols and the TAP that take it, and the
// symbols before the evaluator. The lambda holds this, so it is valid only for this very object.
JamRunContext::JamRunContext(IJamHost& hostIn, const std::uint8_t* textIn, std::int32_t sizeIn,
                             std::int64_t workspace, std::string actionIn, bool haveActionIn,
                             std::vector<std::string> definitionsIn, std::int64_t memoryCap)
    : host(hostIn), text(textIn), size(sizeIn), action(std::move(actionIn)), haveAction(haveActionIn),
      definitions(std::move(definitionsIn)), memory(workspace, memoryCap), symbols(memory),
      expression(symbols, [this](const std::string& name, int* symbol) { return FindSymbol(name, symbol); }),
      tap(hostIn, memory)
{
}

int JamRunContext::NextByte()
{
    if (position < 0 || position >= size)
        return -1;
    const int c = text[position];
    // The position stays on the 255, so further calls keep answering -1 until SetPosition moves
    // it.
    if (c == 0xFF)
        return -1;
    ++position;
    return c;
}

// The offset just past the end is refused too, and a refused offset leaves the position as it was.
int JamRunContext::SetPosition(std::int64_t offset)
{
    if (offset < 0 || offset >= size)
        return -1;
    position = std::int32_t(offset);
    return 0;
}

// Counts from the start of the text on each call, so the cost grows with the offset.
std::int32_t JamRunContext::LineOf(std::int32_t offset) const
{
    std::int32_t line = 1;
    for (std::int32_t i = 0; i < offset && i < size; ++i) {
        if (text[i] == '\n')
            ++line;
    }
    return line;
}

// A declaration can run more than once, as in a loop, so a known name is an error only when it
// comes from another offset or with another kind. Otherwise the existing symbol is reused and its
// index returned.
int JamRunContext::DefineSymbol(int kind, const std::string& name, std::int32_t value, std::int32_t offset,
                                int* out)
{
    if (!JamSymbolTable::IsValidName(name))
        return kJamIllegalName;
    const int found = symbols.Find(name);
    if (found >= 0) {
        JamSymbol& s = symbols.At(found);
        bool sameKind = s.kind == kind;
        if (phase == 4 && ((kind == kJamIntegerArray && s.kind == kJamIntegerArrayConst) ||
                           (kind == kJamBooleanArray && s.kind == kJamBooleanArrayConst)))
            sameKind = true;
        if (s.offset != offset || !sameKind)
            return kJamRedefinedSymbol;
        // Outside version 2 a repeated declaration sets the value again. In version 2 it does so
        // only while a procedure is the current block, and not for procedures and data blocks
        // themselves; otherwise the symbol keeps its value.
        if (version != 2) {
            s.value = value;
        } else if (kind != kJamProcedure && kind != kJamDataBlock && currentBlock >= 0 &&
                   symbols.At(currentBlock).kind == kJamProcedure) {
            s.value = value;
        }
        if (out)
            *out = found;
        return kJamSuccess;
    }
    // A definition passed to the run replaces the initial value of a scalar variable when the
    // symbol is first added. Version 2 programs take no part in this.
    if (version != 2 && (kind == kJamIntegerVariable || kind == kJamBooleanVariable)) {
        std::int32_t defined = 0;
        if (DefinitionValue(name, &defined))
            value = defined;
    }
    const int index = symbols.Add(name, kind, value, offset, currentBlock);
    if (index < 0)
        return kJamOutOfMemory;
    if (out)
        *out = index;
    return kJamSuccess;
}

// Compares the block with the comma-separated items in the procedure's text record, exactly and
// after trimming spaces. A negative index, another kind of symbol or a procedure without a record
// counts as using nothing.
bool JamRunContext::UsesNames(int procedure, const std::string& block) const
{
    if (procedure < 0)
        return false;
    const JamSymbol& p = symbols.At(procedure);
    if (p.kind != kJamProcedure || p.record < 0)
        return false;
    for (const std::string& item : JamText::SplitTopLevel(symbols.Record(p.record).text, ',')) {
        if (JamText::Trim(item) == block)
            return true;
    }
    return false;
}

int JamRunContext::FindSymbol(const std::string& name, int* out)
{
    const int index = symbols.Find(name);
    if (index < 0)
        return kJamUndefinedSymbol;
    const JamSymbol& s = symbols.At(index);
    // The check concerns symbols owned by a block other than the current one. Symbols without an
    // owner pass, as does the current block's own symbol, and usesFlag lets procedures and data
    // blocks through but not the variables inside them.
    const bool block = s.kind == kJamProcedure || s.kind == kJamDataBlock;
    if (version == 2 && !(block && usesFlag) && s.scope >= 0 && s.scope != currentBlock &&
        index != currentBlock) {
        // A procedure must itself be in the list, while another symbol needs its owning block
        // there: a variable of data block D can be reached from procedure P only if P's list holds
        // D.
        const int wanted = s.kind == kJamProcedure ? index : s.scope;
        if (!UsesNames(currentBlock, symbols.At(wanted).name))
            return kJamScopeError;
    }
    *out = index;
    return kJamSuccess;
}

// Entries have the form name=value, so "count = -12" gives COUNT the value -12. Only the entry's
// name is raised to upper case, so the name passed in must already be. The first entry with that
// name decides: if its value is malformed the answer is false, and later entries are not tried.
bool JamRunContext::DefinitionValue(const std::string& name, std::int32_t* value) const
{
    for (const std::string& entry : definitions) {
        size_t i = 0;
        while (i < entry.size() && JamSymbolTable::IsNameCharacter((unsigned char)entry[i]))
            ++i;
        std::string key = entry.substr(0, i);
        for (char& c : key)
            c = char(std::toupper((unsigned char)c));
        if (key != name)
            continue;
        while (i < entry.size() && entry[i] == ' ')
            ++i;
        if (i >= entry.size() || entry[i] != '=')
            return false;
        ++i;
        while (i < entry.size() && entry[i] == ' ')
            ++i;
        bool negative = false;
        if (i < entry.size() && entry[i] == '-') {
            negative = true;
            ++i;
        }
        if (i >= entry.size() || !std::isdigit((unsigned char)entry[i]))
            return false;
        std::int64_t v = 0;
        while (i < entry.size() && std::isdigit((unsigned char)entry[i]) && v <= INT32_MAX)
            v = v * 10 + (entry[i++] - '0');
        *value = std::int32_t(negative ? -v : v);
        return true;
    }
    return false;
}

int JamRunContext::Evaluate(const std::string& operand, std::int32_t* value, int* type)
{
    return expression.Evaluate(operand, value, type);
}

int JamRunContext::EvaluateInteger(const std::string& operand, std::int32_t* value)
{
    int type = 0;
    const int status = Evaluate(operand, value, &type);
    if (status != 0)
        return status;
    return JamIsIntegerLike(type) ? kJamSuccess : kJamTypeMismatch;
}

// Version 2 puts the high index first, so there 7..0 becomes first 0 and last 7, while other
// versions write 0..7 for the same result. Both ends must lie inside the array, but first can
// still exceed last if the program wrote them the other way round; ArrayOperand swaps them in that
// case.
int JamRunContext::ParseRange(int symbol, const std::string& rangeText, std::int64_t* first,
                              std::int64_t* last)
{
    const JamSymbol& s = symbols.At(symbol);
    if (s.record < 0)
        return kJamInternal;
    const std::int64_t dimension = symbols.Record(s.record).dimension;
    const std::string trimmed = JamText::Trim(rangeText);
    if (trimmed.empty() && version == 2) {
        *first = 0;
        *last = dimension - 1;
        return kJamSuccess;
    }
    const size_t dots = trimmed.find("..");
    if (dots == std::string::npos)
        return kJamSyntax;
    std::int32_t a = 0;
    std::int32_t b = 0;
    int status = EvaluateInteger(trimmed.substr(0, dots), &a);
    if (status == 0)
        status = EvaluateInteger(trimmed.substr(dots + 2), &b);
    if (status != 0)
        return status;
    if (version == 2)
        std::swap(a, b);
    if (a < 0 || b < 0 || a >= dimension || b >= dimension)
        return kJamBounds;
    *first = a;
    *last = b;
    return kJamSuccess;
}

int JamRunContext::NewTemporary(std::int64_t bits, std::vector<std::uint32_t>** out)
{
    if (int(m_temporaries.size()) >= kTemporarySlots)
        return kJamInternal;
    // Rounds up to whole words and adds a spare one: 33 bits give 64 / 32 + 1 = 3 words, charged
    // as 12 bytes. Charging comes before the allocation, so a literal over the budget ends in a
    // status.
    const std::int64_t words = (bits + 31) / 32 + 1;
    if (!memory.Take(words * 4))
        return kJamOutOfMemory;
    m_temporaryBytes += words * 4;
    // Each vector sits behind its own pointer, so growing the list does not move words that an
    // operand already points at.
    m_temporaries.push_back(std::make_unique<std::vector<std::uint32_t>>(size_t(words), 0U));
    *out = m_temporaries.back().get();
    return kJamSuccess;
}

// Returns exactly what NewTemporary charged. Operands made from literals dangle afterwards, so
// call it only after the statement's last use of them; without it the slots run out after
// kTemporarySlots literals.
void JamRunContext::FreeTemporaries()
{
    m_temporaries.clear();
    memory.Give(m_temporaryBytes);
    m_temporaryBytes = 0;
}

// Tries the literal forms first and name[range] last. A literal is unpacked into a temporary from
// bit 0, while an array operand points straight at the words of its record, with no copy. A
// literal rejected halfway keeps its slot until FreeTemporaries.
int JamRunContext::ArrayOperand(const std::string& operandText, JamBitsOperand* out)
{
    const std::string t = JamText::Trim(operandText);
    if (t.empty())
        return kJamSyntax;
    std::vector<std::uint32_t>* words = nullptr;
    auto setBit = [&](std::int64_t i) { (*words)[size_t(i >> 5)] |= 1U << (i & 31); };
    // Outside version 2 a hexadecimal literal has no prefix and is known by its leading decimal
    // digit, so A5 has to be written 0A5.
    const bool hexLiteral =
        (version == 2 && t[0] == '$') || (version != 2 && std::isdigit((unsigned char)t[0]));
    if ((version == 2 && t[0] == '#') || hexLiteral) {
        const std::string digits = t.substr(hexLiteral && version != 2 ? 0 : 1);
        const int bitsPerDigit = hexLiteral ? 4 : 1;
        if (digits.empty())
            return kJamSyntax;
        const std::int64_t bits = std::int64_t(digits.size()) * bitsPerDigit;
        int status = NewTemporary(bits, &words);
        if (status != 0)
            return status;
        // The last digit holds the lowest bits.
        for (size_t k = 0; k < digits.size(); ++k) {
            // For $1A, digit A (k = 0) sets bits 1 and 3 and digit 1 (k = 1) sets bit 4, which
            // gives 0x1A.
            const int c = (unsigned char)digits[digits.size() - 1 - k];
            int v;
            if (hexLiteral) {
                v = std::isdigit(c)          ? c - '0'
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                             : -1;
            } else {
                v = c == '0' ? 0 : c == '1' ? 1 : -1;
            }
            if (v < 0)
                return kJamSyntax;
            for (int b = 0; b < bitsPerDigit; ++b) {
                if ((v >> b) & 1)
                    setBit(std::int64_t(k) * bitsPerDigit + b);
            }
        }
        out->words = words;
        out->symbol = -1;
        out->first = 0;
        out->last = bits - 1;
        return kJamSuccess;
    }
    if (version == 2 && t[0] == '@') {
        std::vector<std::uint8_t> packed;
        size_t at = 1;
        int status = JamArrayData::PackText(t, &at, false, &packed);
        if (status != 0)
            return status;
        if (JamText::Trim(t.substr(at)) != "")
            return kJamSyntax;
        std::vector<std::uint8_t> bytes;
        const std::int64_t length = JamArrayData::AcaUnpack(packed, &bytes, -1, 2);
        if (length <= 0)
            return kJamSyntax;
        status = NewTemporary(length * 8, &words);
        if (status != 0)
            return status;
        // Bytes are read lowest bit first: operand bit 10 is bit 2 of byte 1.
        for (std::int64_t i = 0; i < length * 8; ++i) {
            if ((bytes[size_t(i >> 3)] >> (i & 7)) & 1)
                setBit(i);
        }
        out->words = words;
        out->symbol = -1;
        out->first = 0;
        out->last = length * 8 - 1;
        return kJamSuccess;
    }
    if (version == 2 && t.compare(0, 5, "BOOL(") == 0 && t.back() == ')') {
        std::int32_t v = 0;
        // The 6 covers "BOOL(" and the closing parenthesis: BOOL(5) has 7 characters, which leaves
        // 1 for the expression.
        int status = EvaluateInteger(t.substr(5, t.size() - 6), &v);
        if (status != 0)
            return status;
        status = NewTemporary(32, &words);
        if (status != 0)
            return status;
        (*words)[0] = std::uint32_t(v);
        out->words = words;
        out->symbol = -1;
        out->first = 0;
        out->last = 31;
        return kJamSuccess;
    }
    const size_t open = t.find('[');
    if (open == std::string::npos)
        return kJamSyntax;
    // Searching from the right lets the range hold an indexed element of its own, as in
    // a[b[0]..7].
    const size_t close = t.rfind(']');
    if (close == std::string::npos || close < open || JamText::Trim(t.substr(close + 1)) != "")
        return kJamSyntax;
    int symbol = -1;
    int status = FindSymbol(JamText::Trim(t.substr(0, open)), &symbol);
    if (status != 0)
        return status;
    const JamSymbol& s = symbols.At(symbol);
    if (s.kind != kJamBooleanArray && s.kind != kJamBooleanArrayConst)
        return kJamTypeMismatch;
    if (s.record < 0)
        return kJamInternal;
    std::int64_t first = 0;
    std::int64_t last = 0;
    status = ParseRange(symbol, t.substr(open + 1, close - open - 1), &first, &last);
    if (status != 0)
        return status;
    // Bits are addressed upward from the lower index whichever way the range was written, so
    // Length is at least 1 here.
    if (last < first)
        std::swap(first, last);
    out->words = &symbols.Record(s.record).words;
    out->symbol = symbol;
    out->first = first;
    out->last = last;
    return kJamSuccess;
}

namespace JamText {

std::string Trim(const std::string& text)
{
    size_t a = 0;
    size_t b = text.size();
    while (a < b && text[a] == ' ')
        ++a;
    while (b > a && text[b - 1] == ' ')
        --b;
    return text.substr(a, b - a);
}

// Commas inside a[f(1,2)] or a quoted string do not split. There is always at least one part,
// possibly empty, so callers may read parts[0] unchecked; the parts are not trimmed.
std::vector<std::string> SplitTopLevel(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    int depth = 0;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '(' || c == '[')
            ++depth;
        else if ((c == ')' || c == ']') && depth > 0)
            --depth;
        else if (c == separator && depth == 0) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

// In "TOTAL TO 5" the search for TO rejects position 0, because a T follows it, and returns 6.
size_t FindWord(const std::string& text, const std::string& word, size_t from)
{
    for (size_t at = text.find(word, from); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool before = at == 0 || !JamSymbolTable::IsNameCharacter((unsigned char)text[at - 1]);
        const size_t end = at + word.size();
        const bool after = end >= text.size() || !JamSymbolTable::IsNameCharacter((unsigned char)text[end]);
        if (before && after)
            return at;
    }
    return std::string::npos;
}

std::string LeadingName(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && JamSymbolTable::IsNameCharacter((unsigned char)text[i]))
        ++i;
    return text.substr(0, i);
}

} // namespace JamText
