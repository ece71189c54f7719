/*
 * Turns style sheet text into a flat table of rule records on the context. Text is gathered piece
 * by piece, freed of comments and walked from start to end; imports and wanted media blocks go
 * back into the same walk, and the declarations of each plain rule are parsed once and copied for
 * every selector in its list. A record, its match key and its entry in the rule index share one
 * number. A ParseChain passed down the calls carries the nesting depth and the sheets already
 * seen. Gathering has to come before parsing, which takes the text away from the context.
 */
#include "TeskStyleSheet.h"

#include "HtmlData.h"
#include "StyleRule.h"
#include "TeskContext.h"
#include "TeskCssDeclarations.h"
#include "TeskMemory.h"
#include "TeskPaths.h"
#include "TeskStyleRuleIndex.h"
#include "TeskText.h"
#include "tesk.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr int RuleGrowth = 50;
// Longest simple selector kept; further characters are dropped. The copy into rule->element in
// AddStyleRules is bounded only by this limit, so that field must hold at least 100 bytes.
constexpr int SimpleSelectorMax = 99;
constexpr int ContextMax = 100;

bool IsCssBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The sheet without comments ("<!--" and "-->" dropped, "/*" to the next
// "*/" or the end dropped); carriage returns, line feeds and tabs become
// blanks.
QByteArray WithoutComments(const char* text, int length)
{
    QByteArray out;
    out.reserve(length);
    for (int i = 0; i < length;) {
        // The bound i + 3 < length keeps the four-byte compare inside the text, which need not end
        // in a zero.
        if (text[i] == '<' && i + 3 < length && std::memcmp(text + i, "<!--", 4) == 0) {
            i += 4;
        } else if (text[i] == '-' && i + 2 < length && std::memcmp(text + i, "-->", 3) == 0) {
            i += 3;
        } else if (text[i] == '/' && i + 1 < length && text[i + 1] == '*') {
            const char* end = nullptr;
            for (int j = i + 2; j + 1 < length; ++j) {
                if (text[j] == '*' && text[j + 1] == '/') {
                    end = text + j;
                    break;
                }
            }
            i = end ? int(end - text) + 2 : length;
        } else {
            const char c = text[i++];
            out.append(IsCssBlank(c) ? ' ' : c);
        }
    }
    return out;
}

// A start at or past the end answers -1, so a caller may pass open + 1 even when the brace is the
// last byte.
int FindFrom(const QByteArray& text, char c, int from)
{
    return from >= text.size() ? -1 : text.indexOf(c, from);
}

} // namespace

int TeskStyleSheet::AppendStyleText(TeskContext* context, HtmlData*, const char* text, int length)
{
    if (!context)
        return 0;
    if (!text || length <= 0)
        return 1;
    if (context->styleTextLength + length > SheetMax)
        return 0;
    // The result goes to a local first, so a failed call does not overwrite the context's pointer.
    // The ten spare bytes leave room for the closing zero, which styleTextLength does not count.
    auto* grown = static_cast<char*>(
        TeskMemory::MeReAlloc(context->styleText, std::size_t(context->styleTextLength + length + 10)));
    if (!grown)
        return 0;
    std::memcpy(grown + context->styleTextLength, text, std::size_t(length));
    context->styleTextLength += length;
    grown[context->styleTextLength] = 0;
    context->styleText = grown;
    return 1;
}

int TeskStyleSheet::ParseStyleSheet(TeskContext* context, HtmlData* data, const QString& sheetKey)
{
    if (!context || !context->styleText)
        return 1;
    const QByteArray text = WithoutComments(context->styleText, context->styleTextLength);
    // WithoutComments has made its own copy, so the buffer can go before the parse. Pointer and
    // length are reset together because AppendStyleText writes at the offset styleTextLength.
    TeskMemory::MemFree(context->styleText);
    context->styleText = nullptr;
    context->styleTextLength = 0;
    ParseChain chain;
    if (!sheetKey.isEmpty())
        chain.visited.push_back(sheetKey);
    ParseText(context, data, text, chain);
    return 1;
}

// Walks the text one rule at a time. It expects comments to be gone and line ends to be blanks
// already, since only blanks and tabs are skipped between rules. A break gives up the rest of this
// text but still answers 1, so the rules added before it stay and an outer walk goes on.
int TeskStyleSheet::ParseText(TeskContext* context, HtmlData* data, const QByteArray& text, ParseChain& chain)
{
    const int length = text.size();
    const char* p = text.constData();
    int i = 0;
    while (i < length) {
        while (i < length && (p[i] == ' ' || p[i] == '\t'))
            ++i;
        if (i >= length)
            break;
        int searchFrom = i;
        if (p[i] == '@' && text.mid(i + 1, 6) == "import") {
            const int semicolon = FindFrom(text, ';', i);
            if (semicolon < 0)
                break;
            // Import wants the text without at-sign and semicolon: "@import url(a.css);" is passed
            // as "import url(a.css)".
            const QByteArray rule = text.mid(i + 1, semicolon - i - 1);
            if (Import(context, data, rule.constData(), chain)) {
                i = semicolon + 1;
                continue;
            }
            // An import that failed is stepped over: the search for the next brace starts at its
            // semicolon, which the selector loop below skips. It also turns off the at-rule test
            // below, which needs searchFrom to equal i.
            searchFrom = semicolon;
        } else if (p[i] == '@' && text.mid(i + 1, 5).toLower() == "media") {
            const int end = MediaBlock(context, data, p, i, length, chain);
            // MediaBlock normally stops on the closing brace, which is passed here. In other cases
            // at least the six characters of "@media" are passed, so the loop moves forward each
            // time.
            i = (end < length && p[end] == '}') ? end + 1 : std::max(end, i + 6);
            continue;
        }
        const int open = FindFrom(text, '{', searchFrom);
        if (open < 0)
            break;
        // Another at-rule ended by a semicolon (@charset, @namespace) is no
        // selector: the rules after it are read.
        if (p[i] == '@' && searchFrom == i) {
            const int semicolon = FindFrom(text, ';', i);
            if (semicolon >= 0 && semicolon < open) {
                i = semicolon + 1;
                continue;
            }
        }
        int selectorStart = searchFrom;
        while (selectorStart < open && (p[selectorStart] == ' ' || p[selectorStart] == ';'))
            ++selectorStart;
        if (selectorStart >= open)
            break;
        int close = FindFrom(text, '}', open + 1);
        // A last rule without its closing brace takes everything up to the end as declarations; i
        // then becomes length + 1 and the loop ends.
        if (close < 0)
            close = length;
        const QByteArray declarations = text.mid(open + 1, close - open - 1);
        StyleRule rule;
        TeskCssDeclarations::ParseCssDeclarations(context, data, declarations.constData(),
                                                  declarations.size(), &rule);
        // With a context given, failure means that the table could not grow, so later rules would
        // not fit either.
        if (!AddStyleRules(context, data, p + selectorStart, open - selectorStart, rule))
            break;
        i = close + 1;
    }
    return 1;
}

// Starts a fresh chain, so depth and visited sheets are not remembered from one call to the next.
int TeskStyleSheet::ImportStyleSheet(TeskContext* context, HtmlData* data, const char* importText)
{
    ParseChain chain;
    return Import(context, data, importText, chain);
}

int TeskStyleSheet::Import(TeskContext* context, HtmlData* data, const char* importText, ParseChain& chain)
{
    // The test of importText[6] makes the + 7 below valid: with a character there, position 7 is
    // at worst the closing zero.
    if (!context || !importText || std::strncmp(importText, "import", 6) != 0 || !importText[6])
        return 0;
    if (chain.depth >= MaxNesting)
        return 0;
    char name[TeskLongTextSize];
    TeskText::CopyOut(name, int(sizeof name), importText + 7);
    TeskText::TrimLeadingBlanks(name);
    if (qstrnicmp(name, "url(", 4) == 0) {
        // Source and target overlap, hence memmove; the + 1 takes the closing zero along.
        // "url(a.css)" becomes "a.css)" here and "a.css" after the loop below.
        std::memmove(name, name + 4, std::strlen(name + 4) + 1);
        TeskText::TrimLeadingBlanks(name);
    }
    for (int end = int(std::strlen(name)); end > 0 && (name[end - 1] == ')' || name[end - 1] == ' ');)
        name[--end] = 0;
    if (!name[0])
        return 0;
    QByteArray bytes;
    QString key;
    if (!ReadSheetFile(context, name, &bytes, &key))
        return 0;
    // The test can only come after the read, because the key (URL or canonical path) is known once
    // the name has been resolved. Keys are not removed on return, so a sheet imported by two
    // others in one parse adds its rules once.
    if (std::find(chain.visited.begin(), chain.visited.end(), key) != chain.visited.end())
        return 0;
    chain.visited.push_back(key);
    // Depth counts only the sheets and media blocks now open, so it is taken back after the nested
    // walk; MediaBlock draws on the same limit.
    ++chain.depth;
    ParseText(context, data, WithoutComments(bytes.constData(), bytes.size()), chain);
    --chain.depth;
    return 1;
}

int TeskStyleSheet::NextCssWord(const char* text, int position, int length, char* word, int size)
{
    int i = position;
    while (i < length && IsCssBlank(text[i]))
        ++i;
    int n = 0;
    // A word longer than the buffer is cut, yet the position still moves past all of it, so the
    // next call does not begin in its middle. With no word left, the result is an empty string.
    while (i < length && text[i] && !IsCssBlank(text[i])) {
        if (n < size - 1)
            word[n++] = text[i];
        ++i;
    }
    if (size > 0)
        word[n] = 0;
    return i;
}

int TeskStyleSheet::ParseMediaBlock(TeskContext* context, HtmlData* data, const char* text, int at,
                                    int length)
{
    ParseChain chain;
    return MediaBlock(context, data, text, at, length, chain);
}

int TeskStyleSheet::MediaBlock(TeskContext* context, HtmlData* data, const char* text, int at, int length,
                               ParseChain& chain)
{
    char medium[StyleRule::NameSize];
    char brace[8];
    int position = NextCssWord(text, std::min(at + 6, length), length, medium, int(sizeof medium));
    position = NextCssWord(text, position, length, brace, int(sizeof brace));
    if (!medium[0] || std::strcmp(brace, "{") != 0)
        return position;
    const int blockStart = position;
    // The block's own opening brace counts as 1. In "@media print { p { } }" the inner rule takes
    // depth to 2 and back to 1, and the last brace brings it to 0. An unclosed block runs to the
    // end of the text.
    int depth = 1;
    int close = blockStart;
    for (; close < length; ++close) {
        if (text[close] == '{')
            ++depth;
        else if (text[close] == '}' && --depth == 0)
            break;
    }
    const bool forPrint = context && (context->flags2 & 0x200000);
    const bool wanted = qstricmp(medium, forPrint ? "print" : "screen") == 0;
    // A block for another medium has been scanned all the same, so that the caller can step over
    // its rules.
    if (wanted && chain.depth < MaxNesting) {
        ++chain.depth;
        ParseText(context, data, QByteArray(text + blockStart, close - blockStart), chain);
        --chain.depth;
    }
    return close;
}

// Answers the first unused record, enlarging both arrays when needed. The count is left for the
// caller to raise once the record is filled. Growing may move the arrays, so pointers into them do
// not outlive the next call, and both record types must stay plain data that can be moved as
// bytes.
StyleRule* TeskStyleSheet::GrowRuleTable(TeskContext* context)
{
    if (context->styleRuleCount >= context->styleRuleCapacity || !context->styleRules ||
        !context->styleRuleKeys) {
        // Grown by half (at least RuleGrowth records), so that many rules
        // cost no more than their number.
        const int growth = std::max(RuleGrowth, context->styleRuleCapacity / 2);
        // Refuses before the size in bytes, with the one spare record, could pass INT_MAX.
        if (context->styleRuleCapacity > INT_MAX / int(sizeof(StyleRule)) - growth - 1)
            return nullptr;
        const int capacity = context->styleRuleCapacity + growth;
        auto* grown = static_cast<StyleRule*>(
            TeskMemory::MeReAlloc(context->styleRules, std::size_t(capacity + 1) * sizeof(StyleRule)));
        if (!grown)
            return nullptr;
        // Stored at once, because the old block may be gone after the call. The capacity is raised
        // only when both arrays have grown, so a failure on the keys leaves a capacity that both
        // can hold.
        context->styleRules = grown;
        auto* keys = static_cast<StyleRuleKey*>(
            TeskMemory::MeReAlloc(context->styleRuleKeys, std::size_t(capacity + 1) * sizeof(StyleRuleKey)));
        if (!keys)
            return nullptr;
        context->styleRuleKeys = keys;
        context->styleRuleCapacity = capacity;
    }
    return static_cast<StyleRule*>(context->styleRules) + context->styleRuleCount;
}

// Gathers one simple selector at a time and writes a record at each comma. In "div.a p, h1" the
// "p" pushes "div.a" into the ancestors, the comma writes element "p" with context "div.a", and
// the end writes "h1" with no context.
int TeskStyleSheet::AddStyleRules(TeskContext* context, HtmlData*, const char* selectors, int length,
                                  const StyleRule& properties)
{
    if (!context || !selectors)
        return 0;
    char simple[SimpleSelectorMax + 1] = {};
    int simpleLength = 0;
    char ancestors[ContextMax + 1] = {};
    int ancestorsLength = 0;
    bool stepPending = false;
    for (int i = 0; i <= length; ++i) {
        // A comma is supposed behind the last character, so the last selector is written by the
        // same branch as the others.
        const char c = i < length ? selectors[i] : ',';
        if (c == ',') {
            StyleRule* rule = GrowRuleTable(context);
            if (!rule)
                return 0;
            *rule = properties;
            // The buffer still holds the previous selector: after "table", a gathered "p" would
            // read "pable" without this zero.
            simple[simpleLength] = 0;
            // Element up to "." or "#"; after "." the class (and after a
            // "#" within it the id); after a "#" without "." the id.
            const int dot = TeskText::FindChar(simple, '.');
            const int hash = TeskText::FindChar(simple, '#');
            // For "p.note#x" the dot is at 1 and the hash at 6, so the element is "p", the class
            // "note" and the id "x". With neither sign the whole text is the element.
            const int elementEnd = dot >= 0 && (hash < 0 || dot < hash) ? dot
                                   : hash >= 0                          ? hash
                                                                        : simpleLength;
            std::memcpy(rule->element, simple, std::size_t(elementEnd));
            rule->element[elementEnd] = 0;
            rule->className[0] = 0;
            rule->id[0] = 0;
            if (elementEnd == dot) {
                TeskText::CopyOut(rule->className, StyleRule::NameSize, simple + dot + 1);
                const int classHash = TeskText::FindChar(rule->className, '#');
                if (classHash >= 0) {
                    // The id is copied out of the class buffer before the zero below cuts it off
                    // there.
                    TeskText::CopyOut(rule->id, StyleRule::NameSize, rule->className + classHash + 1);
                    rule->className[classHash] = 0;
                }
            } else if (elementEnd == hash) {
                TeskText::CopyOut(rule->id, StyleRule::NameSize, simple + hash + 1);
            }
            ancestors[ancestorsLength] = 0;
            TeskText::CopyOut(rule->context, StyleRule::NameSize, ancestors);
            TeskText::TrimBlanks(rule->context);
            StyleRuleKey& key = static_cast<StyleRuleKey*>(context->styleRuleKeys)[context->styleRuleCount];
            // The flags tell "any element" and "no class" apart from real hashes, so the 0 stored
            // beside them carries no meaning of its own.
            key.anyElement = rule->element[0] == 0 || std::strcmp(rule->element, "*") == 0;
            key.element = key.anyElement ? 0 : StyleRuleKey::Hash(rule->element);
            key.classless = rule->className[0] == 0;
            key.className = key.classless ? 0 : StyleRuleKey::Hash(rule->className);
            if (!context->styleRuleIndex)
                context->styleRuleIndex = new TeskStyleRuleIndex;
            // The index takes the number before the count is raised, so it equals the position of
            // the record and its key.
            context->styleRuleIndex->Add(key, context->styleRuleCount);
            ++context->styleRuleCount;
            simpleLength = 0;
            ancestorsLength = 0;
            stepPending = false;
            continue;
        }
        if (IsCssBlank(c)) {
            // Blanks count only after something was gathered, so those at the start or behind a
            // comma are ignored. The step itself waits for the next character: in "p , h1" the "p"
            // stays the element.
            stepPending = simpleLength > 0;
            continue;
        }
        if (stepPending) {
            // A descendant step: what was gathered becomes an ancestor.
            if (ancestorsLength + (ancestorsLength ? 1 : 0) + simpleLength < ContextMax) {
                if (ancestorsLength)
                    ancestors[ancestorsLength++] = ';';
                std::memcpy(ancestors + ancestorsLength, simple, std::size_t(simpleLength));
                ancestorsLength += simpleLength;
            }
            simpleLength = 0;
            stepPending = false;
        }
        if (simpleLength < SimpleSelectorMax)
            simple[simpleLength++] = c;
    }
    return 1;
}

int TeskStyleSheet::RuleCount(const TeskContext* context)
{
    // Zero unless both arrays exist, so an index below this count is valid for records and keys
    // alike.
    return context && context->styleRules && context->styleRuleKeys ? context->styleRuleCount : 0;
}

const StyleRuleKey* TeskStyleSheet::RuleKeys(const TeskContext* context)
{
    return RuleCount(context) ? static_cast<const StyleRuleKey*>(context->styleRuleKeys) : nullptr;
}

const StyleRule* TeskStyleSheet::Rule(const TeskContext* context, int index)
{
    if (index < 0 || index >= RuleCount(context))
        return nullptr;
    return static_cast<const StyleRule*>(context->styleRules) + index;
}

bool TeskStyleSheet::ReadSheetFile(TeskContext* context, const char* name, QByteArray* bytes, QString* key)
{
    if (!context || !name || !name[0])
        return false;
    char path[TeskLongTextSize];
    TeskPaths::JoinUrl(context->fileName[0] ? context->fileName : "", name, path, int(sizeof path));
    QByteArray text;
    QString local;
    if (TeskIsHttpFile(path)) {
        // The folder is deleted when this branch ends, after the file declared later has been
        // closed; the bytes are in memory by then.
        QTemporaryDir folder;
        local = folder.filePath(QStringLiteral("sheet.css"));
        if (!folder.isValid() ||
            !TeskInternetGet(context->editorWnd, path, QFile::encodeName(local).constData(), 1))
            return false;
        QFile file(local);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        text = file.read(SheetMax);
        // The downloaded copy goes with its folder: name the sheet by its URL.
        local = QString::fromLatin1(path);
    } else {
        QByteArray localPath(path);
        if (localPath.startsWith("file://"))
            localPath = QUrl::fromEncoded(localPath).toLocalFile().toLocal8Bit();
        local = QFile::decodeName(localPath);
        // Only a regular file: a device or a pipe named by a page could
        // block the read or never end.
        if (!QFileInfo(local).isFile())
            return false;
        QFile file(local);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        text = file.read(SheetMax);
        // The canonical path resolves links and "..", so two spellings of one file give the same
        // key.
        local = QFileInfo(local).canonicalFilePath();
    }
    text.replace('\n', ' ').replace('\r', ' ').replace('\t', ' ');
    if (bytes)
        *bytes = text;
    if (key)
        *key = local;
    return true;
}

void TeskStyleSheet::ReleaseStyleText(TeskContext* context)
{
    if (!context)
        return;
    TeskMemory::MemFree(context->styleText);
    context->styleText = nullptr;
    context->styleTextLength = 0;
}
