/*
 * Carries out the tags of a page's head and its body tag. Process compares the current word with
 * the tag names, runs the matching code and answers -1 when none fits. HtmlData holds the state of
 * the read, such as inHead, inBody and the skip flags, while TeskContext keeps what outlasts a
 * tag: base URL, title, colours, collected style and script text. Style and script work in two
 * steps: the opening tag turns skipping on, and the closing tag hands the collected text on and
 * turns it off.
 */
#include "TeskHeadElements.h"

#include "HtmlData.h"
#include "TeskCharFormat.h"
#include "TeskClassStyles.h"
#include "TeskColors.h"
#include "TeskContext.h"
#include "TeskFormScripts.h"
#include "TeskLibrary.h"
#include "TeskMemory.h"
#include "TeskPictureElements.h"
#include "TeskReaderOutput.h"
#include "TeskStyleSheet.h"
#include "TeskTagParser.h"
#include "TeskText.h"
#include "TeskWindowState.h"
#include "tesk.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <cstring>

namespace {

// Length and terminator are reset together, because Title reads the run as a zero-ended string as
// well as by its length.
void EmptyRun(HtmlData& data)
{
    data.textRunLength = 0;
    data.textRun[0] = 0;
}

} // namespace

int TeskHeadElements::Process(TeskContext* context, HtmlData& data)
{
    const char* tag = data.word;
    const bool opening = data.opening != 0;
    if (qstricmp(tag, "head") == 0) {
        // The closing tag alone starts the body, so text after it counts as page content even when
        // no body tag follows.
        data.inBody = opening ? 0 : 1;
        data.inHead = opening ? 1 : 0;
        // Text gathered before the head tag or inside the head is dropped here and does not reach
        // the document.
        EmptyRun(data);
        return TeskTagParser::Continue;
    }
    if (qstricmp(tag, "title") == 0)
        return Title(context, data);
    if (qstricmp(tag, "base") == 0) {
        if (opening) {
            char href[TeskTagParser::ValueSize];
            if (TeskTagParser::Attribute(context, data, "href", href) && href[0]) {
                TeskLibrary::Instance().NotifyHost(context, NotifyBase, context->editorWnd,
                                                   reinterpret_cast<std::intptr_t>(href));
                TeskLibrary::Instance().Editor()->KilnerSetDocumentString(context->editorWnd, 10, href);
                TeskText::CopyOut(context->baseUrl, TeskLongTextSize, href);
            }
            // This element has no end tag to give back its level, so the opening tag pops it at
            // once, whether or not an href was found.
            TeskTagParser::PopGroup(data);
        }
        return TeskTagParser::Continue;
    }
    if (qstricmp(tag, "basefont") == 0) {
        if (opening) {
            char size[TeskTagParser::ValueSize];
            // A missing size resets the base size to 0, and so does a value atoi finds no number
            // in; "+2" is read as plain 2.
            context->baseFontSize =
                TeskTagParser::Attribute(context, data, "size", size) ? std::atoi(size) : 0;
            TeskTagParser::PopGroup(data);
        }
        return TeskTagParser::Continue;
    }
    if (qstricmp(tag, "meta") == 0)
        return opening ? Meta(context, data) : TeskTagParser::Continue;
    if (qstricmp(tag, "body") == 0)
        return Body(context, data);
    if (qstricmp(tag, "script") == 0)
        return Script(context, data);
    if (qstricmp(tag, "style") == 0) {
        if (opening) {
            data.skipMode |= HtmlData::SkipStyle;
            data.skipText = 1;
        } else {
            // The sheet is parsed while SkipStyle is still set; only then are the level and the
            // skip flags given up. No key is passed here, whereas Link passes the one of its sheet
            // file.
            TeskStyleSheet::ParseStyleSheet(context, &data);
            data.skipMode &= ~HtmlData::SkipStyle;
            TeskTagParser::PopGroup(data);
            data.skipText = 0;
        }
        return TeskTagParser::Continue;
    }
    if (qstricmp(tag, "link") == 0)
        return opening ? Link(context, data) : TeskTagParser::Continue;
    // Differs from every parser result, so the caller can tell a tag that is not handled here from
    // one that was handled.
    return -1;
}

int TeskHeadElements::AppendStyleText(TeskContext* context, const char* text, int length)
{
    // A null context passes on a null read as well, instead of being dereferenced for currentRead.
    return TeskStyleSheet::AppendStyleText(context, context ? context->currentRead : nullptr, text, length);
}

int TeskHeadElements::AppendScriptText(TeskContext* context, const char* text, int length)
{
    // Text that would pass the limit is refused whole, not cut: with 4194300 bytes held, 4 more
    // are taken and 5 are not.
    if (!context || length <= 0 || context->scriptTextLength + length > SheetMax)
        return 0;
    auto* grown = static_cast<char*>(
        TeskMemory::MeReAlloc(context->scriptText, std::size_t(context->scriptTextLength + length)));
    // The context's pointer and length are still untouched here, so a failed call leaves them as
    // they were.
    if (!grown)
        return 0;
    std::memcpy(grown + context->scriptTextLength, text, std::size_t(length));
    context->scriptTextLength += length;
    grown[context->scriptTextLength] = 0;
    context->scriptText = grown;
    return 1;
}

int TeskHeadElements::Title(TeskContext* context, HtmlData& data)
{
    // Outside the head, a title tag changes nothing.
    if (!data.inHead)
        return TeskTagParser::Continue;
    // A tag flagged as both opening and closing goes on to the end branch, so it cannot leave
    // inTitle set.
    if (data.opening && !data.closing) {
        EmptyRun(data);
        data.inTitle = 1;
        data.inBody = 0;
        return TeskTagParser::Continue;
    }
    data.textRun[data.textRunLength] = 0;
    // Only a read into the top window reports its title to the host; docTitle is filled for any
    // window. The host gets a pointer to the run itself, so the run must not be emptied before
    // this call and the copy are done.
    if (context->editorWnd == context->topWnd)
        TeskLibrary::Instance().NotifyHost(context, NotifyTitle, context->editorWnd,
                                           reinterpret_cast<std::intptr_t>(data.textRun));
    TeskText::CopyOut(context->docTitle, TeskNameSize, data.textRun);
    TeskTagParser::PopGroup(data);
    EmptyRun(data);
    data.inTitle = 0;
    // inHead is left as it is, so until the head closes both flags can be 1.
    data.inBody = 1;
    return TeskTagParser::Continue;
}

int TeskHeadElements::Body(TeskContext* context, HtmlData& data)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    // A body tag, opening or closing, met when the body has already begun first ends the paragraph
    // in progress. At a paragraph start outside a text frame there is nothing to end, and an empty
    // paragraph is avoided.
    if (data.inBody) {
        HtmlGroup& g = data.Group();
        if (!data.atParagraphStart || g.textFrame) {
            if (TeskReaderOutput::AppendToRun(context, data, context->paraChar) &&
                !TeskReaderOutput::FlushTextRun(context, &data))
                return TeskTagParser::Stop;
            // After a text frame, the frame is taken off the level and one more paragraph mark is
            // emitted outside it.
            if (data.lastTextFrame) {
                data.Group().textFrame = 0;
                if (!TeskReaderOutput::EmitControlChar(context, data, context->paraChar, true))
                    return TeskTagParser::Stop;
            }
        }
    }
    // The closing tag only gives back the level. The opening tag keeps its level, which carries
    // the body's format for what follows.
    if (!data.opening) {
        TeskTagParser::PopGroup(data);
        return TeskTagParser::Continue;
    }
    char value[TeskTagParser::ValueSize];
    if (TeskTagParser::Attribute(context, data, "background", value) && value[0]) {
        // The host hears of it; a picture that loads becomes the page's
        // background, its file kept for the writer.
        TeskLibrary::Instance().NotifyHost(context, NotifyBackground, context->editorWnd, 0);
        // The notice has gone out by now, so the host also hears of a picture that then fails to
        // load.
        const int picture = TeskPictureElements::LoadPictureFile(context, value, 0);
        if (picture > 0) {
            editor->KilnerSetBkPicture(context->editorWnd, picture, 2, 0);
            qstrncpy(context->bkPictureFile, value, sizeof context->bkPictureFile);
        }
    }
    if (TeskTagParser::Attribute(context, data, "bgcolor", value) && value[0]) {
        context->pendingBkColor = TeskColors::ParseColor(value);
        context->bkColorSet = 1;
    }
    // The flag may have been set before this tag, so a pending colour is applied even without a
    // bgcolor attribute; one given here has already replaced it.
    if (context->bkColorSet)
        editor->KilnerSetBackgroundColor(context->editorWnd, context->pendingBkColor);
    if (TeskTagParser::Attribute(context, data, "text", value) && value[0]) {
        context->textColor = TeskColors::ParseColor(value);
        context->textColorSet = 1;
    }
    TeskTagParser::ApplyTagStyle(context, data);
    const HtmlGroup body = data.Group();
    // Tags that close return to a lower level, so the body's character format is copied down: with
    // currentGroup at 2, levels 0 and 1 receive it. Fields not listed, such as textFrame, keep
    // their own values. The p rule below runs after this loop and is applied to the current level
    // alone.
    for (int i = 0; i < data.currentGroup; ++i) {
        HtmlGroup& below = data.groups[std::size_t(i)];
        std::memcpy(below.fontName, body.fontName, sizeof below.fontName);
        below.htmlFontSize = body.htmlFontSize;
        below.pointSize = body.pointSize;
        below.charFlags = body.charFlags;
        below.textColor = body.textColor;
        below.highlightColor = body.highlightColor;
        below.letterSpacing = body.letterSpacing;
    }
    // A rule for plain p paragraphs sets the body's own format.
    if (TeskClassStyles::HasPlainRule(context, "p"))
        TeskClassStyles::ApplyClassStylesAs(context, data, data.currentGroup, "p", "");
    data.inBody = 1;
    data.atParagraphStart = 1;
    return TeskTagParser::Continue;
}

int TeskHeadElements::Meta(TeskContext* context, HtmlData& data)
{
    char value[TeskTagParser::ValueSize];
    int record = -1;
    // http-equiv wins over name, and the record is marked 1 or 2 accordingly. With neither
    // attribute record stays -1 and the content is ignored.
    if (TeskTagParser::Attribute(context, data, "http-equiv", value))
        record = TeskWindowState::AddTagRecord(context, MetaTagType, 1, value);
    else if (TeskTagParser::Attribute(context, data, "name", value))
        record = TeskWindowState::AddTagRecord(context, MetaTagType, 2, value);
    if (record >= 0 && TeskTagParser::Attribute(context, data, "content", value)) {
        TeskTagRecord* tag = TeskWindowState::TagRecord(context, record);
        const std::size_t n = std::strlen(value);
        if (auto* copy = static_cast<char*>(TeskMemory::MemAlloc(n))) {
            std::memcpy(copy, value, n + 1);
            tag->text2 = copy;
        }
        // Every recorded content is examined for a character set, whatever the meta's name. The
        // context's set is then copied to both the current run and the text to come.
        TeskCharFormat::ReadMetaCharset(context, data, value);
        data.nextCharSet = context->charSet;
        data.runCharSet = context->charSet;
    }
    char id[TeskTagParser::ValueSize];
    // Independent of the record above. The id has a buffer of its own because value is overwritten
    // by the data; an id that is not a number becomes 0.
    if (TeskTagParser::Attribute(context, data, "UserTagId", id) && id[0] &&
        TeskTagParser::Attribute(context, data, "UserTagData", value))
        TeskWindowState::SetUserTag(context, std::atoi(id), value);
    return TeskTagParser::Continue;
}

int TeskHeadElements::Script(TeskContext* context, HtmlData& data)
{
    context->usfList |= 0x10;
    if (data.opening && !data.closing) {
        data.skipMode |= HtmlData::SkipScript;
        data.skipText = 1;
        // A script counts as ignored until its language attribute names one of the two accepted
        // values, in any case. A missing attribute or a value such as "JavaScript1.2" leaves it
        // ignored.
        data.scriptIgnored = 1;
        char language[TeskTagParser::ValueSize];
        if (TeskTagParser::Attribute(context, data, "language", language) &&
            (qstricmp(language, "JavaScript") == 0 || qstricmp(language, "JScript") == 0))
            data.scriptIgnored = 0;
        // Nothing in this method sets scriptAllowed back, so one ignored script affects the
        // context beyond its own element.
        if (data.scriptIgnored)
            context->scriptAllowed = 0;
        return TeskTagParser::Continue;
    }
    // Only the script bit is cleared; a SkipStyle bit would survive.
    data.skipMode &= ~HtmlData::SkipScript;
    if (!data.scriptIgnored && context->scriptObject)
        TeskFormScripts::SubmitScript(context);
    TeskTagParser::PopGroup(data);
    data.skipText = 0;
    return TeskTagParser::Continue;
}

int TeskHeadElements::Link(TeskContext* context, HtmlData& data)
{
    char media[TeskTagParser::ValueSize];
    char rel[TeskTagParser::ValueSize];
    char href[TeskTagParser::ValueSize];
    // The whole value must match: "screen, print" does not count as a print sheet, and "alternate
    // stylesheet" below does not count as a style sheet.
    const bool print =
        TeskTagParser::Attribute(context, data, "media", media) && qstricmp(media, "print") == 0;
    const bool sheet =
        TeskTagParser::Attribute(context, data, "rel", rel) && qstricmp(rel, "stylesheet") == 0;
    if (!print && sheet && TeskTagParser::Attribute(context, data, "href", href) && href[0]) {
        // A sheet that cannot be had is ignored; one that is parses at once,
        // apart from any style element's text being collected.
        QByteArray sheetText;
        QString key;
        if (TeskStyleSheet::ReadSheetFile(context, href, &sheetText, &key) && !sheetText.isEmpty()) {
            // Append and parse both work on the context's style text, so the text collected so far
            // is set aside and the sheet starts from nothing. The sheet's buffer must be freed
            // before the old pointer is put back, or the collected text would be freed in its
            // place.
            char* collected = context->styleText;
            const int collectedLength = context->styleTextLength;
            context->styleText = nullptr;
            context->styleTextLength = 0;
            TeskStyleSheet::AppendStyleText(context, &data, sheetText.constData(), sheetText.size());
            TeskStyleSheet::ParseStyleSheet(context, &data, key);
            TeskMemory::MemFree(context->styleText);
            context->styleText = collected;
            context->styleTextLength = collectedLength;
        }
    }
    // A link has no end tag, so its level goes here even when the sheet was skipped or could not
    // be read.
    TeskTagParser::PopGroup(data);
    return TeskTagParser::Continue;
}
