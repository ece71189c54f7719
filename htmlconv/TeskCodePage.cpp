/*
 * Finds the Qt codec for a font's character set and converts text through it, whole strings or
 * single bytes. ForCharSet is the common entry, and character sets it has no codec for use the
 * library's own code page. The codec list and the byte tables are function statics, built on first
 * use and only read afterwards.
 */
#include "TeskCodePage.h"

#include <QTextCodec>

#include <array>
#include <utility>
#include <vector>

namespace {

struct CodePage
{
    int charSet;
    const char* codec;
};
const CodePage CodePages[] = {
    {0, "windows-1252"},   {161, "windows-1253"}, {238, "windows-1250"},
    {204, "windows-1251"}, {162, "windows-1254"}, {186, "windows-1257"},
    {136, "Big5"},         {134, "GBK"},          {129, "EUC-KR"},
};

} // namespace

QTextCodec* TeskCodePage::Library()
{
    static QTextCodec* const codec = QTextCodec::codecForName("windows-1252");
    return codec;
}

QTextCodec* TeskCodePage::ForCharSet(int charSet)
{
    // Looking a codec up by name searches every codec Qt has: each is looked
    // up once.
    static const auto codecs = [] {
        std::vector<std::pair<int, QTextCodec*>> found;
        for (const CodePage& page : CodePages) {
            // A code page Qt has no codec for is left out, so its character set falls back to
            // Library() below.
            if (QTextCodec* codec = QTextCodec::codecForName(page.codec))
                found.emplace_back(page.charSet, codec);
        }
        return found;
    }();
    for (const auto& entry : codecs) {
        if (entry.first == charSet)
            return entry.second;
    }
    return Library();
}

QString TeskCodePage::ToUnicode(const QByteArray& text, int charSet)
{
    return ForCharSet(charSet)->toUnicode(text);
}

QByteArray TeskCodePage::FromUnicode(const QString& text, int charSet)
{
    return ForCharSet(charSet)->fromUnicode(text);
}

char16_t TeskCodePage::ByteToUnicode(unsigned char byte, int charSet)
{
    // One table a code page, made once: a byte's character is asked for
    // character by character while a document is written.
    using Table = std::array<char16_t, 256>;
    static const auto tables = [] {
        std::vector<std::pair<QTextCodec*, Table>> made;
        auto add = [&made](QTextCodec* codec) {
            // Tables are keyed by codec, so windows-1252, added first as the library's page and
            // listed again for character set 0, gets one table.
            for (const auto& entry : made) {
                if (entry.first == codec)
                    return;
            }
            Table table;
            for (int b = 0; b < 256; ++b) {
                const QString text = codec->toUnicode(QByteArray(1, char(b)));
                // Byte 0x80 in windows-1252 gives U+20AC. A byte that does not decode to exactly
                // one character on its own, such as the first half of a two-byte character, keeps
                // its own value.
                table[b] = text.size() == 1 && text.at(0) != QChar::ReplacementCharacter ? text.at(0).unicode()
                                                                                        : char16_t(b);
            }
            made.emplace_back(codec, table);
        };
        add(Library());
        for (const CodePage& page : CodePages) {
            if (QTextCodec* codec = QTextCodec::codecForName(page.codec))
                add(codec);
        }
        return made;
    }();
    QTextCodec* codec = ForCharSet(charSet);
    for (const auto& entry : tables) {
        if (entry.first == codec)
            return entry.second[byte];
    }
    return byte;
}
