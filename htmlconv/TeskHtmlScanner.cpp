/*
 * Cuts an HTML character stream into words for a parser to take one at a time. Bytes come from a
 * device through a read-ahead buffer, or from a memory block, and bytes given back are served
 * first. GetHtmlChar handles byte-order marks and translation on top of that, and ScanHtmlWord
 * gathers text from it, handing over to ScanHtmlTag when a "<" really starts a tag. Position,
 * give-back stack, current word and element levels are all kept in HtmlData, so one input must be
 * read through one such object. A start tag also opens an element level, after the pending text
 * has been flushed.
 */
#include "TeskHtmlScanner.h"

#include "TeskContext.h"
#include "TeskHtmlCharDecoding.h"
#include "TeskLibrary.h"
#include "TeskReaderOutput.h"
#include "TeskTables.h"
#include "TeskText.h"

#include <QIODevice>

#include <cstring>

namespace {

// Tested after a character is stored, so a surrogate pair can carry the count one past it: 1989 +
// 2 = 1991.
constexpr int MaxTextWord = 1990;
constexpr int MaxScriptLine = 1999;
// Bit of context->flags that keeps a word made of a single blank, which ScanHtmlWord may otherwise
// drop.
constexpr int KeepLoneSpacesFlag = 0x100;
constexpr int MultiLineFieldType = 4;
// Stands for a no-break space in 8-bit text, so that it stays distinct from a blank that may be
// collapsed.
constexpr unsigned char NbspChar = 14;
constexpr unsigned char SoftHyphenChar = 6;
// Marks a position of data.word whose real UTF-16 unit is in data.wide at the same index.
constexpr unsigned char WidePlaceholder = 1;
constexpr unsigned char EmptyLinkChar = 28;

unsigned char LowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The loop stops when either text ends, so the last comparison holds only if both ended together:
// "amp" does not equal "ampx".
bool EqualNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        if (LowerAscii(static_cast<unsigned char>(*a)) != LowerAscii(static_cast<unsigned char>(*b)))
            return false;
    }
    return *a == *b;
}

// Whether the field being read is a multi-line text field.
bool InMultiLineField(const TeskContext* context, const HtmlData& data)
{
    // A negative index means that no form or field is open. All of these tests must pass before
    // the record array is touched.
    if (!context || data.currentForm < 0 || data.currentField < 0 || !context->fields ||
        data.currentField >= context->fieldCount)
        return false;
    int type = 0;
    // The type is the int at the start of the field's record. It is copied out because the records
    // are addressed as plain bytes, with no promise of alignment.
    std::memcpy(&type,
                static_cast<const char*>(context->fields) +
                    std::size_t(data.currentField) * TeskFieldRecordSize,
                sizeof type);
    return type == MultiLineFieldType;
}

// Overwrites currentChar, so a caller that still has to deliver another character must set
// currentChar again afterwards.
int GiveBack(TeskContext* context, HtmlData& data, unsigned char c)
{
    data.currentChar = c;
    return TeskHtmlScanner::UngetHtmlChar(context, data);
}

// Whether the input goes on with `pattern` (without regard to case); the
// input is left as it was.
bool InputContinuesWith(TeskContext* context, HtmlData& data, const char* pattern)
{
    const int length = int(std::strlen(pattern));
    // Bounds the pattern to 16 characters; the two in use have 7 and 6.
    unsigned char seen[16];
    int count = 0;
    bool match = true;
    while (count < length && TeskHtmlScanner::GetHtmlChar(context, data)) {
        seen[count] = data.currentChar;
        // Only the input is folded, so the pattern must be given in lower case.
        if (LowerAscii(seen[count]) != static_cast<unsigned char>(pattern[count]))
            match = false;
        ++count;
    }
    if (count < length)
        match = false;
    // The give-back stack returns the last byte pushed first, so the bytes go back in reverse to
    // be read again in their old order.
    for (int i = count - 1; i >= 0; --i)
        GiveBack(context, data, seen[i]);
    return match;
}

// Writes a code point into the current word at k: a byte below 256, else
// the placeholder with its UTF-16 unit(s). Answers the positions used.
int StoreWide(HtmlData& data, int k, std::uint32_t cp)
{
    if (cp <= 0xFFFF) {
        data.word[k] = char(WidePlaceholder);
        data.wide[k] = std::uint16_t(cp);
        data.wordHasWide = 1;
        return 1;
    }
    // With one position left a pair does not fit. Answering 0 with nothing written makes
    // ScanHtmlWord keep the reference as literal text.
    if (k + 2 > HtmlData::BufferSize)
        return 0;
    // U+1F600 leaves 0xF600 here; its upper bits 0x3D give 0xD83D and its lower ten bits 0x200
    // give 0xDE00.
    cp -= 0x10000;
    data.word[k] = char(WidePlaceholder);
    data.wide[k] = std::uint16_t(0xD800 + (cp >> 10));
    data.word[k + 1] = char(WidePlaceholder);
    data.wide[k + 1] = std::uint16_t(0xDC00 + (cp & 0x3FF));
    data.wordHasWide = 1;
    return 2;
}

// The five references read without the table, without regard to case; -1 otherwise.
int DirectReference(const char* name)
{
    if (EqualNoCase(name, "amp"))
        return '&';
    if (EqualNoCase(name, "lt"))
        return '<';
    if (EqualNoCase(name, "gt"))
        return '>';
    if (EqualNoCase(name, "quot"))
        return '"';
    // Gives code 14 and not 160, the same code that the numeric reference 160 is turned into
    // further down.
    if (EqualNoCase(name, "nbsp"))
        return NbspChar;
    return -1;
}

// The whole text must match, so "&ltx" is refused. The longest form has five characters, which is
// the limit ScanHtmlWord checks before asking.
bool IsShortReferenceWithoutSemicolon(const char* text)
{
    return EqualNoCase(text, "&amp") || EqualNoCase(text, "&lt") || EqualNoCase(text, "&gt") ||
           EqualNoCase(text, "&nbsp");
}

// Cuts the source at BufferSize characters; the destination needs one byte more for the
// terminator.
void CopyText(char* destination, const char* source)
{
    const std::size_t n = std::min(std::strlen(source), std::size_t(HtmlData::BufferSize));
    std::memcpy(destination, source, n);
    destination[n] = 0;
}

} // namespace

int TeskHtmlScanner::ReadHtmlByte(TeskContext*, HtmlData& data)
{
    // Given-back bytes come before either source, whichever of the two is in use.
    if (data.pushBackDepth > 0) {
        data.currentChar = data.pushBack[--data.pushBackDepth];
        // Counts the bytes delivered less those given back. GetHtmlChar relies on it being 0 at
        // the very start of the input.
        ++data.inputPosition;
        return 1;
    }
    data.endOfInput = 0;
    if (!data.file) {
        if (!data.block || data.blockLength < 0 || data.blockPosition >= data.blockLength) {
            data.endOfInput = 1;
            return 0;
        }
        data.currentChar = data.block[data.blockPosition++];
    } else if (data.readAheadIndex < data.readAheadCount) {
        data.currentChar = data.readAhead[data.readAheadIndex++];
    } else {
        const qint64 got = data.file->read(reinterpret_cast<char*>(data.readAhead), HtmlData::BufferSize);
        // A read error and an exhausted device are both taken as the end of the input.
        if (got <= 0) {
            data.readAheadCount = data.readAheadIndex = 0;
            data.endOfInput = 1;
            return 0;
        }
        data.readAheadCount = int(got);
        // The first byte of the new buffer is delivered right here, so the next read starts at
        // index 1.
        data.readAheadIndex = 1;
        data.currentChar = data.readAhead[0];
    }
    ++data.inputPosition;
    return 1;
}

// Pushes whatever currentChar holds at the moment; the last byte pushed is the next one read.
int TeskHtmlScanner::UngetHtmlChar(TeskContext* context, HtmlData& data)
{
    if (data.pushBackDepth >= PushBackCapacity) {
        // Without a context the failure goes unreported, but the answer is still 0.
        if (context)
            TeskLibrary::Instance().ReportError(context, "Out of HTML character stack.", 1);
        return 0;
    }
    data.pushBack[data.pushBackDepth++] = data.currentChar;
    --data.inputPosition;
    return 1;
}

int TeskHtmlScanner::GetHtmlChar(TeskContext* context, HtmlData& data)
{
    // Also true when the first byte was read and given back, so a look ahead by one byte does not
    // lose the mark test.
    bool atStart = data.inputPosition == 0;
    for (;;) {
        if (!ReadHtmlByte(context, data))
            return 0;
        // Once data.converted is set, the first bytes are ordinary characters and no mark is
        // looked for.
        if (atStart && !data.converted) {
            atStart = false;
            if (data.currentChar == 0xEF) {
                if (!ReadHtmlByte(context, data)) {
                    // An EF with nothing behind it is no mark and is delivered as a character.
                    data.currentChar = 0xEF;
                    return 1;
                }
                const unsigned char second = data.currentChar;
                if (!ReadHtmlByte(context, data)) {
                    // Two bytes are not enough for a mark: the second waits on the stack while EF
                    // is delivered now.
                    GiveBack(context, data, second);
                    data.currentChar = 0xEF;
                    return 1;
                }
                const unsigned char third = data.currentChar;
                if (second == 0xBB && third == 0xBF) {
                    data.utf8 = 1;
                    // The mark EF BB BF is swallowed, and the byte after it becomes the first
                    // character.
                    if (!ReadHtmlByte(context, data))
                        return 0;
                } else {
                    // The third byte goes back first, so that the second comes off the stack
                    // before it.
                    GiveBack(context, data, third);
                    GiveBack(context, data, second);
                    data.currentChar = 0xEF;
                }
            } else if (data.currentChar == 0xFF) {
                if (!ReadHtmlByte(context, data)) {
                    data.currentChar = 0xFF;
                    return 1;
                }
                if (data.currentChar == 0xFE) {
                    if (!ConvertUtf16Input(context, data)) {
                        data.endOfInput = 1;
                        return 0;
                    }
                    // Reads again from the converted input. atStart is already false, so its first
                    // byte is not tested for a mark.
                    continue;
                }
                UngetHtmlChar(context, data);
                data.currentChar = 0xFF;
            }
        }
        // The map is indexed by the byte itself and needs an entry for each value from 0 to 255.
        // It is applied after the mark test, which must see the bytes untranslated.
        if (context && context->charMapOn && context->charMap)
            data.currentChar = context->charMap[data.currentChar];
        return 1;
    }
}

int TeskHtmlScanner::ConvertUtf16Input(TeskContext*, HtmlData& data)
{
    return TeskHtmlCharDecoding::ConvertUtf16Input(data);
}

std::uint32_t TeskHtmlScanner::ReadUtf8Char(TeskContext* context, HtmlData& data, unsigned char lead)
{
    // Stray continuation bytes (0x80 to 0xBF) also come back unchanged here, so ScanHtmlWord
    // replaces those itself before calling.
    if (lead < 192)
        return lead;
    if (lead >= 0xF8)
        return Replacement;
    const int extra = lead > 239 ? 3 : lead > 223 ? 2 : 1;
    static const std::uint32_t leadMask[] = {0x1F, 0x0F, 0x07};
    static const std::uint32_t smallest[] = {0x80, 0x800, 0x10000};
    // For E2 82 AC, extra is 2 and the mask leaves 2; adding six bits at a time gives 0x82 and
    // then 0x20AC.
    std::uint32_t cp = lead & leadMask[extra - 1];
    for (int i = 0; i < extra; ++i) {
        // Reads below GetHtmlChar, because a character map applied to continuation bytes would
        // break the sequence.
        if (!ReadHtmlByte(context, data))
            return 0;
        const unsigned char b = data.currentChar;
        if ((b & 0xC0) != 0x80) {
            // Not a continuation: it belongs to what follows.
            UngetHtmlChar(context, data);
            return Replacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses values written in more bytes than they need. C0 80 would give 0 and becomes U+FFFD
    // instead, which leaves 0 free to mean that the input ended.
    if (cp < smallest[extra - 1] || cp > 0x10FFFF || TeskHtmlCharDecoding::IsSurrogate(cp))
        return Replacement;
    return cp;
}

int TeskHtmlScanner::DecodeUtf8String(const char* text, char* narrow, std::uint16_t* wide, int capacity)
{
    return TeskHtmlCharDecoding::DecodeUtf8String(text, narrow, wide, capacity);
}

// Writes just the one reference; ending the word and moving the position on are left to the
// caller.
int TeskHtmlScanner::LookupHtmlEntity(TeskContext*, HtmlData& data, const char* name, int position)
{
    const int cp = TeskTables::EntityCodePoint(name);
    if (cp < 0 || position < 0 || position >= HtmlData::BufferSize)
        return 0;
    if (cp < 256) {
        data.word[position] = char(cp);
        data.wide[position] = 0;
    } else {
        StoreWide(data, position, std::uint32_t(cp));
    }
    return 1;
}

// Level 0 must exist before the first call, since the new level starts as a copy of the one below
// it.
int TeskHtmlScanner::PushHtmlGroup(TeskContext*, HtmlData& data)
{
    // Growing may move the levels in memory, so it has to happen before the reference to the new
    // level is taken.
    if (data.currentGroup + 1 >= int(data.groups.size()))
        data.groups.resize(data.groups.size() + 50);
    ++data.currentGroup;
    HtmlGroup& group = data.groups[std::size_t(data.currentGroup)];
    group = data.groups[std::size_t(data.currentGroup - 1)];
    // The level carries its parent's tag name until its own is written.
    TeskReaderOutput::SetTagName(data, data.currentGroup, group.tagName);
    // These belong to a single level and must not be inherited from the parent.
    group.blockFlags[0] = group.blockFlags[1] = 0;
    group.scannerWord = 0;
    group.inlineStyleWord = 0;
    return 1;
}

// Leaves the name in data.word and the rest in data.attributes. A comment comes back as an empty
// word with isTag 0 and the result 1; the result 0 means that flushTextRun failed.
int TeskHtmlScanner::ScanHtmlTag(TeskContext* context, HtmlData& data, const char* name)
{
    data.word[0] = 0;
    data.attributes[0] = 0;
    data.longAttributes = QByteArray();
    data.isTag = 1;
    if (name) {
        // A synthetic tag skips the reading but takes the same way from the trimming on, so it
        // opens a level like one from the input.
        CopyText(data.word, name);
    } else {
        data.dataUrl = QByteArray();
        // Points at the name buffer until the first blank, then at the attribute buffer.
        char* target = data.word;
        int position = 0;
        bool inAttributes = false;
        bool quoted = false;
        bool comment = false;
        bool base64 = false;
        bool payloadStarted = false;
        QByteArray payload;
        unsigned char before1 = 0; // the character before the current one
        unsigned char before2 = 0; // the one before that
        while (GetHtmlChar(context, data)) {
            unsigned char c = data.currentChar;
            const unsigned char raw = c;
            // Base64 data goes to its own array, so the size of the attribute buffer does not
            // limit it. The quote, blank or comma that ends it is then handled like any other
            // attribute character.
            if (base64) {
                if (c == '"' || c == ' ' || c == ',') {
                    base64 = false;
                } else {
                    if (c != '\r' && c != '\n')
                        payload.append(char(c));
                    before2 = before1;
                    before1 = raw;
                    continue;
                }
            }
            if (c == '>') {
                // The two dashes may be those of the opening itself, so "<!-->" is a complete
                // comment.
                if (before1 == '-' && before2 == '-') {
                    if (comment) {
                        data.word[0] = 0;
                        data.attributes[0] = 0;
                        data.wordLength = 0;
                        data.isTag = 0;
                        return 1;
                    }
                    if (position >= HtmlData::BufferSize)
                        break;
                } else if (comment) {
                    // Inside a comment a ">" without two dashes before it is plain content.
                    before2 = before1;
                    before1 = raw;
                    continue;
                } else if (!quoted) {
                    break;
                }
            }
            // Between double quotes a ">" is part of the value and does not end the tag.
            if (c == '"')
                quoted = !quoted;
            if (c == '\r' || c == '\n') {
                // A line end separates like a blank, but is dropped before the name, after a blank
                // and inside quotes. Of a CR LF pair the CR becomes a blank and the LF is dropped,
                // because before1 is then a blank.
                if (position == 0 || before1 == ' ' || quoted) {
                    before2 = before1;
                    before1 = raw;
                    continue;
                }
                c = ' ';
            } else if (c == '\t') {
                c = ' ';
            }
            before2 = before1;
            before1 = c;
            if (comment)
                continue;
            // The first blank ends the name; later ones are stored with the attributes.
            if (c == ' ' && !inAttributes) {
                target[position] = 0;
                data.wordLength = position;
                inAttributes = true;
                target = data.attributes;
                position = 0;
                continue;
            }
            if (c > 26 && position < HtmlData::BufferSize) {
                target[position++] = char(c);
            } else if (c > 26 && inAttributes && data.longAttributes.size() < HtmlData::LongAttributesLimit) {
                // Past the buffer the attribute text goes on in full.
                if (data.longAttributes.isEmpty())
                    data.longAttributes = QByteArray(target, position);
                // The first character past the buffer brings the buffer's content along, so
                // longAttributes holds the text from its beginning and attributes just the first
                // BufferSize characters.
                data.longAttributes.append(char(c));
            }
            // Looks back from a comma for ";base64,". payloadStarted limits this to the first
            // payload of a tag.
            if (inAttributes && c == ',' && !payloadStarted && position > 8) {
                char tail[9];
                std::memcpy(tail, target + position - 8, 8);
                tail[8] = 0;
                if (EqualNoCase(tail, ";base64,")) {
                    base64 = true;
                    payloadStarted = true;
                }
            }
            // Compares exactly three bytes, as the word has no terminator yet.
            if (!inAttributes && position == 3 && std::memcmp(data.word, "!--", 3) == 0)
                comment = true;
        }
        if (comment) {
            // The input ended inside a comment: nothing of it is a word.
            data.word[0] = 0;
            data.attributes[0] = 0;
            data.wordLength = 0;
            data.isTag = 0;
            return 1;
        }
        if (payloadStarted)
            data.dataUrl = payload.isNull() ? QByteArray("") : payload;
        // Ends whichever buffer was being filled. A tag cut short by the end of the input is kept
        // with what was read.
        target[position] = 0;
    }

    TeskText::TrimBlanks(data.word);
    TeskText::TrimBlanks(data.attributes);
    if (!data.longAttributes.isEmpty()) {
        data.longAttributes = data.longAttributes.trimmed();
        // A tag closed in itself ends in "/", which is no part of a value.
        if (data.longAttributes.endsWith('/'))
            data.longAttributes.chop(1);
    }
    data.opening = data.closing = 0;
    if (data.word[0] == '/') {
        data.closing = 1;
        // The length of the text with its slash covers the terminator as well: for "/p" two bytes
        // move, "p" and the zero.
        std::memmove(data.word, data.word + 1, std::strlen(data.word));
        TeskText::TrimBlanks(data.word);
    } else {
        data.opening = 1;
        // The slash of "<br/>" sits in the name and that of "<br />" in the attributes. Either way
        // both opening and closing end up set.
        char* owner = data.attributes[0] ? data.attributes : data.word;
        const std::size_t length = std::strlen(owner);
        if (length > 0 && owner[length - 1] == '/') {
            owner[length - 1] = 0;
            data.closing = 1;
            TeskText::TrimBlanks(owner);
        }
    }
    data.wordLength = int(std::strlen(data.word));
    if (data.opening) {
        // Pending text belongs to the outer level, so it must be written before the new level is
        // pushed. If that fails, no level is opened.
        if (data.flushTextRun && !data.flushTextRun(context, &data))
            return 0;
        PushHtmlGroup(context, data);
    }
    return 1;
}

int TeskHtmlScanner::DecodeHtmlEntities(TeskContext* context, HtmlData& data, char* text)
{
    if (!text)
        return 1;
    // Works from a copy, as the result is written over the text. A decoded reference is longer
    // than the one character replacing it, so the result cannot outgrow its source.
    char source[HtmlData::BufferSize + 1];
    CopyText(source, text);
    const int n = int(std::strlen(source));
    const bool shortForm = IsShortReferenceWithoutSemicolon(source);
    int k = 0;
    for (int i = 0; i < n;) {
        if (source[i] == '&') {
            int semicolon = -1;
            for (int j = i + 1; j < n; ++j) {
                if (source[j] == ';') {
                    semicolon = j;
                    break;
                }
            }
            // A value that is nothing but "&lt" gets an imagined semicolon at its end: n is 3, the
            // name is the two characters between, and the loop then stops at 4.
            if (semicolon < 0 && shortForm && i == 0)
                semicolon = n;
            // Admits names of 1 to 97 characters, which fit the buffer with their terminator.
            if (semicolon >= i + 2 && semicolon <= i + 98) {
                char name[100];
                std::memcpy(name, source + i + 1, std::size_t(semicolon - i - 1));
                name[semicolon - i - 1] = 0;
                int value = DirectReference(name);
                if (value < 0) {
                    value = TeskTables::EntityCodePoint(name);
                    if (value >= 0)
                        data.nextCharSet = 0;
                }
                if (value < 0 && name[0] == '#') {
                    std::uint32_t cp = TeskHtmlCharDecoding::NumericReferenceValue(name);
                    if (cp < 32)
                        cp = ' ';
                    value = int(cp);
                    if (cp == 160)
                        value = NbspChar;
                    if (!data.multiByte || cp > 255 || cp > 161)
                        data.nextCharSet = 0;
                }
                if (value >= 0) {
                    // A code of 256 or more leaves just the placeholder, as this text has no wide
                    // array beside it.
                    text[k++] = value < 256 ? char(value) : char(WidePlaceholder);
                    i = semicolon + 1;
                    continue;
                }
            }
        }
        // What could not be read as a reference is copied as written, its "&" included.
        text[k++] = source[i++];
    }
    text[k] = 0;
    (void)context;
    return 1;
}

int TeskHtmlScanner::ScanHtmlWord(TeskContext* context, HtmlData& data)
{
    // Must be taken before the loop clears isTag for the new word.
    bool previousWasTag = data.isTag != 0;
    // In preformatted text the first line feed is swallowed when a line break is already pending
    // and no text has followed it, which would otherwise give two breaks.
    bool dropNewline = data.lineBreakPending && data.textRunLength <= 0;
    data.wordHasWide = 0;

    // Goes round again only when a superfluous blank was dropped; otherwise one pass gives one
    // word.
    for (;;) {
        if (data.endOfInput)
            return 0;
        data.isTag = data.opening = data.closing = 0;
        data.nextCharSet = context ? context->charSet : 0;
        data.word[0] = 0;
        data.attributes[0] = 0;
        data.wordLength = 0;

        const bool skipText = (data.skipMode & (HtmlData::SkipScript | HtmlData::SkipStyle)) != 0;
        const bool script = (data.skipMode & HtmlData::SkipScript) != 0;
        std::uint16_t gathered[HtmlData::BufferSize + 2];
        int n = 0;
        bool newlineSeen = false;
        // A textarea keeps its text as written: blanks and line ends.
        bool multiLine = InMultiLineField(context, data);
        bool inReference = false;
        std::uint32_t lastChar = 0;

        while (GetHtmlChar(context, data)) {
            unsigned char c = data.currentChar;
            // This also keeps raw bytes 1, 6, 14 and 28 from being taken for the codes that words
            // use internally.
            if (c < 32 && c != '\n' && c != '\r' && c != '\t')
                continue;
            if (c == '<') {
                if (n > 0) {
                    // The text gathered so far is a word of its own; the "<" is read again by the
                    // next call.
                    UngetHtmlChar(context, data);
                    if (skipText) {
                        data.word[n] = 0;
                        data.wordLength = n;
                        return 1;
                    }
                    break;
                }
                int got;
                do {
                    got = GetHtmlChar(context, data);
                } while (got && (data.currentChar == '\r' || data.currentChar == '\n'));
                if (got) {
                    const unsigned char next = data.currentChar;
                    UngetHtmlChar(context, data);
                    // A "<" before anything else, as in "a < b", is ordinary text.
                    bool starts = next == '/' || next == '!' || next == '?' || (next >= 'a' && next <= 'z') ||
                                  (next >= 'A' && next <= 'Z');
                    // Within a script or style nothing but its own end tag counts, so "<b>" in a
                    // script stays part of the line.
                    if (skipText)
                        starts = InputContinuesWith(context, data, script ? "/script" : "/style");
                    if (starts) {
                        const int result = ScanHtmlTag(context, data, nullptr);
                        // A comment or a tag without a name gives no word, and gathering goes on
                        // behind it.
                        if (result == 1 && data.wordLength < 1)
                            continue;
                        return result;
                    }
                }
                // Looking ahead has changed currentChar, but the character at hand is still the
                // "<".
                c = '<';
            }
            if (skipText) {
                data.word[n++] = char(c);
                if (c == '\n' || n >= MaxScriptLine) {
                    // A style line swaps its line end for one blank: "a{}" with CR LF has five
                    // characters, drops to three and ends as four. A script line keeps its line
                    // end.
                    if (!script && c == '\n') {
                        --n;
                        if (n > 0 && data.word[n - 1] == '\r')
                            --n;
                        data.word[n++] = ' ';
                    }
                    data.word[n] = 0;
                    data.wordLength = n;
                    return 1;
                }
                continue;
            }
            if (c == '&') {
                // A reference starts a new word and its semicolon ends it, so "a&lt;b" is read as
                // three words and an "&" can stand only at the front of one.
                if (n > 0) {
                    UngetHtmlChar(context, data);
                    break;
                }
                inReference = true;
                gathered[n++] = '&';
                lastChar = c;
                continue;
            }
            if (c == ';' && inReference) {
                gathered[n++] = ';';
                break;
            }
            if (c == '\r' || c == '\n') {
                newlineSeen = true;
                if (!multiLine)
                    multiLine = InMultiLineField(context, data);
                if (data.Group().pre) {
                    if (c == '\r')
                        continue;
                    if (dropNewline) {
                        dropNewline = false;
                        data.lineBreakPending = 0;
                        continue;
                    }
                    // A line feed with text before it is given back first; when it is read again
                    // nothing is gathered and it becomes the synthetic tag.
                    if (n == 0)
                        return ScanHtmlTag(context, data, "ssprebr");
                    UngetHtmlChar(context, data);
                    break;
                }
                if (multiLine) {
                    gathered[n++] = c;
                    lastChar = c;
                    if (n >= MaxTextWord)
                        break;
                    continue;
                }
                if ((n == 0 && !data.endsVisible) || lastChar == ' ')
                    continue;
                c = ' ';
                data.spaceTrim = 1;
            }
            // Turns a tab into a blank; the other control characters have been dealt with by now.
            if (c <= 26)
                c = ' ';
            std::uint32_t value = c;
            if (data.utf8 && c >= 0x80) {
                value = c >= 192 ? ReadUtf8Char(context, data, c) : Replacement;
                if (value == 0)
                    value = Replacement; // the input ended inside the sequence
            }
            if (value > 0xFFFF) {
                value -= 0x10000;
                gathered[n++] = std::uint16_t(0xD800 + (value >> 10));
                gathered[n++] = std::uint16_t(0xDC00 + (value & 0x3FF));
            } else {
                gathered[n++] = std::uint16_t(value);
            }
            dropNewline = false;
            lastChar = value;
            // The blank that ends a word stays in it: "one two" gives "one " and "two". A
            // multi-line field is not cut at blanks.
            if ((c == ' ' && !multiLine) || n >= MaxTextWord)
                break;
        }

        if (skipText) {
            if (n == 0)
                return 0;
            data.word[n] = 0;
            data.wordLength = n;
            return 1;
        }
        if (data.endOfInput && n == 0)
            return 0;
        // A line end in between means that the blank no longer directly follows the tag.
        if (newlineSeen)
            previousWasTag = false;

        if (n == 1 && gathered[0] == ' ' && !data.Group().pre &&
            !(context && (context->flags & KeepLoneSpacesFlag))) {
            const std::size_t previousLength = std::strlen(data.previousWord);
            // For "a  b" the first word is "a " with its blank, so the second blank is dropped
            // here and "b" comes next.
            const bool afterSpace =
                !previousWasTag && previousLength > 0 && data.previousWord[previousLength - 1] == ' ';
            const bool atLineStart =
                data.textRunLength == 0 && (data.atParagraphStart || data.lineBreakPending);
            if (afterSpace || atLineStart)
                continue;
        }

        // Decode the gathered characters into the current word.
        int k = 0;
        const int charSet = context ? context->charSet : 0;
        for (int i = 0; i < n && k < HtmlData::BufferSize;) {
            const std::uint16_t v = gathered[i];
            if (v == '&') {
                int semicolon = -1;
                for (int j = i + 1; j < n; ++j) {
                    if (gathered[j] == ';') {
                        semicolon = j;
                        break;
                    }
                }
                // In "&lt<b>" the tag cuts the word off after three characters; the missing
                // semicolon is added so that the usual path can decode it.
                if (semicolon < 0 && i == 0 && n <= 5) {
                    char text[6] = {};
                    for (int j = 0; j < n; ++j)
                        text[j] = gathered[j] < 128 ? char(gathered[j]) : '?';
                    if (IsShortReferenceWithoutSemicolon(text)) {
                        gathered[n] = ';';
                        semicolon = n++;
                    }
                }
                // Admits names of 1 to 17 characters, within the 20 of the buffer.
                if (semicolon >= i + 2 && semicolon <= i + 18) {
                    char name[20];
                    bool ascii = true;
                    for (int j = i + 1; j < semicolon; ++j) {
                        // A wider unit loses its upper bits in the cast and could look like
                        // another letter, so such a name is not looked up.
                        ascii = ascii && gathered[j] < 128;
                        name[j - i - 1] = char(gathered[j]);
                    }
                    name[semicolon - i - 1] = 0;
                    int used = 0;
                    const int direct = ascii ? DirectReference(name) : -1;
                    if (direct >= 0) {
                        data.word[k] = char(direct);
                        data.wide[k] = 0;
                        used = 1;
                    } else if (ascii && LookupHtmlEntity(context, data, name, k)) {
                        data.nextCharSet = 0;
                        used = 1;
                    } else if (ascii && name[0] == '#') {
                        std::uint32_t cp = TeskHtmlCharDecoding::NumericReferenceValue(name);
                        // A referenced line end survives in a multi-line field alone. Other codes
                        // below 32 turn into blanks, except 28.
                        if ((cp == '\n' || cp == '\r') && !multiLine)
                            cp = ' ';
                        else if (cp < 32 && cp != '\n' && cp != '\r' && cp != EmptyLinkChar)
                            cp = ' ';
                        unsigned char byte = 0;
                        if (cp < 256) {
                            byte = cp == 160 ? NbspChar : static_cast<unsigned char>(cp);
                            data.word[k] = char(byte);
                            data.wide[k] = 0;
                            used = 1;
                        } else {
                            used = StoreWide(data, k, cp);
                        }
                        if (used && (!data.multiByte || cp > 255 || byte > 161))
                            data.nextCharSet = 0;
                    }
                    // Zero means that the reference was not understood; its "&" is then copied
                    // below and the rest follows as text.
                    if (used) {
                        k += used;
                        i = semicolon + 1;
                        continue;
                    }
                }
            }
            std::uint32_t value = v;
            // A soft hyphen gets its own code in single-byte text, which PutHtmlEscapedChar turns
            // back into 173.
            if (!data.multiByte && charSet < 2 && value == 173)
                value = SoftHyphenChar;
            data.word[k] = value < 256 ? char(value) : char(WidePlaceholder);
            data.wide[k] = std::uint16_t(value);
            if (value >= 256)
                data.wordHasWide = 1;
            ++k;
            ++i;
        }
        data.word[k] = 0;
        data.wordLength = k;
        // Copies the terminator too. The next scan looks at the last character kept here to decide
        // whether a lone blank is superfluous; tags and script lines leave it alone.
        std::memcpy(data.previousWord, data.word, std::size_t(k) + 1);
        return 1;
    }
}
