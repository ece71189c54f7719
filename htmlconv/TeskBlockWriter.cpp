#include "TeskBlockWriter.h"

#include "TeskContext.h"
#include "TeskHtmlSink.h"
#include "TeskLibrary.h"
#include "TeskTables.h"

#include <QByteArray>
#include <QVector>

namespace {

constexpr int AlignCentre = 0x1;
constexpr int AlignRight = 0x2;
constexpr int AlignJustify = 0x800;
constexpr int MetaTagsFlags2 = 0x1;
constexpr int FindCharsetFlags3 = 0x2000000;
constexpr int EightBitTextFlag = 0x40000000;

QByteArray HeaderName(int level)
{
    return "h" + QByteArray::number(level);
}

} // namespace

int TeskBlockWriter::WriteHeaderTag(TeskContext* context, HtmlWriteState& state, int previousLevel, int newLevel,
                                    int alignment, bool open)
{
    if (previousLevel == newLevel)
        return 1;
    if (!open) {
        if (previousLevel > 0)
            return TeskHtmlSink::PutHtmlTag(context, state, HeaderName(previousLevel).constData(), false, true);
        return 1;
    }
    if (newLevel <= 0)
        return 1;
    if (!TeskHtmlSink::FlushHtmlLine(context, state))
        return 0;
    const QByteArray name = HeaderName(newLevel);
    if (!(alignment & (AlignCentre | AlignRight | AlignJustify))) {
        TeskHtmlSink::PutHtmlTag(context, state, name.constData(), true, false);
        return 1;
    }
    if (!TeskHtmlSink::BeginHtmlTag(context, state, name.constData()))
        return 0;
    if ((alignment & AlignCentre) && !TeskHtmlSink::PutHtmlAttr(context, state, "align", "center"))
        return 0;
    if ((alignment & AlignRight) && !TeskHtmlSink::PutHtmlAttr(context, state, "align", "right"))
        return 0;
    if ((alignment & AlignJustify) && !TeskHtmlSink::PutHtmlAttr(context, state, "align", "justify"))
        return 0;
    return TeskHtmlSink::EndHtmlTag(context, state, false);
}

int TeskBlockWriter::FindDocumentCharset(TeskContext* context)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    if (!editor)
        return 0;
    const KilnerWnd wnd = context->editorWnd;
    int charSet = editor->KilnerGetDocCharset(wnd, 0, 0);
    if (charSet != 0)
        return charSet;
    const int lines = editor->KilnerGetDocValue(wnd, 1);
    for (int line = 0; line < lines; ++line) {
        const int count = editor->KilnerGetLineText(wnd, line, nullptr, nullptr);
        if (count <= 1)
            continue;
        QByteArray text(count + 1, '\0');
        QVector<std::uint16_t> fonts(count + 1);
        if (editor->KilnerGetLineText(wnd, line, text.data(), fonts.data()) <= 1)
            continue;
        if (static_cast<unsigned char>(text[0]) > 32)
            charSet = editor->KilnerGetFontParam(wnd, fonts[0], 2);
    }
    return charSet;
}

int TeskBlockWriter::WriteMetaTags(TeskContext* context, HtmlWriteState& state)
{
    if (!(context->flags2 & MetaTagsFlags2))
        return 1;
    // The results of these writes are not used: a failed one shows again
    // at the next write, which the caller checks.
    TeskHtmlSink::BeginHtmlTag(context, state, "meta");
    TeskHtmlSink::PutHtmlAttr(context, state, "http-equiv", "content-type");
    state.outCharset = -1;
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    if (editor && (editor->KilnerSetFlags3(context->editorWnd, 1, 0) & FindCharsetFlags3)) {
        const int charSet = FindDocumentCharset(context);
        for (int i = 0; charSet > 0 && i < TeskTables::CharSetCount(); ++i) {
            if (TeskTables::CharSetAt(i).charSet == charSet) {
                state.outCharset = i;
                break;
            }
        }
    }
    if (state.outCharset == -1 && (context->flags & EightBitTextFlag))
        state.outCharset = 0;
    const QByteArray content = state.outCharset < 0
                                   ? QByteArray("text/html;charset=utf-8")
                                   : QByteArray("text/html;charset=") + TeskTables::CharSetAt(state.outCharset).name;
    TeskHtmlSink::PutHtmlAttr(context, state, "content", content.constData());
    TeskHtmlSink::EndHtmlTagEx(context, state, true, true);
    TeskHtmlSink::BeginHtmlTag(context, state, "meta");
    TeskHtmlSink::PutHtmlAttr(context, state, "http-equiv", "Content-Style-Type");
    TeskHtmlSink::PutHtmlAttr(context, state, "content", "text/css");
    TeskHtmlSink::EndHtmlTagEx(context, state, true, true);
    return 1;
}
