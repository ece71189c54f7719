/*
 * Cuts, joins and compares paths and addresses, and converts their text between escaped, wide and
 * narrow forms. LastFolderEnd finds where the folder part stops, and both SplitPath and JoinUrl
 * build on it; HasUrlScheme decides whether JoinUrl follows URL rules or works on folders. Apart
 * from ContextSeparator, which stores its choice in the context, the routines keep no state.
 */
#include "TeskPaths.h"

#include "TeskContext.h"
#include "TeskText.h"

#include <QByteArray>
#include <QFile>
#include <QUrl>

#include <cstring>

namespace {

// Gives -1 when there is no separator, so the answer plus 1 is both the folder's length and the
// name's start: for "C:\a\b.htm" it is 4, and the name starts at index 5.
int LastFolderEnd(const char* path)
{
    int last = -1;
    for (int i = 0; path[i]; ++i) {
        if (path[i] == '/' || path[i] == '\\' || path[i] == ':')
            last = i;
    }
    return last;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A slash or blank before the colon rules a scheme out, so "docs/a:b" is a path.
bool HasUrlScheme(const QByteArray& text)
{
    const int colon = text.indexOf(':');
    if (colon < 2) // none, or a drive letter
        return false;
    for (int i = 0; i < colon; ++i) {
        const char c = text[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

const char* TeskPaths::ChooseSeparator(const char* text)
{
    if (text && !std::strchr(text, '/') && std::strchr(text, '\\'))
        return "\\";
    return "/";
}

// With a context the answer points into that context and changes with the next call for it;
// without one it is a constant string.
const char* TeskPaths::ContextSeparator(TeskContext* context, const char* text)
{
    const char* separator = ChooseSeparator(text);
    if (!context)
        return separator;
    context->pathSeparator[0] = separator[0];
    context->pathSeparator[1] = 0;
    return context->pathSeparator;
}

void TeskPaths::AppendSeparator(char* folder, int size)
{
    // Two bytes must be free, for the separator and the new end: 10 characters need a size of 12.
    const int length = int(std::strlen(folder));
    if (length == 0 || length + 1 >= size)
        return;
    const char last = folder[length - 1];
    if (IsPathSeparator(last) || last == ':')
        return;
    folder[length] = ChooseSeparator(folder)[0];
    folder[length + 1] = 0;
}

void TeskPaths::SplitPath(const char* path, char* folder, char* name, int size)
{
    const char* text = path ? path : "";
    const int end = LastFolderEnd(text);
    if (folder)
        TeskText::CopyOut(folder, size, QByteArray(text, end + 1).constData());
    if (name)
        TeskText::CopyOut(name, size, text + end + 1);
}

int TeskPaths::SameDocument(const char* a, const char* b)
{
    char folderA[TextMax + 1], nameA[TextMax + 1], folderB[TextMax + 1], nameB[TextMax + 1];
    SplitPath(a, folderA, nameA, sizeof folderA);
    SplitPath(b, folderB, nameB, sizeof folderB);
    if (qstricmp(nameA, nameB) != 0)
        return 0;
    // A missing folder on either side matches any folder. Folders are compared as written, so "a/"
    // and "a\" differ.
    if (folderA[0] && folderB[0] && qstricmp(folderA, folderB) != 0)
        return 0;
    return 1;
}

void TeskPaths::JoinUrl(const char* base, const char* name, char* result, int size)
{
    const QByteArray baseText(base ? base : "");
    const QByteArray nameText(name ? name : "");
    if (HasUrlScheme(baseText)) {
        const QUrl resolved = QUrl(QString::fromLatin1(baseText)).resolved(QUrl(QString::fromLatin1(nameText)));
        TeskText::CopyOut(result, size, resolved.toEncoded().constData());
        return;
    }
    if (HasUrlScheme(nameText)) {
        TeskText::CopyOut(result, size, nameText.constData());
        return;
    }
    // A folder path: the name goes into the base's folder.
    const int end = LastFolderEnd(baseText.constData());
    QByteArray joined = baseText.left(end + 1);
    if (!joined.isEmpty() && !IsPathSeparator(joined.back()) && joined.back() != ':')
        joined.append(ChooseSeparator(joined.constData()));
    joined.append(nameText);
    TeskText::CopyOut(result, size, joined.constData());
}

void TeskPaths::DecodePercent(char* text)
{
    if (!text)
        return;
    int read = 0;
    int write = 0;
    while (text[read] && read < TextMax) {
        // Testing both following characters keeps the look-ahead inside the text. A decoded "%" is
        // not read again, so "%2541" ends as "%41".
        if (text[read] == '%' && text[read + 1] && text[read + 2]) {
            const int high = HexDigit(text[read + 1]);
            const int low = HexDigit(text[read + 2]);
            // Byte 0 is refused because it would end the text at that place.
            if (high >= 0 && low >= 0 && (high | low) != 0) {
                text[write++] = char(high * 16 + low);
                read += 3;
                continue;
            }
        }
        text[write++] = text[read++];
    }
    // Characters past the decoded part keep their place after it.
    std::memmove(text + write, text + read, std::strlen(text + read) + 1);
}

int TeskPaths::HexValue(const char* text, int n)
{
    int value = 0;
    for (int i = 0; i < n && text && text[i]; ++i) {
        const int digit = HexDigit(text[i]);
        // An unknown character still takes up a digit place: "1G" gives 16.
        value = value * 16 + (digit < 0 ? 0 : digit);
    }
    return value;
}

void TeskPaths::DecodeNumericRefs(std::uint16_t* wide, const char* text)
{
    const char* source = text ? text : "";
    if (std::strstr(source, "mailto:")) {
        int i = 0;
        for (; source[i] && i < TextMax; ++i)
            wide[i] = static_cast<unsigned char>(source[i]);
        wide[i] = 0;
        return;
    }
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    int k = 0;
    for (int i = 0; source[i] && i < TextMax;) {
        if (source[i] == '&' && source[i + 1] == '#') {
            // "&#8364;" gives 8364 and moves 7 characters on, while "&#65;" and "&#12345;" are
            // copied as written. Each pass writes one unit and reads at least one, so the limit on
            // i bounds k as well.
            int digits = 0;
            while (digits < 5 && isDigit(source[i + 2 + digits]))
                ++digits;
            if ((digits == 3 || digits == 4) && source[i + 2 + digits] == ';') {
                int value = 0;
                for (int d = 0; d < digits; ++d)
                    value = value * 10 + (source[i + 2 + d] - '0');
                wide[k++] = std::uint16_t(value);
                i += 3 + digits;
                continue;
            }
        }
        wide[k++] = static_cast<unsigned char>(source[i++]);
    }
    wide[k] = 0;
}

void TeskPaths::WidenText(std::uint16_t* wide, const char* text)
{
    int i = 0;
    // The cast stops bytes above 127 from turning negative where char is signed: byte 233 stays
    // 233 instead of becoming 65513.
    for (; text && text[i]; ++i)
        wide[i] = static_cast<unsigned char>(text[i]);
    wide[i] = 0;
}

void TeskPaths::NarrowText(char* text, const std::uint16_t* wide)
{
    int i = 0;
    for (; wide && wide[i]; ++i)
        text[i] = wide[i] > 254 ? ' ' : char(wide[i]);
    text[i] = 0;
}

long long TeskPaths::FileSizeOf(const char* path)
{
    QFile file(QString::fromLocal8Bit(path ? path : ""));
    if (!path || !file.open(QIODevice::ReadOnly))
        return -1;
    return file.size();
}
