/*
 * Writes HTML text and tags to a device or to a growing memory block, by way of one line buffer.
 * Either Begin function for the output must run first. Text is escaped where asked, and its
 * characters all end up in PutHtmlChar, which decides where a long line may break, while
 * FlushHtmlLine adds indentation and line end and passes the line on. A tag is written whole by
 * PutHtmlTag, or in the order BeginHtmlTag, PutHtmlAttr, EndHtmlTagEx, with inTag holding back
 * line ends in between. The last line stays in the buffer until the caller flushes it.
 */
#include "TeskHtmlSink.h"

#include "TeskCodePage.h"
#include "TeskContext.h"
#include "TeskLibrary.h"
#include "TeskTables.h"

#include <QByteArray>
#include <QIODevice>
#include <QTextCodec>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

namespace {

constexpr int NumericReferencesFlag = 0x2000000;
constexpr int EightBitOutputFlag = 0x40000000;
constexpr int ApostropheReferenceFlag2 = 0x100;
// Either bit is enough to make FlushHtmlLine leave out the CR LF.
constexpr int NoLineEndsFlags2 = 0x40 | 0x4000;
constexpr int BulletAsEntityEditorFlag = 0x20000;
constexpr int SymbolCharSet = 2;

// Writes text raw with the line kept whole around it (a reference or the
// spaces of a tab).
int PutUnbroken(TeskContext* context, HtmlWriteState& state, const char* text)
{
    // The caller's setting comes back: the character walk keeps the whole
    // line unbroken, and a line end there would put a blank into the text.
    const int kept = state.noLineEnd;
    state.noLineEnd = 1;
    // The buffer may still be flushed within the text, but the pieces then join without a line
    // end.
    const int result = TeskHtmlSink::PutHtmlRaw(context, state, text);
    state.noLineEnd = kept;
    return result;
}

const char* NonBreakingSpace(const TeskContext* context)
{
    return (context->flags & NumericReferencesFlag) ? "&#160;" : "&nbsp;";
}

// Codes written as decimal references when numeric references are asked for.
bool IsNumericOnly(int code)
{
    switch (code) {
    case 133:
    case 145:
    case 146:
    case 147:
    case 148:
    case 150:
    case 151:
        return true;
    default:
        return code >= 160 && code <= 255;
    }
}

// Characters of the symbol fonts' private area, written as the characters
// they stand for.
int MapSymbolCode(int code)
{
    switch (code) {
    case 0xF0A7:
        return 0xA7;
    case 0xF0D8:
        return 0xD8;
    case 0xF076:
        return 0x76;
    case 0xF0B7:
    case 0x25CF:
        return 0xB7;
    case 0xF0FC:
        return 0xFC;
    case 0xF071:
        return 0x71;
    default:
        // Both bounds are exclusive: 0xF041 becomes 0x41, while 0xF000 and 0xF0FF stay as they
        // are.
        return code > 0xF000 && code < 0xF0FF ? code & 0xFF : code;
    }
}

QByteArray DecimalReference(int code)
{
    char text[16] = {'&', '#'};
    // The limit keeps a byte back for the semicolon; the longest int, 11 characters with its sign,
    // fits before it.
    char* end = std::to_chars(text + 2, text + sizeof(text) - 1, code).ptr;
    *end++ = ';';
    return QByteArray(text, int(end - text));
}

// The bytes of a character in the output character set, or a decimal
// reference when the set lacks it.
QByteArray InOutputCharset(int outCharset, int code)
{
    // Codes below 128 are written as references too, as is any code when the index lies outside
    // the table.
    if (outCharset < 0 || outCharset >= TeskTables::CharSetCount() || code < 128)
        return DecimalReference(code);
    QTextCodec* codec = TeskCodePage::ForCharSet(TeskTables::CharSetAt(outCharset).charSet);
    // The first flag makes a character that the set lacks detectable, and the second keeps the
    // codec from putting a byte-order mark before the character.
    QTextCodec::ConverterState converter(QTextCodec::ConvertInvalidToNull | QTextCodec::IgnoreHeader);
    const QChar character{char16_t(code)};
    const QByteArray bytes = codec->fromUnicode(&character, 1, &converter);
    if (converter.invalidChars > 0 || bytes.isEmpty() || bytes.size() > 10 || bytes.contains('\0'))
        return DecimalReference(code);
    return bytes;
}

// An ampersand that already starts a reference: "&name;" or "&#...;" with
// the semicolon 3 to 6 characters on.
bool StartsReference(const char16_t* text)
{
    // "&lt;" has its semicolon at 3 and "&#8364;" at 6, the two ends of the accepted range.
    for (int i = 1; i <= 6 && text[i]; ++i) {
        if (text[i] == u';')
            return i >= 3;
    }
    return false;
}

// Answers 0, so that a failing method can report and return in one statement.
int Report(TeskContext* context, const char* message, int code)
{
    TeskLibrary::Instance().ReportError(context, message, code);
    return 0;
}

bool IsFontName(const char* name)
{
    return qstricmp(name, "font") == 0;
}

} // namespace

int TeskHtmlSink::BeginMemoryOutput(TeskContext* context, HtmlWriteState& state)
{
    state.toMemory = 1;
    state.outFile = nullptr;
    // One byte more than memCapacity says is allocated, here and when the block grows. The
    // functions here write no terminator, so memLength is the true length.
    state.memHandle = TeskGlobalMemory::Alloc(FirstMemoryCapacity + 1);
    state.memData = state.memHandle ? TeskGlobalMemory::Lock(state.memHandle) : nullptr;
    if (!state.memData)
        return Report(context, "Out of memory in FlushHtmlLine", 1);
    state.memCapacity = FirstMemoryCapacity;
    state.memLength = 0;
    return 1;
}

void TeskHtmlSink::BeginFileOutput(HtmlWriteState& state, QIODevice* file)
{
    // The device is neither opened nor closed here and must outlive the writing.
    state.toMemory = 0;
    state.outFile = file;
}

int TeskHtmlSink::FlushHtmlLine(TeskContext* context, HtmlWriteState& state)
{
    // lineContinues is set when the last flush wrote no line end. The output then stands in the
    // middle of a line, where indentation would put blanks into the text.
    const bool lineEnded = state.lineContinues == 0;
    if (state.lineLength == 0)
        return 1;
    // Put back on each failure. As lineLength is cleared only at the end, the line also stays in
    // the buffer.
    const int keptContinues = state.lineContinues;
    state.lineContinues = 0;
    int length = state.lineLength;
    if (state.noLineEnd || state.inTag || state.noWrap || (context->flags2 & NoLineEndsFlags2)) {
        state.lineContinues = 1;
    } else {
        // A full buffer can get here too, so lineBuf needs room for two bytes beyond LineCapacity.
        state.lineBuf[length++] = '\r';
        state.lineBuf[length++] = '\n';
    }
    // Deeper levels than the indentation holds indent as its deepest.
    const int indent = lineEnded ? std::min(std::max(state.indentLevel, 0), MaxIndentLevels) * 4 : 0;
    // Four blanks for each level, so level 3 gives 12.
    const QByteArray blanks(indent, ' ');

    if (!state.outFile && !state.memHandle) {
        state.lineContinues = keptContinues;
        return Report(context, "Write Error (FlushHtmlLine)", 5);
    }
    if (state.outFile) {
        if (indent > 0 && state.outFile->write(blanks) != indent) {
            state.lineContinues = keptContinues;
            return Report(context, "Write Error (FlushHtmlLine)", 5);
        }
        if (state.outFile->write(state.lineBuf, length) != length) {
            state.lineContinues = keptContinues;
            return Report(context, "Write Error (FlushHtmlLine(a))", 5);
        }
    } else {
        // Summed in 64 bits, as the total could exceed an int.
        const qint64 needed = qint64(state.memLength) + indent + length;
        if (needed > state.memCapacity) {
            // Grows by a quarter, or to the size needed if that is more: from 1000 with 1300
            // needed, 1250 is too small and 1300 is taken.
            qint64 capacity = qint64(state.memCapacity) + state.memCapacity / 4;
            capacity = std::max(capacity, needed);
            // The block may move when it grows, so it is unlocked first and memData is fetched
            // anew afterwards. The bound keeps the added byte from overflowing an int.
            TeskGlobalMemory::Unlock(state.memHandle);
            char* data = capacity < INT_MAX && TeskGlobalMemory::ReAlloc(state.memHandle, int(capacity) + 1)
                             ? TeskGlobalMemory::Lock(state.memHandle)
                             : nullptr;
            if (!data) {
                // The block as it was stays the caller's.
                state.memData = TeskGlobalMemory::Lock(state.memHandle);
                state.lineContinues = keptContinues;
                return Report(context, "Out of memory in FlushHtmlLine", 1);
            }
            state.memData = data;
            state.memCapacity = int(capacity);
        }
        std::memcpy(state.memData + state.memLength, blanks.constData(), size_t(indent));
        std::memcpy(state.memData + state.memLength + indent, state.lineBuf, size_t(length));
        state.memLength += indent + length;
    }
    // Reached only after the whole line was written.
    state.lineLength = 0;
    return 1;
}

int TeskHtmlSink::PutHtmlChar(TeskContext* context, HtmlWriteState& state, unsigned char byte)
{
    // Code 28 marks a place without visible text; it writes nothing and counts as success.
    if (byte == 28)
        return 1;
    if (!state.noWrap) {
        // Outside a tag a long line breaks after a blank, where a line end adds no new gap. From
        // column 1981 on it may also break just before an escaped character.
        const bool afterBlank = state.lineLength > 0 && state.lineBuf[state.lineLength - 1] == ' ';
        if (!state.inTag && state.lineLength >= SoftBreakColumn
            && (afterBlank || (state.escapeStart && state.lineLength >= 1981))) {
            if (!FlushHtmlLine(context, state))
                return 0;
        }
        // Flushes early, so that a reference or backslash sequence starting this close to the end
        // does not get split.
        if ((byte == '\\' && state.lineLength >= 1990) || (byte == '&' && state.lineLength >= 1980)) {
            if (!FlushHtmlLine(context, state))
                return 0;
        }
    }
    if (state.lineLength >= HtmlWriteState::LineCapacity) {
        // An over-long line goes on in pieces, with nothing inserted.
        const int kept = state.noLineEnd;
        state.noLineEnd = 1;
        const int flushed = FlushHtmlLine(context, state);
        state.noLineEnd = kept;
        if (!flushed)
            return 0;
    }
    state.lineBuf[state.lineLength++] = char(byte);
    // Holds for the first character of a reference alone; left set, it would allow a break inside
    // the reference.
    state.escapeStart = 0;
    return 1;
}

int TeskHtmlSink::BreakLongHtmlLine(TeskContext* context, HtmlWriteState& state)
{
    if (!state.noWrap && !state.inTag && state.lineLength > LongLineColumn)
        return FlushHtmlLine(context, state);
    return 1;
}

int TeskHtmlSink::PutHtmlText(TeskContext* context, HtmlWriteState& state, const char* text, bool escape)
{
    // A null text writes nothing and succeeds.
    for (const char* c = text; c && *c; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        // The zeros mean that no following character is known and that bytes from 128 up are read
        // with character set 0.
        const int written = escape ? PutHtmlEscapedChar(context, state, byte, 0, 0, 0, 0, 0, 0, 0)
                                   : PutHtmlChar(context, state, byte);
        if (!written)
            return 0;
    }
    return 1;
}

int TeskHtmlSink::PutHtmlRaw(TeskContext* context, HtmlWriteState& state, const char* text)
{
    return PutHtmlText(context, state, text, false);
}

int TeskHtmlSink::PutHtmlCharW(TeskContext* context, HtmlWriteState& state, char16_t character)
{
    // Goes out as a single byte without escaping; PutHtmlTextW sends such characters elsewhere
    // when it has to escape.
    if (character < 256)
        return PutHtmlChar(context, state, static_cast<unsigned char>(character));
    return PutUnbroken(context, state, DecimalReference(character).constData());
}

int TeskHtmlSink::PutHtmlRawW(TeskContext* context, HtmlWriteState& state, const char16_t* text)
{
    for (const char16_t* c = text; c && *c; ++c) {
        if (!PutHtmlCharW(context, state, *c))
            return 0;
    }
    return 1;
}

int TeskHtmlSink::PutHtmlTextW(TeskContext* context, HtmlWriteState& state, const char16_t* text, bool escape)
{
    for (const char16_t* c = text; c && *c; ++c) {
        // UTF-16 text: a character 128-255 is that character, not a byte of
        // a code page.
        const int written = escape && *c < 256
                                ? PutHtmlEscapedChar(context, state, static_cast<unsigned char>(*c), 0, 0,
                                                     *c >= 128 ? 1 : 0, 0, 0, 0, 0)
                                : PutHtmlCharW(context, state, *c);
        if (!written)
            return 0;
    }
    return 1;
}

int TeskHtmlSink::PutHtmlQuotedTextW(TeskContext* context, HtmlWriteState& state, const char16_t* text, bool quote)
{
    // An empty text writes nothing at all, not even the quotes.
    if (!text || !*text)
        return 1;
    // Keeps PutHtmlEscapedChar from turning blanks into no-break spaces, which would change the
    // value.
    state.inQuotedValue = 1;
    // With quote set, the whole text is escaped and its own double quotes are left out. Without
    // it, the text brings its quotes along and only what lies between them is escaped: in
    // href="a<b" the "<" becomes "&lt;" and href= is written as it is.
    bool escaping = quote;
    int result = quote ? PutHtmlChar(context, state, '"') : 1;
    for (const char16_t* c = text; result && *c; ++c) {
        if (*c == u'"') {
            if (!quote) {
                result = PutHtmlChar(context, state, '"');
                escaping = !escaping;
            }
            continue;
        }
        if (escaping && *c < 256) {
            if (*c == u'&' && StartsReference(c))
                result = PutHtmlChar(context, state, '&');
            else
                result = PutHtmlEscapedChar(context, state, static_cast<unsigned char>(*c), 0, 0,
                                            *c >= 128 ? 1 : 0, 0, 0, 0, 0);
        } else {
            result = PutHtmlCharW(context, state, *c);
        }
    }
    if (result && quote)
        result = PutHtmlChar(context, state, '"');
    // Cleared after a failure as well, or later text would be treated as part of a value.
    state.inQuotedValue = 0;
    return result;
}

int TeskHtmlSink::PutHtmlEscapedChar(TeskContext* context, HtmlWriteState& state, unsigned char character,
                                     unsigned char /*previous*/, unsigned char next, quint16 unicodeBase,
                                     quint16 /*previousBase*/, int fontCharSet, int line, int column)
{
    // Tells PutHtmlChar that the next character begins an escaped form, before which a nearly full
    // line may break.
    state.escapeStart = 1;
    // Code 6 is the scanner's soft hyphen; as 173 it takes the path for characters from 128 up.
    if (character == 6)
        character = 173;

    switch (character) {
    case '<':
        return PutHtmlRaw(context, state, "&lt;");
    case '>':
        return PutHtmlRaw(context, state, "&gt;");
    case '&':
        return PutHtmlRaw(context, state, "&amp;");
    case '"':
        return PutHtmlRaw(context, state, "&quot;");
    // Code 23 stands for a hyphen at which a line must not break.
    case 23:
        return PutHtmlRaw(context, state, "&#8209;");
    case '\'':
        if (context->flags2 & ApostropheReferenceFlag2)
            return PutHtmlRaw(context, state, "&#39;");
        break;
    case 176:
        // With a Unicode base the code may be another character, so the choice is left to the
        // general path below.
        if (unicodeBase == 0 && !(context->flags & NumericReferencesFlag))
            return PutHtmlRaw(context, state, "&deg;");
        break;
    default:
        break;
    }

    if (character == 14
        || (character == ' ' && !state.inQuotedValue && (next == ' ' || state.spacesAsNbsp)))
        return PutUnbroken(context, state, NonBreakingSpace(context));

    if (character >= 128 || unicodeBase != 0) {
        // A base of 1 says that the character is its own code point. Any other base is added, so
        // 0x0400 and 0x10 give 0x0410. With 0 the byte is translated further down.
        int code = unicodeBase == 1 ? character : (unicodeBase + character) & 0xFFFF;
        // Must come before the translation by code page: byte 147 is in the list by its own
        // number, not by the code it turns into.
        const bool numericOnly = (context->flags & NumericReferencesFlag) && IsNumericOnly(code);
        // A byte of an 8-bit font is a character of the font's code page,
        // not the control character of the same number.
        if (unicodeBase == 0)
            code = TeskCodePage::ByteToUnicode(character, fontCharSet);
        code = MapSymbolCode(code);

        QByteArray text;
        // A name is tried first, unless 8-bit output or numeric references rule it out; a code
        // without a name falls through to the forms below.
        if (!(context->flags & EightBitOutputFlag) && !numericOnly
            && (fontCharSet == 0 || fontCharSet == 1 || !(context->flags & NumericReferencesFlag))) {
            if (const char* name = TeskTables::EntityName(code))
                text = QByteArray("&") + name + ';';
        }
        // Overrides whatever form was chosen above.
        if (code == 0xB7 && fontCharSet == SymbolCharSet && (state.editorFlags & BulletAsEntityEditorFlag))
            text = "&bull;";
        if (text.isEmpty() && (context->flags & EightBitOutputFlag)) {
            // The document's own byte in 8-bit output.
            const int byte = unicodeBase == 0 ? character : code;
            // A code outside 128 to 255 has no single byte here and is written in one of the forms
            // below.
            if (byte >= 128 && byte <= 255)
                text = QByteArray(1, char(byte));
        }
        if (text.isEmpty())
            text = state.outCharset < 0 ? DecimalReference(code) : InOutputCharset(state.outCharset, code);
        return PutUnbroken(context, state, text.constData());
    }

    if (character == '\t') {
        IKilnerEditor* editor = TeskLibrary::Instance().Editor();
        // Without an editor the width is unknown and the tab writes nothing.
        const int spaces = editor ? editor->KilnerGetTabSpaces(context->editorWnd, line, column) : 0;
        int result = 1;
        for (int i = 0; i < spaces && result; ++i)
            result = PutUnbroken(context, state, NonBreakingSpace(context));
        return result;
    }

    // No reference was started, so the permission to break before this character is withdrawn.
    state.escapeStart = 0;
    return PutHtmlChar(context, state, character);
}

// The result tells whether the set is multi-byte, not whether it was found: 128 gives page 932 and
// 1, 238 gives 1250 and 0, and an unknown set gives page 0 and 0.
int TeskHtmlSink::CharsetCodePage(int charSet, int* codePage)
{
    struct Page
    {
        int charSet;
        int codePage;
        bool multiByte;
    };
    static const Page pages[] = {
        {0, 1252, false},   {1, 1252, false},   {2, 42, false},     {77, 10000, false}, {128, 932, true},
        {129, 949, true},   {130, 1361, true},  {134, 936, true},   {136, 950, true},   {161, 1253, false},
        {162, 1254, false}, {163, 1258, false}, {177, 1255, false}, {178, 1256, false}, {186, 1257, false},
        {204, 1251, false}, {222, 874, false},  {238, 1250, false}, {255, 437, false},
    };
    for (const Page& page : pages) {
        if (page.charSet == charSet) {
            if (codePage)
                *codePage = page.codePage;
            return page.multiByte ? 1 : 0;
        }
    }
    if (codePage)
        *codePage = 0;
    return 0;
}

int TeskHtmlSink::BeginHtmlTag(TeskContext* context, HtmlWriteState& state, const char* name)
{
    // The line may end before the "<"; once inTag is set, no line end can get into the tag.
    if (!BreakLongHtmlLine(context, state))
        return 0;
    if (IsFontName(name))
        ++state.fontDepth;
    state.inTag = 1;
    return PutHtmlChar(context, state, '<') && PutHtmlRaw(context, state, name);
}

int TeskHtmlSink::PutHtmlAttr(TeskContext* context, HtmlWriteState& state, const char* name, const char* value)
{
    if (!PutHtmlChar(context, state, ' ') || !PutHtmlRaw(context, state, name))
        return 0;
    // A null value writes the bare attribute name, while an empty one is written with its quotes.
    if (!value)
        return 1;
    // A value with double quotes is put in single ones, and its own single quotes then become
    // "&#39;".
    const char quote = std::strchr(value, '"') ? '\'' : '"';
    state.inTag = 1;
    if (!PutHtmlChar(context, state, '=') || !PutHtmlChar(context, state, quote))
        return 0;
    // The value's markup characters are escaped, so that no value can end
    // its quotes or start a tag; a reference it already holds is kept.
    for (const char* c = value; *c; ++c) {
        const char* text = nullptr;
        switch (*c) {
        case '<':
            text = "&lt;";
            break;
        case '>':
            text = "&gt;";
            break;
        case '&': {
            // Takes at most seven bytes and leaves a zero behind them, enough for the six places
            // StartsReference looks at.
            char16_t probe[8] = {};
            for (int i = 0; i < 7 && c[i]; ++i)
                probe[i] = static_cast<unsigned char>(c[i]);
            if (!StartsReference(probe))
                text = "&amp;";
            break;
        }
        case '\'':
            if (quote == '\'')
                text = "&#39;";
            break;
        default:
            break;
        }
        const int written = text ? PutHtmlRaw(context, state, text)
                                 : PutHtmlChar(context, state, static_cast<unsigned char>(*c));
        if (!written)
            return 0;
    }
    return PutHtmlChar(context, state, quote);
}

int TeskHtmlSink::EndHtmlTagEx(TeskContext* context, HtmlWriteState& state, bool lineEnd, bool selfClosing)
{
    state.inTag = 1;
    const int result = PutHtmlRaw(context, state, selfClosing ? "/>" : ">");
    // Must be cleared before the flush, which would otherwise leave out the line end that was
    // asked for.
    state.inTag = 0;
    if (result && lineEnd && !state.noWrap)
        FlushHtmlLine(context, state);
    return result;
}

int TeskHtmlSink::EndHtmlTag(TeskContext* context, HtmlWriteState& state, bool lineEnd)
{
    return EndHtmlTagEx(context, state, lineEnd, false);
}

int TeskHtmlSink::PutHtmlTag(TeskContext* context, HtmlWriteState& state, const char* name, bool open,
                             bool lineEnd)
{
    // A line end before a closing tag would add white space to the element's content, so only an
    // opening tag may move to a new line.
    if (open && !BreakLongHtmlLine(context, state))
        return 0;
    // Start and end tags must balance for fontDepth to return to its old value; BeginHtmlTag
    // counts up as well.
    if (IsFontName(name))
        state.fontDepth += open ? 1 : -1;
    // No fixed buffer: a name of any length is written whole.
    QByteArray tag("<");
    if (!open)
        tag += '/';
    tag += name;
    tag += '>';
    // Set around the write, so that a long tag is not broken at a blank within it.
    state.inTag = 1;
    const int result = PutHtmlRaw(context, state, tag.constData());
    state.inTag = 0;
    if (result && lineEnd && !state.noWrap)
        FlushHtmlLine(context, state);
    return result;
}
