/*
 * Keeps the character format up to date while HTML is read. Font and span tags save the current
 * group's format on a stack and restore it on closing, and phrase tags use the same stack but put
 * their flag into the enclosing group. Pushes and pops must pair up, because the stack index moves
 * even when an entry can't be stored. Separately, the charset named by a meta element sets the
 * context's character set, its byte translation table and whether the style fonts must be made
 * again.
 */
#include "TeskCharFormat.h"

#include "HtmlData.h"
#include "TeskContext.h"
#include "TeskMemory.h"
#include "TeskTables.h"
#include "TeskText.h"

#include <QTextCodec>

#include <cstring>

namespace {

// Each ISO-8859-5 byte as the Windows-1251 byte of the same character; a
// character that code page lacks keeps its byte.
void BuildCyrillicMap(unsigned char* map)
{
    QTextCodec* from = QTextCodec::codecForName("ISO-8859-5");
    QTextCodec* to = QTextCodec::codecForName("windows-1251");
    for (int b = 0; b < 256; ++b) {
        // The table starts as identity, so ASCII bytes, and every byte when a codec is missing,
        // map to themselves.
        map[b] = static_cast<unsigned char>(b);
        if (b < 0x80 || !from || !to)
            continue;
        const QString character = from->toUnicode(QByteArray(1, char(b)));
        // A character the target lacks becomes a null and is counted in the state, which the test
        // below uses to reject it. Byte 0xD0, the small Cyrillic a, passes and maps to 0xE0.
        QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
        const QByteArray target = to->fromUnicode(character.constData(), character.size(), &state);
        if (target.size() == 1 && state.invalidChars == 0 && target[0] != 0)
            map[b] = static_cast<unsigned char>(target[0]);
    }
}

} // namespace

int TeskCharFormat::PushFontState(TeskContext*, HtmlData& data)
{
    ++data.fontTop;
    // The index has already moved, so the pop that belongs to this push finds its place again even
    // when nothing was stored.
    if (data.fontTop < 0 || data.fontTop >= HtmlData::FontStackSize)
        return 1;
    const HtmlGroup& group = data.Group();
    HtmlFontState& entry = data.fontStack[data.fontTop];
    entry.textColor = group.textColor;
    entry.highlightColor = group.highlightColor;
    entry.htmlFontSize = group.htmlFontSize;
    entry.pointSize = group.pointSize;
    std::memcpy(entry.fontName, group.fontName, sizeof entry.fontName);
    // The level is saved with the format because the closing tag may come when deeper groups are
    // open.
    entry.group = data.currentGroup;
    entry.charFlags = group.charFlags;
    return 1;
}

int TeskCharFormat::PopFontState(TeskContext*, HtmlData& data)
{
    if (data.fontTop < 0)
        return 1;
    if (data.fontTop < HtmlData::FontStackSize) {
        const HtmlFontState& entry = data.fontStack[data.fontTop];
        // The saved level can lie above the current one, since a phrase tag pushes before it steps
        // down; the lower of the two is the start. A push at level 2 closed at level 4 restores
        // levels 2, 3 and 4.
        int first = entry.group < data.currentGroup ? entry.group : data.currentGroup;
        if (first < 0)
            first = 0;
        for (int i = first; i <= data.currentGroup; ++i) {
            HtmlGroup& group = data.groups[std::size_t(i)];
            group.textColor = entry.textColor;
            group.highlightColor = entry.highlightColor;
            group.htmlFontSize = entry.htmlFontSize;
            group.pointSize = entry.pointSize;
            std::memcpy(group.fontName, entry.fontName, sizeof group.fontName);
            group.charFlags = entry.charFlags;
        }
    }
    // Also counts down for a push that was too deep to store, which keeps the remaining entries
    // matched.
    --data.fontTop;
    return 1;
}

// Opening saves the format first, then gives up the tag's own level, so the flag lands in the
// enclosing group and lasts beyond the tag's group. At level 0 there is nothing to step down to
// and the group itself is marked.
int TeskCharFormat::ApplyInlineStyleTag(TeskContext* context, HtmlData& data, int flag)
{
    if (data.opening) {
        PushFontState(context, data);
        if (data.currentGroup > 0)
            --data.currentGroup;
        HtmlGroup& group = data.Group();
        group.charFlags |= flag;
        ++group.phraseCount;
        return 1;
    }
    const int entryGroup = data.currentGroup;
    PopFontState(context, data);
    HtmlGroup& group = data.groups[std::size_t(entryGroup)];
    // A closing tag without an opening one must not take the count below zero.
    if (group.phraseCount > 0)
        --group.phraseCount;
    return 1;
}

int TeskCharFormat::ReadMetaCharset(TeskContext* context, HtmlData& data, const char* content)
{
    if (!context)
        return 1;
    // The old name is cleared first, so content without a usable charset leaves it empty; the
    // character set and the translation stay as they were.
    context->charsetName[0] = 0;
    if (!content)
        return 1;
    char text[TeskLongTextSize];
    TeskText::CopyOut(text, int(sizeof text), content);
    // Lower case lets the search and the name comparisons below ignore the document's spelling, as
    // in "Charset=UTF-8".
    TeskText::ToLowerAscii(text);
    const char* p = std::strstr(text, "charset");
    if (!p)
        return 1;
    p += 7;
    while (*p == ' ')
        ++p;
    if (*p != '=')
        return 1;
    ++p;
    while (*p == ' ')
        ++p;
    char value[sizeof context->charsetName];
    int length = 0;
    if (*p == '"' || *p == '\'') {
        const char quote = *p++;
        // A missing closing quote ends the value at the end of the text.
        while (p[length] && p[length] != quote)
            ++length;
    } else {
        // A value ends at the next parameter or blank as well as at ":".
        while (p[length] && p[length] != ':' && p[length] != ';' && p[length] != ' ' && p[length] != ',')
            ++length;
    }
    if (length == 0)
        return 1;
    // A name too long for the field is cut, leaving room for the terminator.
    if (length > int(sizeof value) - 1)
        length = int(sizeof value) - 1;
    std::memcpy(value, p, std::size_t(length));
    value[length] = 0;
    std::memcpy(context->charsetName, value, std::size_t(length) + 1);

    if (std::strcmp(value, "utf-8") == 0)
        data.utf8 = 1;
    const int charSet = TeskTables::CharSetForName(value);
    // Going from character set 0 to 1 doesn't count as a change, so the fonts already made stay in
    // use.
    const bool changed = !(charSet == context->charSet || (charSet == 1 && context->charSet == 0));
    context->charSet = charSet;
    if (std::strcmp(value, "iso-8859-5") == 0) {
        // The table is allocated once and then reused; charMapOn alone tells whether it applies.
        if (!context->charMap)
            context->charMap = static_cast<unsigned char*>(TeskMemory::MemAlloc(256));
        if (context->charMap) {
            BuildCyrillicMap(context->charMap);
            context->charMapOn = 1;
        }
    } else {
        // Another charset: its bytes are read as they are.
        context->charMapOn = 0;
    }
    if (changed) {
        // Fonts made for the former character set are marked as not created so that they are not
        // taken for the new one.
        for (TeskStyleFont& font : context->styleFonts)
            font.created = 0;
    }
    return 1;
}
