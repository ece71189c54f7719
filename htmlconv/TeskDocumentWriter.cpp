/*
 * Writes a document or its selection as an HTML page, to a file or a memory block, and handles the
 * saves and the close that lead there. Close calls Save; Save and SaveFromEditor call Write, which
 * settles target and file name and passes on to WriteDocument. That one puts out prolog, head,
 * body and closing tags in order, and hands over the file or the memory only once all of it has
 * succeeded. The helpers share the context, so its settings must be in place before the write, and
 * the borrowed ones are put back afterwards.
 */
#include "TeskDocumentWriter.h"

#include "HtmlWriteState.h"
#include "KilnerEditState.h"
#include "TeskBlockWriter.h"
#include "TeskColors.h"
#include "TeskContext.h"
#include "TeskFileDialog.h"
#include "TeskHtmlSink.h"
#include "TeskLibrary.h"
#include "TeskOutputFile.h"
#include "TeskParagraphWalk.h"
#include "TeskPictureCommands.h"
#include "TeskText.h"
#include "TeskWindowState.h"
#include "TeskWriterHooks.h"
#include "tesk.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The bits belong to different flag words, so equal values do not clash: DwPrepareEditorFlag3 and
// DwNoHeadFlag are both 0x8000, but the first is tested in the answer of KilnerSetFlags3 and the
// second in the context's flags.
constexpr int DwNoWaitCursorFlag = 0x200;
constexpr int DwPrepareEditorFlag3 = 0x8000;
constexpr int DwHiddenTextLinksFlag8 = 0x80;
constexpr int DwPlainLinksFlag = 0x2000;
constexpr int DwFragmentFlag = 0x800000;
constexpr int DwXhtmlFlag = 0x2000000;
constexpr int DwNoHeadFlag = 0x8000;
constexpr int DwNoBodyTagFlag = 0x10000;
constexpr int DwDoctypeFlag2 = 0x1;
constexpr int DwSelectionBlock = 2;
constexpr KilnerColor DwNoColor = 0xFFFFFF;
constexpr int DwRichTextFilter = 2;
constexpr int DwRichTextFormat = 3;
constexpr int DwOneShotFlags = 0x11;
constexpr int DwLastMessageItem = 238;

IKilnerEditor* DwWriterEditor()
{
    // The result is not tested by the helpers below, which rely on Write having refused to start
    // without an editor.
    return TeskLibrary::Instance().Editor();
}

int DwReport(TeskContext* context, const char* message, int code)
{
    // The context may be null, as when a window has none. Callers return the answer as their own
    // failing result.
    return TeskLibrary::Instance().ReportError(context, message, code);
}

// Everything a write holds, given back on every path.
struct DwWriteHold
{
    // Must be set before noRedirectSet is, since the destructor goes through it to put noRedirect
    // back.
    TeskContext* context = nullptr;
    std::unique_ptr<HtmlWriteState> state;
    std::unique_ptr<TeskOutputFile> file;
    bool cursorChanged = false;
    int keptNoRedirect = 0;
    bool noRedirectSet = false;

    ~DwWriteHold()
    {
        // A handle still present means the block was not handed out. A successful memory write
        // sets memHandle to 0 first, or the caller would receive a freed block.
        if (state && state->memHandle) {
            TeskGlobalMemory::Unlock(state->memHandle);
            TeskGlobalMemory::Free(state->memHandle);
        }
        // Empty after a successful file write, because WriteDocument takes the file out of the
        // hold before committing it.
        if (file)
            file->cancelWriting(); // the old file stays as it was
        if (cursorChanged)
            if (IKilnerPrompt* prompt = TeskLibrary::Instance().Prompt())
                prompt->SetCursor(IKilnerPrompt::Arrow);
        if (noRedirectSet)
            context->noRedirect = keptNoRedirect;
    }
};

int DwPutLine(TeskContext* context, HtmlWriteState& state, const char* text)
{
    return TeskHtmlSink::PutHtmlRaw(context, state, text) && TeskHtmlSink::FlushHtmlLine(context, state);
}

int DwWriteHead(TeskContext* context, HtmlWriteState& state)
{
    if (!TeskHtmlSink::PutHtmlTag(context, state, "head", true, true) ||
        !TeskHtmlSink::PutHtmlTag(context, state, "title", true, false))
        return 0;
    // The title is text: its markup characters are escaped.
    const int spaces = state.spacesAsNbsp;
    // Switched off for the title alone. The old value is put back before the result is looked at,
    // so a failed title does not leave the state changed.
    state.spacesAsNbsp = 0;
    const int titled = TeskHtmlSink::PutHtmlText(context, state, context->docTitle, true);
    state.spacesAsNbsp = spaces;
    return titled && TeskHtmlSink::PutHtmlTag(context, state, "title", false, true) &&
           TeskBlockWriter::WriteMetaTags(context, state) &&
           TeskHtmlSink::PutHtmlTag(context, state, "head", false, true);
}

// A one-shot save names the page's background picture after the picture
// file it has, or writes the picture to a file of its own first (named as
// the save's other pictures are), so that the body can refer to it.
void DwNameBackgroundPicture(TeskContext* context, KilnerWnd wnd)
{
    // Every early return leaves bkPictureFile as it was, and the write goes on: a picture that
    // can't be named is no error.
    IKilnerEditor* editor = DwWriterEditor();
    const int picture = editor->KilnerGetBkPictureId(wnd);
    if (picture <= 0)
        return;
    // The third argument of KilnerPictureName is 1 to fetch the name and 0 to set it.
    char name[TeskLongTextSize] = {};
    if (!editor->KilnerPictureName(wnd, picture, 1, name))
        return;
    if (!name[0]) {
        // Once the picture has been given a file, its name is asked for again, since the first
        // answer was empty.
        if (!TeskPictureCommands::NamePictureFile(context, picture, nullptr) ||
            !editor->KilnerPictureName(wnd, picture, 1, name))
            return;
        // As with the pictures in the text, the file belongs to this save:
        // the document's picture stays without one.
        char empty[1] = {0};
        editor->KilnerPictureName(wnd, picture, 0, empty);
    }
    TeskText::CopyOut(context->bkPictureFile, TeskNameSize, name);
}

int DwWriteBodyStart(TeskContext* context, HtmlWriteState& state, KilnerWnd wnd)
{
    IKilnerEditor* editor = DwWriterEditor();
    // Has to come before the test for a plain body tag, which looks at the bkPictureFile this call
    // may fill.
    if (context->oneShot)
        DwNameBackgroundPicture(context, wnd);
    const int background = editor->KilnerGetDocValue(wnd, 26);
    // White is taken as "no colour set", so a colour already in the context stays in force.
    if (KilnerColor(background) != DwNoColor) {
        context->bkColorSet = 1;
        context->bkColor = KilnerColor(background);
    }
    int indent = editor->KilnerGetPageIndent(wnd);
    // Added to a positive indent only, so that a page without one still gets no margin style.
    if (indent > 0)
        indent += 60;
    // With nothing to say about picture, colours or margin, the tag goes out without attributes.
    if (!context->bkPictureFile[0] && !context->bkColorSet && !context->textColorSet && indent <= 0)
        return TeskHtmlSink::PutHtmlTag(context, state, "body", true, true);
    if (!TeskHtmlSink::BeginHtmlTag(context, state, "body"))
        return 0;
    if (context->bkPictureFile[0] &&
        !TeskHtmlSink::PutHtmlAttr(context, state, "background", context->bkPictureFile))
        return 0;
    char color[16];
    if (context->bkColorSet && !TeskHtmlSink::PutHtmlAttr(context, state, "bgcolor",
                                                          TeskColors::ColorToHtml(context->bkColor, color)))
        return 0;
    if (context->textColorSet &&
        !TeskHtmlSink::PutHtmlAttr(context, state, "text",
                                   TeskColors::ColorToHtml(context->textColor, color)))
        return 0;
    if (indent > 0) {
        // Converts twips (1440 to the inch) to pixels; adding 720, half the divisor, rounds to the
        // nearest. A page indent of 70 becomes 130 above, and at 96 dpi 130 * 96 / 1440 is 8.67,
        // written as 9px. The 64-bit product keeps a large indent from overflowing.
        const int pixels = int((qint64(indent) * context->dpiX + 720) / 1440);
        const QByteArray style = "margin-left: " + QByteArray::number(pixels) + "px;";
        if (!TeskHtmlSink::PutHtmlAttr(context, state, "style", style.constData()))
            return 0;
    }
    return TeskHtmlSink::EndHtmlTag(context, state, true);
}

// The range of a selection (start line and column, end line and column, as
// the editor reports them): the editor gives its ends in the order they
// were made, so the earlier one starts the range. The range's end line is
// one past its last line, whose characters end before the end column; a
// selection that ends at the start of a line takes nothing of that line.
// Lines past the document's end are not selected.
void DwSelectedRange(const int (&selection)[4], int lineCount, int* startLine, int* startColumn, int* endLine,
                     int* endColumn)
{
    int fromLine = selection[0];
    int fromColumn = selection[1];
    int toLine = selection[2];
    int toColumn = selection[3];
    if (toLine < fromLine || (toLine == fromLine && toColumn < fromColumn)) {
        std::swap(fromLine, toLine);
        std::swap(fromColumn, toColumn);
    }
    // Done before the test for column 0, so that a negative end column also counts as the start of
    // its line.
    fromColumn = std::max(fromColumn, 0);
    toColumn = std::max(toColumn, 0);
    if (toLine > fromLine && toColumn == 0) {
        --toLine;
        toColumn = -1; // the whole line
    }
    *startLine = std::clamp(fromLine, 0, lineCount);
    *startColumn = fromColumn;
    if (toLine >= lineCount) {
        toLine = lineCount - 1;
        toColumn = -1;
    }
    *endLine = std::max(toLine + 1, *startLine);
    *endColumn = toColumn;
}

} // namespace

int TeskDocumentWriter::Write(KilnerWnd wnd, int target, char* fileName, std::uintptr_t* memory, int* size,
                              int selectionOnly)
{
    // The checks run from general to particular: context and editor, then the file dialog, then
    // the target's own arguments. WriteDocument therefore starts with a usable target.
    TeskLibrary& library = TeskLibrary::Instance();
    IKilnerEditor* editor = library.Editor();
    TeskContext* context = library.GetContext(wnd, false);
    if (!context || !editor)
        return DwReport(context, "Html Not initialized!", 2);
    // Called with 0 for the bits, the flag calls in this code are used for their answer, the
    // current flag word.
    if (editor->KilnerSetFlags3(wnd, 1, 0) & DwPrepareEditorFlag3)
        editor->KilnerSetFlags7(wnd, 1, 1);

    if (target == AskForFile) {
        if (!fileName)
            return DwReport(context, "Zero length file name!", 6);
        // A web address is no place to save to, so the dialog starts with an empty name instead.
        if (TeskIsHttpFile(fileName))
            fileName[0] = 0;
        const int chosen = TeskFileDialog::ShowFileDialog(context, 0, fileName, "htm", FilterText);
        // No file was chosen: the write ends with 0 and no error is reported here.
        if (chosen == 0)
            return 0;
        // The editor writes rich text itself, so none of the HTML steps below apply.
        if (chosen == DwRichTextFilter) {
            editor->KilnerSetOutputFormat(wnd, DwRichTextFormat);
            return editor->KilnerSaveFile(wnd, fileName);
        }
        // The chosen name goes through the same checks as one given by the caller.
        target = ToFile;
    }
    if (target == ToMemory && (!memory || !size))
        return DwReport(context, "Ran out of memory(HtmlWrite).", 1);
    if (target == ToFile) {
        if (!fileName)
            return DwReport(context, "Zero length file name!", 6);
        // Measured before the blanks are trimmed, so trailing blanks count towards the limit.
        if (std::strlen(fileName) > size_t(NameMax))
            return DwReport(context, "File name too long!", 6);
        std::size_t length = std::strlen(fileName);
        // The trimming is done in the caller's buffer, which must be writable. A name of blanks
        // alone ends up empty and is refused.
        while (length > 0 && fileName[length - 1] == ' ')
            fileName[--length] = 0;
        if (length == 0)
            return DwReport(context, "Zero length file name!", 6);
    }

    // The code of this write's failure; an earlier one comes back when it succeeds.
    const int earlierCode = context->lastErrorCode;
    // Cleared so that WriteDocument can tell whether a failure has already been reported. A code
    // set during a write that still succeeds is kept in preference to the earlier one.
    context->lastErrorCode = 0;
    const int result = WriteDocument(context, wnd, target, fileName, memory, size, selectionOnly);
    if (result && context->lastErrorCode == 0)
        context->lastErrorCode = earlierCode;
    return result;
}

int TeskDocumentWriter::WriteDocument(TeskContext* context, KilnerWnd wnd, int target, const char* fileName,
                                      std::uintptr_t* memory, int* size, int selectionOnly)
{
    IKilnerEditor* editor = DwWriterEditor();
    // From here each return may be a plain one: the hold gives back whatever has been stored in it
    // so far.
    DwWriteHold hold;
    hold.context = context;
    if (target == ToFile) {
        // Opened ahead of all other work, so that an unusable name fails before the context is
        // touched.
        hold.file = std::make_unique<TeskOutputFile>(QFile::decodeName(fileName));
        // A file that is not there yet and cannot be made: the write fails before anything else.
        if (!hold.file->open(QIODevice::WriteOnly)) {
            // Dropped at once, so that the hold does not cancel a file that was not opened.
            hold.file.reset();
            const QByteArray message = "Can not open the output file: " + QByteArray(fileName);
            return DwReport(context, message.constData(), 6);
        }
    }

    context->paraIsDiv = 0;
    TeskLinkSettings links;
    links.plainLinks = context->flags & DwPlainLinksFlag;
    // Plain links switch the link style off altogether, whatever the context asks for.
    links.linkStyleMask = links.plainLinks ? 0 : context->linkStyle;
    links.hiddenTextLinks = editor->KilnerSetFlags8(wnd, 1, 0) & DwHiddenTextLinksFlag8;

    KilnerEditState record;
    if (!editor->KilnerGetEditState(wnd, record.Data()))
        return DwReport(context, "Can not field information.", 6);
    // Line count and selection are copied out now, because the same record is passed to
    // KilnerGetLineInfo below for the last line.
    const int lineCount = record.GetInt(KilnerEditState::LineCount);
    const int selectionKind = record.GetInt(KilnerEditState::SelectionKind);
    const int selection[4] = {record.GetInt(KilnerEditState::SelectionStartLine),
                              record.GetInt(KilnerEditState::SelectionStartColumn),
                              record.GetInt(KilnerEditState::SelectionEndLine),
                              record.GetInt(KilnerEditState::SelectionEndColumn)};
    if (!editor->KilnerGetLineInfo(wnd, record.Data(), lineCount - 1))
        return DwReport(context, "Can not alt field information.", 6);
    // The default range is the whole document: the end line is one past the last, and the end
    // column is the last line's character count.
    int startLine = 0;
    int startColumn = 0;
    int endLine = lineCount;
    int endColumn = record.GetInt(KilnerEditState::LineCharCount);
    // Without a block selection the request for the selection is ignored and the whole document is
    // written.
    if (selectionOnly && selectionKind == DwSelectionBlock)
        DwSelectedRange(selection, lineCount, &startLine, &startColumn, &endLine, &endColumn);

    hold.state.reset(new (std::nothrow) HtmlWriteState);
    if (!hold.state)
        return DwReport(context, "Ran out of memory for HTML data (HtmlWrite).", 1);
    HtmlWriteState& state = *hold.state;
    // Must come before the sink is started: the hold frees any memHandle that is not 0, so it may
    // not hold leftover bytes. The memset also means the state has to remain a plain data type.
    std::memset(&state, 0, sizeof state);
    if (target == ToMemory) {
        if (!TeskHtmlSink::BeginMemoryOutput(context, state))
            return DwReport(context, "Ran out of memory(HtmlWrite).", 1);
    } else {
        TeskHtmlSink::BeginFileOutput(state, hold.file.get());
    }
    state.outCharset = -1;
    state.editorFlags = editor->KilnerSetFlags2(wnd, 1, 0);

    // These marks live in the context, which can serve several writes. An element left open by a
    // write that failed would otherwise seem open in this one.
    context->rowOpen[0] = context->cellOpen[0] = context->cellIsHeader[0] = 0;
    context->fontOpen = context->spanOpen = context->dirSpan = 0;
    std::memset(context->liOpen, 0, sizeof context->liOpen);
    context->openStyleBits = 0;
    context->paraOpen = 0;

    // The wait cursor is shown only for a window that is its own top window, and cursorChanged is
    // noted so that the arrow comes back on every path.
    if (IKilnerPrompt* prompt = TeskLibrary::Instance().Prompt();
        prompt && TeskGetTopWin(wnd) == wnd && !(editor->KilnerSetFlags(wnd, 1, 0) & DwNoWaitCursorFlag)) {
        prompt->SetCursor(IKilnerPrompt::Wait);
        hold.cursorChanged = true;
    }
    // The old value is saved before the mark is set, and both before the change, so the destructor
    // puts back the right one.
    hold.keptNoRedirect = context->noRedirect;
    hold.noRedirectSet = true;
    context->noRedirect = 1;

    const int flags = context->flags;
    const bool xhtml = flags & DwXhtmlFlag;
    const bool doctype = xhtml && (context->flags2 & DwDoctypeFlag2);
    bool ok = true;
    // A fragment gets neither prolog nor html tags. Head and body tags are not tied to that flag;
    // each has a flag of its own.
    if (!(flags & DwFragmentFlag) && xhtml) {
        // The document type and the XML declaration are alternatives: the first is written only
        // when both the XHTML flag and its own flag are set.
        if (doctype)
            ok = DwPutLine(context, state,
                           "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"") &&
                 DwPutLine(context, state,
                           "          \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">");
        else {
            ok = TeskHtmlSink::PutHtmlRaw(context, state, "<?xml") &&
                 TeskHtmlSink::PutHtmlAttr(context, state, "version", "1.0") &&
                 TeskHtmlSink::PutHtmlRaw(context, state, " ?>");
            state.inTag = 0; // the declaration is complete
            ok = ok && TeskHtmlSink::FlushHtmlLine(context, state);
        }
    }
    if (ok && !(flags & DwFragmentFlag)) {
        if (doctype)
            ok = TeskHtmlSink::BeginHtmlTag(context, state, "html") &&
                 TeskHtmlSink::PutHtmlAttr(context, state, "xmlns", "http://www.w3.org/1999/xhtml") &&
                 TeskHtmlSink::PutHtmlAttr(context, state, "xml:lang", "en") &&
                 TeskHtmlSink::PutHtmlAttr(context, state, "lang", "en") &&
                 TeskHtmlSink::EndHtmlTag(context, state, true);
        else
            ok = TeskHtmlSink::PutHtmlTag(context, state, "html", true, true);
    }
    if (ok && !(flags & DwNoHeadFlag))
        ok = DwWriteHead(context, state);

    bool frameset = false;
    if (ok) {
        // The hook answers below 0 for a failure, 0 for no frameset and above 0 for one written. A
        // frameset takes the place of the body, so the text and both body tags are left out.
        const int written = TeskWriterHooks::Frameset(context, state);
        ok = written >= 0;
        frameset = written > 0;
    }
    if (ok && !frameset) {
        if (!(flags & DwNoBodyTagFlag))
            ok = DwWriteBodyStart(context, state, wnd);
        if (ok) {
            TeskParagraphWalk walk(context, state, links);
            ok = walk.Run(startLine, startColumn, endLine, endColumn);
        }
    }
    // Sends out what is left of the last text line before the closing tags; the flush further down
    // does the same for the tags.
    ok = ok && TeskHtmlSink::FlushHtmlLine(context, state);
    if (ok && !frameset && !(flags & DwNoBodyTagFlag))
        ok = TeskHtmlSink::PutHtmlTag(context, state, "body", false, true);
    if (ok && !(flags & DwFragmentFlag))
        ok = TeskHtmlSink::PutHtmlTag(context, state, "html", false, true);
    ok = ok && TeskHtmlSink::FlushHtmlLine(context, state);
    // Write cleared the error code, so a 0 here means that no step has reported anything, and a
    // general message is given instead.
    if (!ok) {
        // The failure was reported where it happened; nothing is handed out
        // and the document stays marked as modified.
        if (context->lastErrorCode == 0)
            DwReport(context, "Write Error (FlushHtmlLine)", 5);
        return 0;
    }

    if (target == ToFile) {
        // Taken out of the hold first, or its destructor would call cancelWriting on a file
        // already committed. The local owner deletes it on both outcomes.
        TeskOutputFile* file = hold.file.release();
        std::unique_ptr<TeskOutputFile> owned(file);
        if (!file->commit()) {
            const QByteArray message = "Can not write the output file: " + QByteArray(fileName);
            return DwReport(context, message.constData(), 5);
        }
        // The context takes the new name only after the commit, so a failed save leaves the old
        // name in place.
        TeskText::CopyOut(context->fileName, TeskFileNameSize, fileName);
    } else {
        // The block is unlocked and passes to the caller, who has to free it; clearing memHandle
        // stops the hold from doing so.
        TeskGlobalMemory::Unlock(state.memHandle);
        *memory = state.memHandle;
        *size = state.memLength;
        state.memHandle = 0;
    }
    editor->KilnerSetModified(wnd, 0);
    return 1;
}

int TeskDocumentWriter::Save(KilnerWnd wnd, int toMemory, char* fileName, std::uintptr_t* memory, int* size)
{
    TeskLibrary& library = TeskLibrary::Instance();
    TeskContext* context = library.ContextOrReport(wnd, TeskGetTopWin(wnd) != wnd);
    if (!context)
        return 0;
    IKilnerEditor* editor = library.Editor();
    // Checked here as well as in Write, because the rich text branch below goes straight to the
    // editor.
    if (!toMemory && fileName && std::strlen(fileName) > size_t(NameMax))
        return DwReport(context, "File name too long!", 6);
    const bool noName = !fileName || !fileName[0];
    int result = 0;
    // Memory saves are HTML whatever kind of document this is; htmlDoc is consulted only for a
    // named file.
    if (toMemory) {
        result = Write(wnd, ToMemory, fileName, memory, size, 0);
    } else if (noName) {
        // A buffer of its own, since the caller may have passed null. The chosen name is copied
        // back only after a successful save, and the caller's buffer must have room for it.
        char name[NameMax + 1] = {};
        result = Write(wnd, AskForFile, name, memory, size, 0);
        if (result && fileName)
            std::strcpy(fileName, name);
    } else if (context->htmlDoc == 1) {
        result = Write(wnd, ToFile, fileName, memory, size, 0);
    } else {
        // A document not marked as HTML keeps its format and is saved by the editor as rich text.
        editor->KilnerSetOutputFormat(wnd, DwRichTextFormat);
        result = editor->KilnerSaveFile(wnd, fileName);
    }
    if (result)
        editor->KilnerSetModified(wnd, 0);
    return result;
}

int TeskDocumentWriter::SaveFromEditor(KilnerWnd wnd, int toFile, char* fileName, std::uintptr_t* memory,
                                       int* size)
{
    TeskLibrary& library = TeskLibrary::Instance();
    IKilnerEditor* editor = library.Editor();
    if (!editor)
        return 0;
    TeskContext* context = library.GetContext(wnd, false);
    KilnerColor keptColor = 0;
    int keptStyle = 0;
    // An existing context borrows the editor's link look for this write only; the old values are
    // kept for finish.
    if (context) {
        keptColor = context->linkColor;
        keptStyle = context->linkStyle;
        KilnerEditState state;
        if (editor->KilnerGetEditState(wnd, state.Data())) {
            context->linkStyle = state.GetInt(KilnerEditState::LinkStyle) & ~0x80;
            context->linkColor = KilnerColor(state.GetInt(KilnerEditState::LinkColor));
        }
    } else {
        // A window without a context gets one for this save alone. The oneShot mark makes the
        // write name the background picture and makes finish remove the context again.
        library.InitContext(wnd, 0, false, nullptr, nullptr, nullptr, nullptr);
        context = library.GetContext(wnd, false);
        if (!context)
            return DwReport(nullptr, "Html Not initialized! (TeskSaveFromKilner)", 2);
        TeskSetFlags(wnd, 1, DwOneShotFlags);
        context->oneShot = 1;
    }
    // Copied to a local because finish needs it when deciding whether to end the context.
    const bool oneShot = context->oneShot;

    char folder[TeskNameSize] = {};
    if (editor->KilnerGetTempFolder(wnd, folder, TeskNameSize) && folder[0])
        TeskText::CopyOut(context->pictFileBase, TeskNameSize, folder);
    char keptBase[TeskNameSize] = {};
    bool baseKept = false;
    // Applies only while the base is still "TESK_": a folder copied in just above has already
    // replaced it. Pictures are then named after the output file.
    if (toFile && fileName && fileName[0] && qstricmp(context->pictFileBase, "TESK_") == 0) {
        std::memcpy(keptBase, context->pictFileBase, sizeof keptBase);
        baseKept = true;
        TeskText::CopyOut(context->pictFileBase, TeskNameSize, PictureBaseFor(fileName).constData());
    }

    // The picture base and link look come back, and a one-shot context
    // goes, however the write ends.
    const auto finish = [&] {
        if (baseKept)
            std::memcpy(context->pictFileBase, keptBase, sizeof keptBase);
        if (oneShot) {
            // The last message is handed to the editor before the context that holds it is ended.
            editor->KilnerSetTextItem(wnd, DwLastMessageItem, context->lastMessage);
            library.EndOneShotContext(wnd);
        } else {
            context->linkColor = keptColor;
            context->linkStyle = keptStyle;
        }
    };
    int result = 0;
    // An exception must not leave the borrowed settings or the one-shot context behind, so finish
    // runs before it is passed on.
    try {
        result = Write(wnd, toFile ? ToFile : ToMemory, fileName, memory, size, 0);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (result)
        editor->KilnerSetModified(wnd, 0);
    return result;
}

QByteArray TeskDocumentWriter::PictureBaseFor(const char* fileName)
{
    // Replaces the extension with an underscore: "out/page.htm" gives "out/page_". The scan runs
    // backwards and stops at a path separator, so "my.dir/page" keeps its dot and gives
    // "my.dir/page_". A null or empty name gives "_".
    QByteArray base(fileName ? fileName : "");
    for (int i = base.size() - 1; i >= 0; --i) {
        const char c = base[i];
        if (c == '/' || c == '\\' || c == ':')
            break;
        if (c == '.') {
            base.truncate(i);
            break;
        }
    }
    return base + '_';
}

int TeskDocumentWriter::Close(KilnerWnd wnd, int toMemory, char* fileName, std::uintptr_t* memory, int* size)
{
    TeskLibrary& library = TeskLibrary::Instance();
    IKilnerEditor* editor = library.Editor();
    if (!editor)
        return 0;
    wnd = TeskGetTopWin(wnd);
    // Asks only when the window can be edited and has changes; otherwise it closes straight away.
    if (!TeskInViewMode(wnd) && TeskModified(wnd)) {
        const TeskContext* root = library.GetRootContext(wnd);
        const QByteArray caption = root ? QByteArray(root->fileName) : QByteArray();
        IKilnerPrompt* prompt = library.Prompt();
        // With no prompt to ask, the answer counts as Cancel, so changes are not dropped unasked.
        const int answer = prompt ? prompt->MessageBox(wnd, SaveQuestion, caption, IKilnerPrompt::YesNoCancel)
                                  : int(IKilnerPrompt::AnswerCancel);
        if (answer == IKilnerPrompt::AnswerCancel)
            return 0;
        // A failed or abandoned save keeps the window open. The answer No skips the save and goes
        // on to close.
        if (answer == IKilnerPrompt::AnswerYes && !Save(wnd, toMemory, fileName, memory, size))
            return 0;
    }
    return editor->KilnerCloseWindow(wnd, 1);
}
