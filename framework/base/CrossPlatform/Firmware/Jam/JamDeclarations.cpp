/*
 * Runs the statements that create and change variables and arrays, handing back a status code at
 * the first failure. Declare splits a declaration into name, dimension and initial data, defines
 * the symbol and, for an array with data, allocates storage before LoadInitialData fills it. When
 * the statement text was cut short, ReadDataFromText goes back to the program text for the data.
 * Assign copies bit ranges itself and sends single values through Store. All of them work on the
 * symbols, position and version held by the shared run context.
 */
#include "Firmware/Jam/JamDeclarations.h"

#include "Firmware/Jam/JamArrayData.h"
#include "Firmware/Jam/JamRunContext.h"
#include "Firmware/Jam/JamStatus.h"

#include <algorithm>
#include <cctype>

namespace {

// Only the text is upper-cased, so word must already be in capitals. The word has to be followed
// by a space: "bin 0101" matches BIN, while "BIN" alone or "BINARY 1" does not.
bool StartsWithWord(const std::string& text, const char* word)
{
    const size_t n = std::char_traits<char>::length(word);
    if (text.size() <= n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::toupper((unsigned char)text[i]) != word[i])
            return false;
    }
    return text[n] == ' ';
}

// Drops only the space character; tabs and line breaks stay in the result.
std::string WithoutSpaces(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != ' ')
            out.push_back(c);
    }
    return out;
}

} // namespace

// A missing final ';' means the statement was cut short, which is accepted only for an array with
// initial data, since that data can be read again from the program text. The statement must hold
// at least the seven characters of its keyword, because substr throws when the start lies past the
// end.
int JamDeclarations::Declare(const std::string& statement, bool isBoolean)
{
    const bool whole = !statement.empty() && statement.back() == ';';
    // After the keyword: name [ '[' dimension ']' ] [ '=' data ] ';'
    std::string rest = JamText::Trim(statement.substr(isBoolean ? 7 : 7));
    if (!whole && rest.find('=') == std::string::npos)
        return kJamSyntax;
    if (whole)
        rest.pop_back();
    // A '[' counts as the array bracket only when it comes before the '='. In "X = A[2]" it
    // belongs to the initial value, so X is a plain variable.
    const size_t equals = rest.find('=');
    const size_t bracket = rest.find('[');
    const bool isArray = bracket != std::string::npos && (equals == std::string::npos || bracket < equals);
    const std::string name = JamText::Trim(rest.substr(0, isArray ? bracket : equals));
    const std::int32_t offset = m_run.statementStart;

    if (!isArray) {
        // A variable's value is taken from the statement text alone, so a statement that was cut
        // short cannot be used here.
        if (!whole)
            return kJamSyntax;
        std::int32_t value = 0;
        if (equals != std::string::npos) {
            int type = 0;
            // The value is evaluated before the name is defined, so a failing expression leaves no
            // new symbol behind.
            const int status = m_run.Evaluate(rest.substr(equals + 1), &value, &type);
            if (status != 0)
                return status;
            if (isBoolean ? !JamIsBooleanLike(type) : !JamIsIntegerLike(type))
                return kJamTypeMismatch;
            if (isBoolean)
                value = value ? 1 : 0;
        }
        return m_run.DefineSymbol(isBoolean ? kJamBooleanVariable : kJamIntegerVariable, name, value, offset,
                                  nullptr);
    }

    const size_t close = rest.find(']', bracket);
    if (close == std::string::npos)
        return kJamSyntax;
    const size_t dataEquals = rest.find('=', close);
    // Only blanks may stand between ']' and '=', or after ']' when there is no data.
    if (JamText::Trim(rest.substr(close + 1, dataEquals == std::string::npos ? std::string::npos
                                                                             : dataEquals - close - 1)) != "")
        return kJamSyntax;
    std::int32_t dimension = 0;
    int status = m_run.EvaluateInteger(rest.substr(bracket + 1, close - bracket - 1), &dimension);
    if (status != 0)
        return status;
    if (dimension < 1)
        return kJamBounds;
    int symbol = -1;
    status = m_run.DefineSymbol(isBoolean ? kJamBooleanArray : kJamIntegerArray, name, 0, offset, &symbol);
    if (status != 0)
        return status;
    JamSymbol& s = m_run.symbols.At(symbol);
    // A declaration run again keeps the storage it made the first time.
    if (s.record >= 0 || (isBoolean && s.kind != kJamBooleanArray))
        return kJamSuccess;
    // Storage has to exist before any data is loaded, as LoadInitialData looks up the symbol's
    // record without checking that it has one.
    status = m_run.symbols.AllocateArray(symbol, dimension);
    if (status != 0 || dataEquals == std::string::npos)
        return status;
    // The change of kind makes Assign and Store refuse later writes. An integer array keeps its
    // kind even with initial data, so its elements can still be assigned.
    if (isBoolean)
        m_run.symbols.At(symbol).kind = kJamBooleanArrayConst;
    return LoadInitialData(symbol, rest.substr(dataEquals + 1), isBoolean, whole);
}

// Makes two passes over one stretch of text: the first finds the '=', the second collects what
// follows up to and including ';'. The read position ends at statementEnd, so execution can go on
// after the statement.
int JamDeclarations::ReadDataFromText(std::string* data)
{
    if (m_run.SetPosition(m_run.statementStart) != 0)
        return kJamFileAccess;
    bool comment = false;
    bool quoted = false;
    // Forward to the '=' outside comments and strings.
    for (;;) {
        const int c = m_run.NextByte();
        if (c < 0)
            return kJamEndOfFile;
        // A comment runs from an apostrophe to the end of the line, so an '=' inside it must not
        // end the search. The same flag serves the second loop.
        if (comment) {
            comment = c != '\n' && c != '\r';
            continue;
        }
        if (quoted) {
            quoted = c != '"';
            continue;
        }
        if (c == '\'')
            comment = true;
        else if (c == '"')
            quoted = true;
        else if (c == '=')
            break;
    }
    data->clear();
    for (;;) {
        const int c = m_run.NextByte();
        if (c < 0)
            return kJamEndOfFile;
        if (comment) {
            comment = c != '\n' && c != '\r';
            continue;
        }
        if (c == '\'') {
            comment = true;
            continue;
        }
        if (std::isspace(c))
            continue;
        // The data can never be longer than the program itself, which bounds the growth of the
        // string.
        if (int(data->size()) >= m_run.size)
            return kJamInternal;
        data->push_back(char(c));
        if (c == ';')
            break;
    }
    // A failed move is tolerated when the statement ends exactly at the end of the program; the
    // position is then set directly below.
    if (m_run.SetPosition(m_run.statementEnd) != 0 && m_run.statementEnd != m_run.size)
        return kJamFileAccess;
    m_run.position = m_run.statementEnd;
    return kJamSuccess;
}

// Works out the data format from the start of the data, then either evaluates a comma list here or
// passes the packed text to the JamArrayData loader for that format. The symbol must already have
// its record. Format 0 means that no format was recognised.
int JamDeclarations::LoadInitialData(int symbol, const std::string& given, bool isBoolean, bool whole)
{
    JamHeapRecord& record = m_run.symbols.Record(m_run.symbols.At(symbol).record);
    const std::string leading = JamText::Trim(given);
    const int version = m_run.version;
    int format = 0;
    size_t skip = 0;
    // Integer arrays take only a list. For Boolean arrays, version 2 marks the format with one
    // character, while other versions use a format word, or a list when the data starts with a
    // digit.
    if (!isBoolean)
        format = JamArrayData::kList;
    else if (version == 2) {
        const char c = leading.empty() ? 0 : leading[0];
        format = c == '#'   ? JamArrayData::kBin
                 : c == '$' ? JamArrayData::kHex
                 : c == '@' ? JamArrayData::kAca
                            : 0;
        skip = 1;
    } else if (!leading.empty() && std::isdigit((unsigned char)leading[0])) {
        format = JamArrayData::kList;
    } else {
        static const struct
        {
            const char* word;
            int format;
        } kWords[] = {{"BIN", JamArrayData::kBin},
                      {"HEX", JamArrayData::kHex},
                      {"RLC", JamArrayData::kRlc},
                      {"ACA", JamArrayData::kAca}};
        for (const auto& w : kWords) {
            if (StartsWithWord(leading, w.word)) {
                format = w.format;
                // Three letters and the space that StartsWithWord has already required.
                skip = 4;
            }
        }
    }
    if (format == 0)
        return kJamSyntax;
    record.format = format;

    std::string data;
    if (whole) {
        // Declare took the ';' off, and it is put back so that both sources give data with the
        // same ending.
        data = leading.substr(skip) + ";";
    } else {
        // The text read again has lost its whitespace, so a format word takes three characters
        // here, not the four skipped above. The min keeps substr within a string that is shorter
        // than the marker.
        std::string fromText;
        const int status = ReadDataFromText(&fromText);
        if (status != 0)
            return status;
        // Past the format marker: '#', '$', '@' or the format word.
        data = fromText.substr(std::min(fromText.size(), format == JamArrayData::kList ? size_t(0)
                                                         : version == 2                ? size_t(1)
                                                                                       : size_t(3)));
    }
    record.dataOffset = m_run.statementStart;

    if (format == JamArrayData::kList) {
        if (data.empty() || data.back() != ';')
            return kJamSyntax;
        std::vector<std::string> items = JamText::SplitTopLevel(data.substr(0, data.size() - 1), ',');
        // With dimension 2, the data "1,2," leaves a blank third item. For integer arrays this is
        // reported as a bounds error, and any other wrong count as a syntax error.
        if (!isBoolean && items.size() > size_t(record.dimension) && JamText::Trim(items.back()).empty())
            return kJamBounds; // a ',' after the last item
        if (items.size() != size_t(record.dimension))
            return kJamSyntax;
        for (size_t i = 0; i < items.size(); ++i) {
            std::int32_t value = 0;
            int type = 0;
            // Items are stored as they are evaluated, so an error in a later item leaves the
            // earlier ones written.
            const int status = m_run.Evaluate(items[i], &value, &type);
            if (status != 0)
                return status;
            if (isBoolean ? !JamIsBooleanLike(type) : !JamIsIntegerLike(type))
                return kJamTypeMismatch;
            if (isBoolean)
                record.SetBit(std::int64_t(i), value != 0);
            else
                record.words[i] = std::uint32_t(value);
        }
        // Version 2 lists integers from the highest index down. Three items "1,2,3" are first
        // stored in reading order, and after the reversal word 0 holds 3.
        if (!isBoolean && version == 2)
            std::reverse(record.words.begin(), record.words.end());
        return kJamSuccess;
    }
    const std::string packed = WithoutSpaces(data);
    switch (format) {
    case JamArrayData::kBin:
        return JamArrayData::LoadBin(record, packed, version);
    case JamArrayData::kHex:
        return JamArrayData::LoadHex(record, packed, version, whole);
    case JamArrayData::kRlc:
        return JamArrayData::LoadRlc(record, packed);
    default:
        return JamArrayData::LoadAca(record, packed, version);
    }
}

// Handles two forms: a target with empty brackets or a ".." range copies bits from another array
// operand, and anything else evaluates one value and stores it. The first '=' splits the text, so
// a "==" in the source is left intact.
int JamDeclarations::Assign(const std::string& text)
{
    std::string body = JamText::Trim(text);
    if (body.empty() || body.back() != ';')
        return kJamSyntax;
    body.pop_back();
    const size_t equals = body.find('=');
    if (equals == std::string::npos)
        return kJamSyntax;
    const std::string target = JamText::Trim(body.substr(0, equals));
    const std::string source = body.substr(equals + 1);
    const size_t open = target.find('[');
    if (open != std::string::npos) {
        const size_t close = target.rfind(']');
        if (close == std::string::npos || close < open || close + 1 != target.size())
            return kJamSyntax;
        const std::string inside = target.substr(open + 1, close - open - 1);
        if (JamText::Trim(inside).empty() || inside.find("..") != std::string::npos) {
            int symbol = -1;
            int status = m_run.FindSymbol(JamText::Trim(target.substr(0, open)), &symbol);
            if (status != 0)
                return status;
            JamSymbol& s = m_run.symbols.At(symbol);
            if (s.kind == kJamBooleanArrayConst || s.kind == kJamIntegerArrayConst)
                return kJamConstantAssignment;
            // Only Boolean arrays can be written as a range. An integer array gives a syntax error
            // and a plain variable a type mismatch.
            if (s.kind != kJamBooleanArray)
                return s.kind == kJamIntegerArray ? kJamSyntax : kJamTypeMismatch;
            if (s.record < 0)
                return kJamInternal;
            std::int64_t first = 0;
            std::int64_t last = 0;
            if (JamText::Trim(inside).empty()) {
                // Empty brackets stand for the whole array, from index 0 to the last.
                last = m_run.symbols.Record(s.record).dimension - 1;
            } else {
                status = m_run.ParseRange(symbol, inside, &first, &last);
                if (status != 0)
                    return status;
            }
            if (last < first)
                return kJamBounds;
            JamBitsOperand from;
            status = m_run.ArrayOperand(source, &from);
            if (status != 0)
                return status;
            // The shorter side decides the length. A target range of eight bits with a source of
            // four changes the first four and leaves the rest as they were.
            const std::int64_t count = std::min(last - first + 1, from.Length());
            if (count < 1)
                return kJamBounds;
            JamHeapRecord& record = m_run.symbols.Record(s.record);
            // Through a copy: the source may be the same array.
            std::vector<bool> bits(static_cast<size_t>(count), false);
            // Bits are packed 32 to a word, lowest first: bit 37 is bit 5 of word 1, as 37 >> 5 is
            // 1 and 37 & 31 is 5.
            for (std::int64_t i = 0; i < count; ++i)
                bits[size_t(i)] =
                    ((*from.words)[size_t((from.first + i) >> 5)] >> ((from.first + i) & 31)) & 1U;
            for (std::int64_t i = 0; i < count; ++i)
                record.SetBit(first + i, bits[size_t(i)]);
            return kJamSuccess;
        }
    }
    // The source is evaluated before Store looks at the target, so an error in the source is the
    // one reported.
    std::int32_t value = 0;
    int type = 0;
    const int status = m_run.Evaluate(source, &value, &type);
    if (status != 0)
        return status;
    return Store(target, value, type);
}

// The target may be a variable or an array element. The type given must suit the target's kind,
// and nothing is written unless every check passes.
int JamDeclarations::Store(const std::string& targetText, std::int32_t value, int type)
{
    const std::string target = JamText::Trim(targetText);
    const size_t open = target.find('[');
    int symbol = -1;
    // Without a bracket, open is npos and substr takes the whole target as the name.
    int status = m_run.FindSymbol(JamText::Trim(target.substr(0, open)), &symbol);
    if (status != 0)
        return status;
    JamSymbol& s = m_run.symbols.At(symbol);
    if (open == std::string::npos) {
        if (s.kind == kJamIntegerVariable && JamIsIntegerLike(type)) {
            s.value = value;
            return kJamSuccess;
        }
        if (s.kind == kJamBooleanVariable && JamIsBooleanLike(type)) {
            // Any nonzero value is stored as 1.
            s.value = value ? 1 : 0;
            return kJamSuccess;
        }
        return kJamTypeMismatch;
    }
    // Searching from the end pairs the first '[' with the last ']', so an index that itself uses
    // an array, as in A[B[1]], is taken whole.
    const size_t close = target.rfind(']');
    if (close == std::string::npos || close < open || close + 1 != target.size())
        return kJamSyntax;
    if (s.kind == kJamIntegerArrayConst || s.kind == kJamBooleanArrayConst)
        return kJamConstantAssignment;
    if (s.kind != kJamIntegerArray && s.kind != kJamBooleanArray)
        return kJamTypeMismatch;
    if (s.record < 0)
        return kJamInternal;
    std::int32_t index = 0;
    status = m_run.EvaluateInteger(target.substr(open + 1, close - open - 1), &index);
    if (status != 0)
        return status;
    JamHeapRecord& record = m_run.symbols.Record(s.record);
    // Valid indexes run from 0 to dimension - 1.
    if (index < 0 || index >= record.dimension)
        return kJamBounds;
    if (s.kind == kJamIntegerArray) {
        if (!JamIsIntegerLike(type))
            return kJamTypeMismatch;
        record.words[size_t(index)] = std::uint32_t(value);
    } else {
        if (!JamIsBooleanLike(type))
            return kJamTypeMismatch;
        record.SetBit(index, value != 0);
    }
    return kJamSuccess;
}
