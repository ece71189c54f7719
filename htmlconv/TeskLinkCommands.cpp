/*
 * Inserts, reads and rewrites the hyperlink at the caret through the editor interface. The link's
 * attributes travel as one string: BuildFieldData composes it in context->linkData, the insert and
 * update calls hand that buffer to the editor straight afterwards, and GetLinkDataEx splits the
 * stored string back into its values. Inserting and updating work from the arguments or, when
 * these are empty, from a dialog that exchanges its texts through context->dialog. A picture with
 * an image map takes another path on update: its values go to the map area and linkData is not
 * used.
 */
#include "TeskLinkCommands.h"

#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskEditDialogs.h"
#include "TeskLibrary.h"
#include "TeskPictureCommands.h"
#include "TeskText.h"
#include "TeskValues.h"

#include <QByteArray>

#include <cstring>
#include <vector>

namespace {

IKilnerEditor* LinkEditor()
{
    return TeskLibrary::Instance().Editor();
}

// An empty text counts as none.
const char* NullIfEmpty(const char* text)
{
    return text && *text ? text : nullptr;
}

bool CaretOnRuleLine(IKilnerEditor* editor, KilnerWnd wnd, const KilnerEditState& state)
{
    // Starts at zero, so a call that fills in nothing reads as no rule line.
    int flags = 0;
    editor->KilnerGetLineFlags(wnd, state.GetInt(KilnerEditState::CaretLine), nullptr, nullptr, &flags);
    return (flags & 0x100) != 0;
}

void LinkBeep()
{
    if (IKilnerPrompt* prompt = TeskLibrary::Instance().Prompt())
        prompt->Beep();
}

} // namespace

void TeskLinkCommands::BuildFieldData(TeskContext* context, const char* href, const char* name,
                                      const char* target)
{
    QByteArray data;
    const char* names[3] = {"href=", "name=", "target="};
    const char* values[3] = {href, name, target};
    for (int i = 0; i < 3; ++i) {
        if (!values[i] || !*values[i])
            continue;
        if (!data.isEmpty())
            data += ' ';
        // A value holding a double quote is enclosed in single quotes, so
        // that it reads back whole; one holding both has its double quotes
        // escaped as in a URL.
        QByteArray value(values[i]);
        // For example, say "hi" goes out as 'say "hi"', while a value with both an apostrophe and
        // "hi" keeps double quotes around it and carries %22hi%22 inside.
        char quote = '"';
        if (value.contains('"')) {
            if (!value.contains('\''))
                quote = '\'';
            else
                value.replace('"', "%22");
        }
        data += names[i];
        data += quote;
        data += value;
        data += quote;
    }
    // The data must fit the buffer whole or not at all: a cut value would
    // lose its closing quote.
    if (data.size() >= TeskLongTextSize)
        data.clear();
    // At most TeskLongTextSize - 1 bytes are left here, which gives the terminator its place.
    // Three empty values or an oversized result leave linkData empty, not holding the previous
    // link.
    TeskText::CopyOut(context->linkData, TeskLongTextSize, data.constData());
}

// Returns 0 when there is no editor, the caret is at an unsuitable place or the dialog is left.
// With neither text nor picture given, the dialog supplies all four values and the href and name
// arguments are not looked at.
int TeskLinkCommands::InsertLink(TeskContext* context, KilnerWnd wnd, const char* text, const char* picture,
                                 const char* href, const char* name, int option)
{
    IKilnerEditor* editor = LinkEditor();
    KilnerEditState state;
    // The order matters: CaretOnRuleLine takes the caret line out of state, which the call before
    // it fills.
    if (!editor || !editor->KilnerGetEditState(wnd, state.Data()) || CaretOnRuleLine(editor, wnd, state))
        return 0;
    const int caretFont = editor->KilnerGetCaretFont(wnd);
    int style = 0;
    editor->FontStyleOf(wnd, caretFont, &style, nullptr);
    if ((style & (LinkStyle | HiddenStyle)) ||
        editor->KilnerGetFontObjectType(wnd, caretFont) == PictureObjectType) {
        LinkBeep();
        return 0;
    }
    text = NullIfEmpty(text);
    picture = NullIfEmpty(picture);
    const bool useDialog = !text && !picture;
    TeskDialogExchange& x = context->dialog;
    // Cleared once, ahead of the loop, so that entries are not wiped here when the dialog runs
    // again after a picture that failed to load.
    x.text1[0] = x.text2[0] = x.text3[0] = x.text4[0] = 0;
    QByteArray linkText, pictureFile, linkHref, linkName;
    int pictureId = 0;
    for (;;) {
        if (useDialog) {
            if (TeskEditDialogs::Run(context, TeskEditDialogs::LinkParam, 0) <= 0)
                return 0;
            linkText = x.text1;
            pictureFile = x.text2;
            linkHref = x.text3;
            linkName = x.text4;
        } else {
            linkText = text ? text : "";
            pictureFile = picture ? picture : "";
            linkHref = href ? href : "";
            linkName = name ? name : "";
        }
        // Text wins over a picture: when both are given, the file is not loaded and pictureId
        // stays 0.
        if (!linkText.isEmpty())
            break;
        pictureId = TeskPictureCommands::LoadPicture(context, pictureFile.constData(), 0);
        if (pictureId) {
            char recorded[TeskNameSize];
            TeskText::CopyOut(recorded, TeskNameSize, pictureFile.constData());
            editor->KilnerPictureName(wnd, pictureId, 0, recorded);
            break;
        }
        // A bad picture passed as an argument ends the call with the error result. The dialog
        // instead comes up again until it yields text or a loadable picture, or is left.
        if (!useDialog)
            return TeskLibrary::Instance().ReportError(context, "Invalid Picture File", InvalidPictureCode);
    }
    BuildFieldData(context, linkHref.constData(), linkName.constData(), nullptr);
    const int result = editor->KilnerInsertHyperlink(wnd, pictureId ? "" : linkText.constData(),
                                                     context->linkData, pictureId, option);
    return result < 0 ? 0 : 1;
}

// Returns 0 with the buffers untouched when there is no field data at the caret. Otherwise a
// missing attribute sets its buffer to an empty text.
int TeskLinkCommands::GetLinkDataEx(TeskContext* context, KilnerWnd wnd, char* href, char* name, char* target,
                                    int size)
{
    IKilnerEditor* editor = LinkEditor();
    const int length = editor ? editor->KilnerGetFieldData(wnd, 0, nullptr, 0) : 0;
    if (length <= 0)
        return 0;
    // One byte more than the reported length, zero-filled, so that the text is terminated for the
    // attribute search.
    std::vector<char> data(size_t(length) + 1, 0);
    editor->KilnerGetFieldData(wnd, 0, data.data(), length + 1);
    char* outs[3] = {href, name, target};
    const char* names[3] = {"HREF", "NAME", "TARGET"};
    for (int i = 0; i < 3; ++i) {
        if (!outs[i])
            continue;
        char value[TeskValues::ValueSize] = {};
        if (!TeskValues::GetHtmlAttribute(context, data.data(), names[i], value))
            value[0] = 0;
        TeskText::CopyOut(outs[i], size, value);
    }
    return 1;
}

// The three values replace the old ones as a set: a call with an href alone drops the present name
// and target. The dialog appears when all three are empty.
int TeskLinkCommands::UpdateLinkEx(TeskContext* context, KilnerWnd wnd, const char* href, const char* name,
                                   const char* target)
{
    IKilnerEditor* editor = LinkEditor();
    KilnerEditState state;
    if (!editor || editor->KilnerGetFieldData(wnd, 0, nullptr, 0) <= 0 ||
        !editor->KilnerGetEditState(wnd, state.Data()))
        return 0;
    const int column = state.GetInt(KilnerEditState::CaretColumn);
    // The caret character's font id is the picture's id when it is a picture
    // (read with two bytes: ids above 255 exist).
    const int picture = editor->KilnerGetFontIdAt(wnd, state.GetInt(KilnerEditState::CaretLine), column);
    const int map = picture >= 0 ? editor->KilnerGetPictureMap(wnd, picture) : 0;
    href = NullIfEmpty(href);
    name = NullIfEmpty(name);
    target = NullIfEmpty(target);
    TeskDialogExchange& x = context->dialog;
    QByteArray newHref(href ? href : ""), newName(name ? name : ""), newTarget(target ? target : "");
    if (!href && !name && !target) {
        // Fills the dialog with the present values. In both branches text3 is the href, text4 the
        // name and text5 the target; the map calls take the name before the href.
        if (map >= 1)
            editor->KilnerGetMapArea(wnd, map, -1, x.text4, x.text3, x.text5, nullptr, nullptr, nullptr, nullptr);
        else
            GetLinkDataEx(context, wnd, x.text3, x.text4, x.text5);
        if (TeskEditDialogs::Run(context, TeskEditDialogs::LinkDataParam, 0) <= 0)
            return 0;
        newHref = x.text3;
        newName = x.text4;
        newTarget = x.text5;
    }
    if (map >= 1) {
        editor->KilnerSetMapArea(wnd, map, -1, newName.constData(), newHref.constData(),
                                 newTarget.constData());
        return 1;
    }
    BuildFieldData(context, newHref.constData(), newName.constData(), newTarget.constData());
    return editor->KilnerSetFieldData(wnd, context->linkData);
}
