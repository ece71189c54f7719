/*
 * Carries out commands that replace the whole content of an editor window. NewFile offers to save
 * and then empties the window, and OpenFile relies on it to clear the way before loading the
 * chosen file. Reformat works without questions: it writes the document to a memory block, empties
 * the window and reads the block back, borrowing context settings for the duration and restoring
 * them at the end. In each of them a failed or cancelled step stops the work before the next one
 * destroys anything.
 */
#include "TeskFileCommands.h"

#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskDocumentWriter.h"
#include "TeskFileDialog.h"
#include "TeskGlobalMemory.h"
#include "TeskHtmlReader.h"
#include "TeskLibrary.h"
#include "TeskText.h"
#include "TeskWindowState.h"
#include "tesk.h"

#include <QByteArray>

#include <cstring>

namespace {

constexpr int FcRichTextFilter = 2;
constexpr int FcReformatReadBit = 0x1;

// The picture file base of a re-read: the document's name without its
// extension and with at most four characters of its name part, and "_".
QByteArray FcReformatPictureBase(const QByteArray& fileName)
{
    // For "C:\docs\report.htm" the name starts at 8, and the result is "C:\docs\repo_". The dot is
    // searched in the name part only, so a dot in a folder name cuts nothing.
    int nameStart = 0;
    for (int i = fileName.size() - 1; i >= 0; --i) {
        if (fileName[i] == '/' || fileName[i] == '\\' || fileName[i] == ':') {
            nameStart = i + 1;
            break;
        }
    }
    QByteArray name = fileName.mid(nameStart);
    const int dot = name.lastIndexOf('.');
    if (dot >= 0)
        name.truncate(dot);
    return fileName.left(nameStart) + name.left(4) + '_';
}

} // namespace

int TeskFileCommands::NewFile(KilnerWnd wnd)
{
    TeskLibrary& library = TeskLibrary::Instance();
    TeskContext* context = library.ContextOrReport(wnd, true);
    IKilnerEditor* editor = library.Editor();
    if (!context || !editor)
        return 0;
    // A window in view mode is emptied without a question.
    if (!TeskInViewMode(wnd)) {
        KilnerEditState state;
        if (editor->KilnerGetEditState(wnd, state.Data()) && state.GetInt(KilnerEditState::Modified)) {
            IKilnerPrompt* prompt = library.Prompt();
            // With no prompt to ask, the answer counts as Cancel, so unsaved changes are kept.
            const int answer = prompt ? prompt->MessageBox(wnd, TeskDocumentWriter::SaveQuestion, "",
                                                           IKilnerPrompt::YesNoCancel)
                                      : int(IKilnerPrompt::AnswerCancel);
            if (answer == IKilnerPrompt::AnswerCancel)
                return 0;
            if (answer == IKilnerPrompt::AnswerYes) {
                char name[TeskFileNameSize] = {};
                std::memcpy(name, context->fileName, sizeof name);
                // A failed save returns before anything is cleared, so the text is still in the
                // window.
                if (!TeskDocumentWriter::Save(wnd, 0, name, nullptr, nullptr))
                    return 0;
            }
        }
    }
    context->fileName[0] = 0;
    const int cleared = TeskWindowState::ClearWindow(context);
    // A new, empty document has nothing to save.
    if (cleared)
        editor->KilnerSetModified(context->editorWnd, 0);
    return cleared;
}

int TeskFileCommands::OpenFile(KilnerWnd wnd)
{
    TeskLibrary& library = TeskLibrary::Instance();
    TeskContext* context = library.ContextOrReport(wnd, true);
    IKilnerEditor* editor = library.Editor();
    if (!context || !editor)
        return 0;
    char path[TeskFileDialog::NameMax + 1] = {};
    const int filter =
        TeskFileDialog::ShowFileDialog(context, 1, path, "htm", TeskDocumentWriter::FilterText);
    if (filter == 0)
        return 0;
    const KilnerWnd editorWnd = context->editorWnd;
    // Runs only after a file was picked, so cancelling the file dialog leaves the document
    // untouched. It also empties the file name, which is why the new path is stored afterwards.
    if (!NewFile(editorWnd))
        return 0;
    TeskText::CopyOut(context->fileName, TeskFileNameSize, path);
    if (filter == FcRichTextFilter) {
        context->htmlDoc = 0;
        return editor->KilnerReadRtfFile(editorWnd, path);
    }
    return TeskHtmlReader::Read(editorWnd, 0, path, 0, 0, nullptr);
}

int TeskFileCommands::Reformat(KilnerWnd wnd)
{
    TeskLibrary& library = TeskLibrary::Instance();
    TeskContext* context = library.GetContext(wnd, false);
    IKilnerEditor* editor = library.Editor();
    if (!context || !editor)
        return library.ReportError(nullptr, "Html Not initialized!", 2);

    const int keptNoRedirect = context->noRedirect;
    // Held at 1 for the whole rewrite and put back at the end.
    context->noRedirect = 1;
    KilnerEditState state;
    // Noted before the window is emptied and refilled, because the flag has to be set again
    // afterwards.
    const bool wasModified =
        editor->KilnerGetEditState(wnd, state.Data()) && state.GetInt(KilnerEditState::Modified) != 0;
    char keptName[TeskFileNameSize];
    char keptBase[TeskNameSize];
    std::memcpy(keptName, context->fileName, sizeof keptName);
    std::memcpy(keptBase, context->pictFileBase, sizeof keptBase);
    // An unnamed document borrows the editor's name for it, so that a picture base can be built.
    // The empty name returns with keptName.
    if (!context->fileName[0]) {
        char name[TeskNameSize] = {};
        if (editor->KilnerGetDocName(wnd, 1, name))
            TeskText::CopyOut(context->fileName, TeskFileNameSize, name);
    }
    if (context->fileName[0])
        TeskText::CopyOut(context->pictFileBase, TeskNameSize,
                          FcReformatPictureBase(QByteArray(context->fileName)).constData());

    std::uintptr_t block = 0;
    int size = 0;
    // The window is emptied only once the whole document is in the block, so a failed write costs
    // nothing.
    int result = TeskDocumentWriter::Write(wnd, TeskDocumentWriter::ToMemory, nullptr, &block, &size, 0);
    if (result) {
        result = TeskWindowState::ClearWindow(context);
        if (result) {
            context->readState |= FcReformatReadBit;
            result = TeskHtmlReader::Read(wnd, 1, nullptr, block, size, nullptr);
            // The result stays 0 even if this second read succeeds, so the caller still learns
            // that the reformat failed.
            if (!result && TeskWindowState::ClearWindow(context)) {
                // Once more from the kept block, so the document is not lost
                // to a read that stopped part way.
                TeskHtmlReader::Read(wnd, 1, nullptr, block, size, nullptr);
            }
            context->readState &= ~FcReformatReadBit;
        }
    }
    // Freed only here, because the second read needs the block too.
    if (block)
        TeskGlobalMemory::Free(block);
    std::memcpy(context->pictFileBase, keptBase, sizeof keptBase);
    if (wasModified)
        editor->KilnerSetModified(wnd, 1);
    std::memcpy(context->fileName, keptName, sizeof keptName);
    context->noRedirect = keptNoRedirect;
    return result ? 1 : 0;
}
