#include "TeskCodePage.h"

#include <QTextCodec>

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
    for (const CodePage& page : CodePages) {
        if (page.charSet == charSet) {
            if (QTextCodec* codec = QTextCodec::codecForName(page.codec))
                return codec;
        }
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
