/*
 * Forms the flat call interface of the editor's HTML add-on: free functions that take a window
 * handle and plain C values and pass them on to the classes that do the work. Each exported
 * function runs its body inside TeskExportGuard::Run, giving it a window (or 0) and a result of
 * its own return type. Inside, a typical body asks TeskLibrary for the window's TeskContext,
 * returns a failure value when there is none, and otherwise calls one command class. Settings
 * without a window are kept in the TeskLibrary singleton, the others in the context or in its
 * root, which the windows of a frameset share.
 */
#include "tesk.h"

#include "KilnerEditState.h"
#include "TeskCharCommands.h"
#include "TeskDocumentWriter.h"
#include "TeskDownloadCache.h"
#include "TeskEditorCallback.h"
#include "TeskExportGuard.h"
#include "TeskFileCommands.h"
#include "TeskFormCommands.h"
#include "TeskFormTables.h"
#include "TeskFrameElements.h"
#include "TeskHtmlReader.h"
#include "TeskLibrary.h"
#include "TeskLinkCommands.h"
#include "TeskMenuCommands.h"
#include "TeskParagraphCommands.h"
#include "TeskPaths.h"
#include "TeskPictureCommands.h"
#include "TeskPictureElements.h"
#include "TeskRtfConversion.h"
#include "TeskRuleCommands.h"
#include "TeskStyleFontCommands.h"
#include "TeskText.h"
#include "TeskWindowState.h"

#include <cstring>

int WEP()
{
    return TeskExportGuard::Run(0, 0, [&]() -> int { return TeskLibrary::Instance().Wep(); });
}

// Reads and changes no state, so it can be called at any time and any number of times; the body's
// result is the constant 1.
int TeskLoadControl()
{
    return TeskExportGuard::Run(0, 0, [&]() -> int { return 1; });
}

// Goes through the same InitContext call as TeskInitialize2, with null for all four script
// arguments. A change to how a window is set up therefore has to suit both callers.
int TeskInitialize(KilnerWnd wnd, KilnerWnd notifyWnd)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        return TeskLibrary::Instance().InitContext(wnd, notifyWnd, true, nullptr, nullptr, nullptr, nullptr);
    });
}

int TeskInitialize2(KilnerWnd wnd, KilnerWnd notifyWnd, const char* scriptName, const char* parentScriptName,
                    const char* windowId, void* scriptObject)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        return TeskLibrary::Instance().InitContext(wnd, notifyWnd, true, scriptName, parentScriptName,
                                                   windowId, scriptObject);
    });
}

// Both the zero handed to the guard and the lambda's result are pointer-sized. A plain 0 would be
// an int, which on 64-bit platforms is narrower than the value the callback returns.
std::intptr_t KilnerCallback(KilnerWnd wnd, unsigned message, std::uintptr_t wparam, std::intptr_t lparam)
{
    return TeskExportGuard::Run(wnd, std::intptr_t(0), [&]() -> std::intptr_t {
        return TeskEditorCallback::Callback(wnd, message, wparam, lparam);
    });
}

int TeskCheckScriptResult(KilnerWnd wnd)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int { return TeskEditorCallback::CheckScriptResult(wnd); });
}

// Failure is -1 rather than 0, both from the guard and from a missing context, so a caller must
// test for a negative result and not for zero.
int TeskGetCurForm(KilnerWnd wnd, int* formCount)
{
    return TeskExportGuard::Run(wnd, -1, [&]() -> int {
        // The count is cleared before the context lookup, so a caller that ignores the -1 still
        // reads 0 and not an uninitialised number. A null formCount is allowed here.
        if (formCount)
            *formCount = 0;
        TeskContext* context = TeskLibrary::Instance().ContextOrReport(wnd, true);
        return context ? TeskFormTables::CurrentForm(context, formCount) : -1;
    });
}

// The caller gives no size for action, so TeskLegacyBufferSize is passed as its limit; the
// caller's action buffer must have at least that much room.
int TeskGetFormInfo(KilnerWnd wnd, int form, char* action, char* method)
{
    return TeskExportGuard::Run(wnd, -1, [&]() -> int {
        TeskContext* context = TeskLibrary::Instance().ContextOrReport(wnd, true);
        return context ? TeskFormTables::FormInfo(context, form, action, TeskLegacyBufferSize, method) : -1;
    });
}

// The two texts have different limits: name is taken to be TeskLegacyBufferSize bytes long, while
// value is bounded by the caller's own valueSize.
int TeskGetFieldData(KilnerWnd wnd, int form, int number, char* name, int* checked, char* value,
                     int valueSize)
{
    return TeskExportGuard::Run(wnd, -1, [&]() -> int {
        TeskContext* context = TeskLibrary::Instance().ContextOrReport(wnd, true);
        return context ? TeskFormTables::FieldData(context, form, number, name, TeskLegacyBufferSize, checked,
                                                   value, valueSize)
                       : -1;
    });
}

KilnerWnd TeskGetTopWin(KilnerWnd wnd)
{
    return TeskExportGuard::Run(wnd, KilnerWnd(0), [&]() -> KilnerWnd {
        // Window 0 is answered before ContextOrReport is reached, so asking about no window gives
        // 0 without reporting an error.
        if (wnd == 0)
            return 0;
        const TeskContext* context = TeskLibrary::Instance().ContextOrReport(wnd, true);
        return context ? context->topWnd : 0;
    });
}

// Kept for callers that pass no size: it forwards to the sized form with TeskLegacyBufferSize, so
// the buffer must be at least that long. The sized form enters the guard again, so Run has to work
// when nested.
int TeskGetLastMessage(KilnerWnd wnd, char* text)
{
    return TeskExportGuard::Run(
        wnd, 0, [&]() -> int { return TeskGetLastMessageSized(wnd, text, TeskLegacyBufferSize); });
}

int TeskGetLastMessageSized(KilnerWnd wnd, char* text, int size)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        // Uses GetContext and not ContextOrReport, so a window without a context gives 0 with no
        // report made here, and text is left as it was. A caller should have its buffer
        // initialised before the call.
        const TeskContext* context = TeskLibrary::Instance().GetContext(wnd, false);
        if (!context)
            return 0;
        TeskText::CopyOut(text, size, context->lastMessage);
        return context->lastErrorCode;
    });
}

// Changes the library-wide default and takes no window, which is why the guard gets 0 in place of
// a handle.
int TeskSetBkColor(KilnerColor color)
{
    return TeskExportGuard::Run(0, 0, [&]() -> int {
        TeskLibrary::Instance().SetDefaultBkColor(color);
        return 1;
    });
}

int TeskSetFontSizeTbl(int s1, int s2, int s3, int s4, int s5, int s6, int s7)
{
    return TeskExportGuard::Run(0, 0, [&]() -> int {
        // The array is sized by TeskTables::HtmlSizeCount, not by the number of arguments. A count
        // below seven would stop this compiling, while a larger one would quietly fill the extra
        // sizes with 0, so the constant and this signature must change together.
        const int sizes[TeskTables::HtmlSizeCount] = {s1, s2, s3, s4, s5, s6, s7};
        return TeskTables::SetFontSizes(sizes) ? 1 : 0;
    });
}

namespace {

// A folder as the setters keep it: with its separator appended.
QByteArray FolderSetting(const char* folder)
{
    // Works in a fixed buffer of TeskNameSize bytes because AppendSeparator edits a char array in
    // place. A null folder is treated as an empty one, and the returned QByteArray has its own
    // copy of the text, so the local buffer may go out of scope.
    char text[TeskNameSize];
    TeskText::CopyOut(text, int(sizeof text), folder ? folder : "");
    TeskPaths::AppendSeparator(text, int(sizeof text));
    return QByteArray(text);
}

// Keeps the download folder and the base of picture file names in step. The folder must already
// end in its separator, as FolderSetting leaves it, because the prefix is simply joined on:
// "C:\tmp\" gives the base "C:\tmp\tesk_", while "C:\tmp" would give "C:\tmptesk_".
void SetDownloadFolder(const QByteArray& folder)
{
    TeskLibrary& library = TeskLibrary::Instance();
    library.SetDownloadDir(folder);
    library.SetPictFileBase(folder + "tesk_");
}

} // namespace

// Sets the same library-wide base that SetDownloadFolder overwrites. To keep a base of one's own,
// call this after TeskSetDownloadDir or TeskSetDownloadDir2, not before. Null is stored as an
// empty text.
int TeskSetPictFileBase(const char* text)
{
    return TeskExportGuard::Run(0, 0, [&]() -> int {
        TeskLibrary::Instance().SetPictFileBase(QByteArray(text ? text : ""));
        return 1;
    });
}

// Sets the base for one window's context only and leaves the library-wide value alone. A missing
// context gives 0 without a report from this function, and a null text empties the stored base.
int TeskSetPictFileBase2(KilnerWnd wnd, const char* text)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = TeskLibrary::Instance().GetContext(wnd, true);
        if (!context)
            return 0;
        TeskText::CopyOut(context->pictFileBase, TeskNameSize, text ? text : "");
        return 1;
    });
}

int TeskSetPictPrefix(const char* text)
{
    return TeskExportGuard::Run(0, 0, [&]() -> int {
        TeskLibrary::Instance().SetPictPrefix(QByteArray(text ? text : ""));
        return 1;
    });
}

// The folder passes through FolderSetting first, so callers may give it without a closing
// separator. TeskSetPictPrefix, by contrast, stores its text exactly as given.
int TeskSetPictFolder(const char* folder)
{
    return TeskExportGuard::Run(0, 0, [&]() -> int {
        TeskLibrary::Instance().SetPictFolder(FolderSetting(folder));
        return 1;
    });
}

int TeskSetImageSrcFolder(const char* folder)
{
    return TeskExportGuard::Run(0, 0, [&]() -> int {
        TeskLibrary::Instance().SetImageSrcFolder(FolderSetting(folder));
        return 1;
    });
}

// Also replaces the library's picture file base, through SetDownloadFolder.
int TeskSetDownloadDir(const char* folder)
{
    return TeskExportGuard::Run(0, 0, [&]() -> int {
        SetDownloadFolder(FolderSetting(folder));
        return 1;
    });
}

// Has a wider effect than its window argument suggests: the folder is stored in the window's root
// context and also becomes the library-wide download folder and picture base. With no root
// context, neither is changed.
int TeskSetDownloadDir2(KilnerWnd wnd, const char* folder)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* root = TeskLibrary::Instance().GetRootContext(wnd);
        if (!root)
            return 0;
        // The text is built once and used for both stores, so the window and the library hold the
        // same folder. It was made in a buffer of TeskNameSize bytes, the same limit as the copy
        // into the root, so the second copy does not shorten it.
        const QByteArray setting = FolderSetting(folder);
        TeskText::CopyOut(root->downloadDir, TeskNameSize, setting.constData());
        SetDownloadFolder(setting);
        return 1;
    });
}

int TeskIsHttpFile(const char* text)
{
    return TeskExportGuard::Run(0, 0, [&]() -> int {
        return text && (std::strncmp(text, "http:", 5) == 0 || std::strncmp(text, "https:", 6) == 0) ? 1 : 0;
    });
}

int TeskIsLocalFile(const char* text)
{
    return TeskExportGuard::Run(0, 0, [&]() -> int {
        if (!text)
            return 0;
        // A colon in second place or a backslash anywhere counts as local: "C:a.htm" and
        // "img\a.gif" give 1. A bare "a.gif" or "/img/a.gif" gives 0, so 0 does not mean that the
        // text is a web address. Testing text[0] first keeps text[1] from being read past the end
        // of an empty text.
        return ((text[0] && text[1] == ':') || std::strchr(text, '\\')) ? 1 : 0;
    });
}

// Forwards with TeskLegacyBufferSize, so the buffer must have that much room, or be null, which
// the sized form accepts.
int TeskGetCurPath(KilnerWnd wnd, char* buffer)
{
    return TeskExportGuard::Run(
        wnd, 0, [&]() -> int { return TeskGetCurPathSized(wnd, buffer, TeskLegacyBufferSize); });
}

int TeskInternetGet(KilnerWnd wnd, const char* url, const char* destination, int useCache)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        return TeskDownloadCache::Instance().InternetGet(wnd, url, destination, useCache);
    });
}

// Reading ---------------------------------------------------------------------

int TeskRead(KilnerWnd wnd, int fromMemory, const char* fileName, std::uintptr_t memory, int memoryLength,
             const char* anchorName)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        return TeskHtmlReader::Read(wnd, fromMemory, fileName, memory, memoryLength, anchorName);
    });
}

// The selector is named fromFile here but fromMemory in TeskRead, and neither export converts it.
// Do not copy the argument from one call to the other without checking its sense.
int TeskReadFromKilner(KilnerWnd wnd, int fromFile, const char* fileName, std::uintptr_t memory,
                       int byteCount)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        return TeskHtmlReader::ReadFromEditor(wnd, fromFile, fileName, memory, byteCount);
    });
}

// Window state ----------------------------------------------------------------

namespace {

// Returns the value with the given bits switched on or off and the rest kept. With value 5 and
// bits 2, a non-zero set gives 7; with value 5 and bits 4, a zero set gives 1. With bits 0 the
// value comes back unchanged, so the flag setters can also be used to read the flags.
int ChangeBits(int value, int set, int bits)
{
    return set ? (value | bits) : (value & ~bits);
}

// Gives the context that holds the state shared by a frameset. A context without a root stands for
// itself, and null passes through, so callers can wrap a lookup directly and test the result once.
TeskContext* RootOf(TeskContext* context)
{
    return context && context->root ? context->root : context;
}

} // namespace

// Returns the flags as they stand after the change, not the earlier ones. Since 0 is also the
// result when there is no context, a caller that clears the last set bit cannot tell the two cases
// apart by the result.
int TeskSetFlags(KilnerWnd wnd, int set, int bits)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskLibrary& library = TeskLibrary::Instance();
        // Window 0 selects the library's defaults, so it must be caught before the lookup, which
        // would otherwise be made for a window that does not exist. The value returned is read
        // back from the library after it is stored.
        if (wnd == 0) {
            library.SetDefaultFlags(ChangeBits(library.DefaultFlagsValue(), set, bits));
            return library.DefaultFlagsValue();
        }
        TeskContext* context = library.ContextOrReport(wnd, true);
        if (!context)
            return 0;
        // The flags belong to the context that was found and not to its root, so windows of one
        // frameset can hold different flags.
        context->flags = ChangeBits(context->flags, set, bits);
        return context->flags;
    });
}

// Follows the same steps as TeskSetFlags on a second, separate set of bits. The same bit value
// means something independent in each set, so a caller has to pick the right function.
int TeskSetFlags2(KilnerWnd wnd, int set, int bits)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskLibrary& library = TeskLibrary::Instance();
        if (wnd == 0) {
            library.SetDefaultFlags2(ChangeBits(library.DefaultFlags2Value(), set, bits));
            return library.DefaultFlags2Value();
        }
        TeskContext* context = library.ContextOrReport(wnd, true);
        if (!context)
            return 0;
        context->flags2 = ChangeBits(context->flags2, set, bits);
        return context->flags2;
    });
}

// The mode is read from the root context, so a frame's window answers for its whole frameset. A
// window without a root context gives 0, the same as one that is not in view mode.
int TeskInViewMode(KilnerWnd wnd)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        const TeskContext* root = TeskLibrary::Instance().GetRootContext(wnd);
        return root ? root->viewMode : 0;
    });
}

int TeskModified(KilnerWnd wnd)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int { return TeskWindowState::Modified(wnd); });
}

int TeskSetReadOnly(KilnerWnd wnd, int readOnly)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int { return TeskWindowState::SetReadOnly(wnd, readOnly); });
}

int TeskSetTarget(KilnerWnd wnd, const char* name)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = TeskLibrary::Instance().ContextOrReport(wnd, true);
        return context ? TeskWindowState::SetTarget(context, name) : 0;
    });
}

int TeskGetTarget(KilnerWnd wnd, char* buffer)
{
    return TeskExportGuard::Run(
        wnd, 0, [&]() -> int { return TeskGetTargetSized(wnd, buffer, TeskLegacyBufferSize); });
}

// Passes false to the lookup where TeskSetTarget and others pass true. TeskGetFrameNameSized
// passes false as well, and the two must agree, or a name could be stored in one context and read
// from another. A null name empties the field.
int TeskSetFrameName(KilnerWnd wnd, const char* name)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = TeskLibrary::Instance().ContextOrReport(wnd, false);
        if (!context)
            return 0;
        TeskText::CopyOut(context->frameName, TeskLongTextSize, name ? name : "");
        return 1;
    });
}

int TeskGetFrameName(KilnerWnd wnd, char* buffer)
{
    return TeskExportGuard::Run(
        wnd, 0, [&]() -> int { return TeskGetFrameNameSized(wnd, buffer, TeskLegacyBufferSize); });
}

// Fills defaultTarget, which is a different field from the target that TeskGetTargetSized copies
// out, so setting a default does not by itself alter what that getter reads.
int TeskSetDefaultTarget(KilnerWnd wnd, const char* name)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = TeskLibrary::Instance().ContextOrReport(wnd, false);
        if (!context)
            return 0;
        TeskText::CopyOut(context->defaultTarget, TeskLongTextSize, name ? name : "");
        return 1;
    });
}

// One active window is kept per frameset, in the root context, so TeskGetActiveWnd gives the same
// answer whichever of its frames it is asked through.
int TeskSetActiveWnd(KilnerWnd wnd)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* root = RootOf(TeskLibrary::Instance().ContextOrReport(wnd, true));
        if (!root)
            return 0;
        // Must come after the lookup and its test: without a context there is no root to store the
        // handle in, and the call returns 0 with nothing changed.
        root->activeWnd = wnd;
        return 1;
    });
}

KilnerWnd TeskGetActiveWnd(KilnerWnd wnd)
{
    return TeskExportGuard::Run(wnd, KilnerWnd(0), [&]() -> KilnerWnd {
        const TeskContext* root = RootOf(TeskLibrary::Instance().ContextOrReport(wnd, true));
        return root ? root->activeWnd : 0;
    });
}

// The title is stored once for the frameset, in the root context, and limited to TeskNameSize. A
// null title clears it.
int TeskSetDocTitle(KilnerWnd wnd, const char* title)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* root = RootOf(TeskLibrary::Instance().ContextOrReport(wnd, true));
        if (!root)
            return 0;
        TeskText::CopyOut(root->docTitle, TeskNameSize, title ? title : "");
        return 1;
    });
}

// Hands out the number stored in the root context, not a copy of what it refers to; 0 also stands
// for a window without a context.
int TeskGetUsfList(KilnerWnd wnd)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        const TeskContext* root = RootOf(TeskLibrary::Instance().ContextOrReport(wnd, true));
        return root ? root->usfList : 0;
    });
}

int TeskSetUserTag(KilnerWnd wnd, int id, const char* text)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = TeskLibrary::Instance().ContextOrReport(wnd, true);
        return context ? TeskWindowState::SetUserTag(context, id, text) : 0;
    });
}

int TeskGetUserTag(KilnerWnd wnd, int id, char* buffer)
{
    return TeskExportGuard::Run(
        wnd, 0, [&]() -> int { return TeskGetUserTagSized(wnd, id, buffer, TeskLegacyBufferSize); });
}

// One limit, TeskLegacyBufferSize, serves both texts, so text1 and text2 must each have that much
// room. The search and the copying are done in TeskGetTagDataSized.
int TeskGetTagData(KilnerWnd wnd, int type, int id, int start, int* value1, int* value2, char* text1,
                   char* text2)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        return TeskGetTagDataSized(wnd, type, id, start, value1, value2, text1, text2, TeskLegacyBufferSize);
    });
}

int TeskPositionName(KilnerWnd wnd, const char* name)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = TeskLibrary::Instance().ContextOrReport(wnd, true);
        return context ? TeskWindowState::PositionName(context, name) : 0;
    });
}

// Gives the lookup its own message, so the report names this call in place of the general text
// that the other exports use.
int TeskClearWindow(KilnerWnd wnd)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context =
            TeskLibrary::Instance().ContextOrReport(wnd, true, "Html Not initialized(TeskClearWindow)!");
        return context ? TeskWindowState::ClearWindow(context) : 0;
    });
}

int TeskSetPicture(KilnerWnd wnd, int picture, int type, const char* fileName)
{
    return TeskExportGuard::Run(
        wnd, 0, [&]() -> int { return TeskPictureElements::SetPicture(wnd, picture, type, fileName); });
}

int TeskWrite(KilnerWnd wnd, int target, char* fileName, std::uintptr_t* memory, int* size, int selectionOnly)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        return TeskDocumentWriter::Write(wnd, target, fileName, memory, size, selectionOnly);
    });
}

int TeskSave(KilnerWnd wnd, int toMemory, char* fileName, std::uintptr_t* memory, int* size)
{
    return TeskExportGuard::Run(
        wnd, 0, [&]() -> int { return TeskDocumentWriter::Save(wnd, toMemory, fileName, memory, size); });
}

// The selector is named toFile here but toMemory in TeskSave and TeskClose, and it is passed on as
// given; a value meant for one of those must not be reused here unchecked.
int TeskSaveFromKilner(KilnerWnd wnd, int toFile, char* fileName, std::uintptr_t* memory, int* size)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        return TeskDocumentWriter::SaveFromEditor(wnd, toFile, fileName, memory, size);
    });
}

int TeskClose(KilnerWnd wnd, int toMemory, char* fileName, std::uintptr_t* memory, int* size)
{
    return TeskExportGuard::Run(
        wnd, 0, [&]() -> int { return TeskDocumentWriter::Close(wnd, toMemory, fileName, memory, size); });
}

int TeskNewFile(KilnerWnd wnd)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int { return TeskFileCommands::NewFile(wnd); });
}

int TeskOpenFile(KilnerWnd wnd)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int { return TeskFileCommands::OpenFile(wnd); });
}

int TeskReformat(KilnerWnd wnd)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int { return TeskFileCommands::Reformat(wnd); });
}

namespace {

// The context of an editing command's window (following frames), with
// "Html Not initialized!" reported when there is none.
TeskContext* EditingContext(KilnerWnd& wnd)
{
    return TeskLibrary::Instance().ContextOrReport(wnd, true);
}

} // namespace

// Sets the pattern for the editing exports below: fetch the context, return the failure value if
// it is null, and otherwise pass the context, the window and the arguments to a command class
// whose result is returned as it is.
int TeskParaNormal(KilnerWnd wnd, int repaint)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskParagraphCommands::ParaNormal(context, wnd, repaint) : 0;
    });
}

int TeskSetHeader(KilnerWnd wnd, int level, int repaint)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskParagraphCommands::SetHeader(context, wnd, level, repaint) : 0;
    });
}

int TeskSetMiscParaType(KilnerWnd wnd, int type, int repaint)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskParagraphCommands::SetMiscParaType(context, wnd, type, repaint) : 0;
    });
}

// The older form without a numbering argument; it calls TeskSetListEx with numbering 0, so both
// share one path into SetListEx.
int TeskSetList(KilnerWnd wnd, int type, int level, int part, int repaint)
{
    return TeskExportGuard::Run(wnd, 0,
                                [&]() -> int { return TeskSetListEx(wnd, type, level, part, 0, repaint); });
}

int TeskSetListEx(KilnerWnd wnd, int type, int level, int part, int numbering, int repaint)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskParagraphCommands::SetListEx(context, wnd, type, level, part, numbering, repaint)
                       : 0;
    });
}

int TeskSetParaSpace(KilnerWnd wnd, int useDefault, int repaint)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskParagraphCommands::SetParaSpace(context, wnd, useDefault, repaint) : 0;
    });
}

int TeskGetParaAttrib(KilnerWnd wnd, int* headerLevel, int* listType, int* listLevel, int* paraFlags,
                      int* miscType)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskParagraphCommands::GetParaAttrib(context, wnd, headerLevel, listType, listLevel,
                                                              paraFlags, miscType)
                       : 0;
    });
}

int TeskSetTableWidth(KilnerWnd wnd, int width, int repaint)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskParagraphCommands::SetTableWidth(context, wnd, width, repaint) : 0;
    });
}

int TeskSetMiscCharType(KilnerWnd wnd, int element, int repaint)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskCharCommands::SetMiscCharType(context, wnd, element, repaint) : 0;
    });
}

int TeskSetFontSize(KilnerWnd wnd, int size, int relative, int repaint)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskCharCommands::SetFontSize(context, wnd, size, relative, repaint) : 0;
    });
}

int TeskGetFontSize(KilnerWnd wnd, int* relative)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskCharCommands::GetFontSize(context, wnd, relative) : 0;
    });
}

int TeskSetNewBkColor(KilnerWnd wnd, KilnerColor color, int useColor)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskCharCommands::SetNewBkColor(context, wnd, color, useColor) : 0;
    });
}

int TeskSetNewTextColor(KilnerWnd wnd, KilnerColor color)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskCharCommands::SetNewTextColor(context, wnd, color) : 0;
    });
}

// Equals TeskRtfToHtmlEx with options 0. The reserved value is passed along but has no effect,
// because that function leaves the parameter unnamed.
int TeskRtfToHtml(KilnerWnd wnd, int reserved)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int { return TeskRtfToHtmlEx(wnd, reserved, 0); });
}

int TeskRtfToHtmlEx(KilnerWnd wnd, int, int options)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskRtfConversion::Convert(context, wnd, options) : 0;
    });
}

// The unnamed int before option is accepted and ignored. It has to stay in the signature, since
// removing it would move option into its place for existing callers.
int TeskInsertLink(KilnerWnd wnd, const char* text, const char* picture, const char* href, const char* name,
                   int, int option)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskLinkCommands::InsertLink(context, wnd, text, picture, href, name, option) : 0;
    });
}

int TeskUpdateLinkEx(KilnerWnd wnd, const char* href, const char* name, const char* target, int)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskLinkCommands::UpdateLinkEx(context, wnd, href, name, target) : 0;
    });
}

// Passes null as the target, so a caller of this form cannot name one. The reserved value is
// forwarded only to fill the argument that TeskUpdateLinkEx ignores.
int TeskUpdateLink(KilnerWnd wnd, const char* href, const char* name, int reserved)
{
    return TeskExportGuard::Run(
        wnd, 0, [&]() -> int { return TeskUpdateLinkEx(wnd, href, name, nullptr, reserved); });
}

// The limit here is TeskLongTextSize and not the TeskLegacyBufferSize of the other unsized
// getters. The href, name and target buffers must each be at least that long.
int TeskGetLinkDataEx(KilnerWnd wnd, char* href, char* name, char* target)
{
    return TeskExportGuard::Run(
        wnd, 0, [&]() -> int { return TeskGetLinkDataExSized(wnd, href, name, target, TeskLongTextSize); });
}

// Reaches the command through TeskGetLinkDataEx and then TeskGetLinkDataExSized, with null for
// target. The buffer size demanded by TeskGetLinkDataEx therefore applies to href and name here
// too.
int TeskGetLinkData(KilnerWnd wnd, char* href, char* name)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int { return TeskGetLinkDataEx(wnd, href, name, nullptr); });
}

int TeskInsertPicture(KilnerWnd wnd, const char* file, int alignment, int serverMap, int formImage,
                      int option)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskPictureCommands::InsertPicture(context, wnd, file, alignment, serverMap,
                                                            formImage, option)
                       : 0;
    });
}

// The command gets the context and the picture number but no window, so the picture is chosen by
// its number and not through a window handle.
int TeskSetPictUseMap(KilnerWnd wnd, int picture, const char* mapName)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskPictureCommands::SetPictUseMap(context, picture, mapName) : 0;
    });
}

int TeskSetBkPict(KilnerWnd wnd, const char* file)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskPictureCommands::SetBkPict(context, wnd, file) : 0;
    });
}

int TeskInsertRule(KilnerWnd wnd, int repaint)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskRuleCommands::InsertRule(context, wnd, repaint) : 0;
    });
}

int TeskEditRule(KilnerWnd wnd, int width, int thickness, int alignment, int repaint)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskRuleCommands::EditRule(context, wnd, width, thickness, alignment, repaint) : 0;
    });
}

int TeskSetForm(KilnerWnd wnd, int on, int repaint)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskFormCommands::SetForm(context, wnd, on, repaint) : 0;
    });
}

int TeskSetFormId(KilnerWnd wnd, int form)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskFormCommands::SetFormId(context, wnd, form) : 0;
    });
}

// Returns -1 when there is no context, unlike the neighbouring form commands, which return 0;
// callers must test this one for a negative result.
int TeskEditFormId(KilnerWnd wnd, int isNew, int form, int method, const char* action, int useDialog)
{
    return TeskExportGuard::Run(wnd, -1, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskFormCommands::EditFormId(context, wnd, isNew, form, method, action, useDialog)
                       : -1;
    });
}

// The type, columns, maxLength and rows arguments are all ints in a row, so a swapped pair would
// still compile. Keep the order the same here and in InsertTextField when either changes.
int TeskInsertTextField(KilnerWnd wnd, const char* name, int type, int columns, int maxLength, int rows,
                        const char* value, int option)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskFormCommands::InsertTextField(context, wnd, name, type, columns, maxLength, rows,
                                                           value, option)
                       : 0;
    });
}

int TeskInsertButtonField(KilnerWnd wnd, const char* name, int type, int checked, const char* caption,
                          int option)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context
                   ? TeskFormCommands::InsertButtonField(context, wnd, name, type, checked, caption, option)
                   : 0;
    });
}

int TeskInsertSelectField(KilnerWnd wnd, const char* name, int multiple, int rows, int option)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskFormCommands::InsertSelectField(context, wnd, name, multiple, rows, option) : 0;
    });
}

int TeskAddSelectionItem(KilnerWnd wnd, int controlId, const char* text, const char* value, int selected,
                         int insert)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskFormCommands::AddSelectionItem(context, wnd, controlId, text, value, selected,
                                                            insert)
                       : 0;
    });
}

int TeskDelSelectionItem(KilnerWnd wnd, int controlId)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskFormCommands::DelSelectionItem(context, wnd, controlId) : 0;
    });
}

// Asks by element and passes no window on, so the answer comes from the context's settings for
// that element. TeskSetFont does pass the window, along with its repaint choice.
int TeskGetFont(KilnerWnd wnd, int element, char* typeface, int* points, int* style, KilnerColor* text,
                KilnerColor* background)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskStyleFontCommands::GetFont(context, element, typeface, points, style, text,
                                                        background)
                       : 0;
    });
}

int TeskSetFont(KilnerWnd wnd, int element, const char* typeface, int points, int style, KilnerColor text,
                KilnerColor background, int repaint)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskStyleFontCommands::SetFont(context, wnd, element, typeface, points, style, text,
                                                        background, repaint)
                       : 0;
    });
}

int TeskSetFontDlg(KilnerWnd wnd, int element)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskStyleFontCommands::SetFontDlg(context, wnd, element) : 0;
    });
}

// Reads the two fields straight from the context without a command class. Each output may be null
// and is then skipped, so a caller can ask for the style or the colour alone; with both null, the
// result 1 only confirms that the window has a context.
int TeskGetLinkInfo(KilnerWnd wnd, int* style, KilnerColor* color)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        if (!context)
            return 0;
        if (style)
            *style = context->linkStyle;
        if (color)
            *color = context->linkColor;
        return 1;
    });
}

int TeskSetLinkInfo(KilnerWnd wnd, int style, KilnerColor color)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskStyleFontCommands::SetLinkInfo(context, wnd, style, color) : 0;
    });
}

int TeskSetLinkInfoDlg(KilnerWnd wnd)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskStyleFontCommands::SetLinkInfoDlg(context, wnd) : 0;
    });
}

int TeskCommand(KilnerWnd wnd, int id)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = TeskLibrary::Instance().GetContext(wnd, true);
        // Reports the missing context itself and returns whatever ReportError gives, so the
        // failure value is not fixed here as it is in the exports that use EditingContext.
        if (!context)
            return TeskLibrary::Instance().ReportError(nullptr, "Html Not initialized!", 2);
        return TeskMenuCommands::Command(context, wnd, id);
    });
}

// Window 0 and a window without a context both give 0, with no report made here, unlike
// TeskCommand. A host can therefore ask about a menu item before the window has been set up.
int TeskMenuEnable(KilnerWnd wnd, int id)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        if (wnd == 0)
            return 0;
        TeskContext* context = TeskLibrary::Instance().GetContext(wnd, true);
        return context ? TeskMenuCommands::MenuEnable(context, wnd, id) : 0;
    });
}

// Has the same quiet failure rules as TeskMenuEnable; 0 can mean either that there is no context
// or that the command class answered 0.
int TeskMenuSelect(KilnerWnd wnd, int id)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        if (wnd == 0)
            return 0;
        TeskContext* context = TeskLibrary::Instance().GetContext(wnd, true);
        return context ? TeskMenuCommands::MenuSelect(context, wnd, id) : 0;
    });
}

// Texts between buffers, the frameset's named frames and the sized forms
// of the exports that copy texts out ----------------------------------------

int TeskLparam2String(const char* source, char* destination)
{
    return TeskExportGuard::Run(
        0, 0, [&]() -> int { return TeskLparam2StringSized(source, destination, TeskLegacyBufferSize); });
}

// Does exactly what TeskLparam2String does: both copy source to destination through the same sized
// function, so the direction in the name makes no difference to the work.
int TeskString2Lparam(const char* source, char* destination)
{
    return TeskExportGuard::Run(
        0, 0, [&]() -> int { return TeskLparam2StringSized(source, destination, TeskLegacyBufferSize); });
}

int TeskLparam2StringSized(const char* source, char* destination, int size)
{
    return TeskExportGuard::Run(0, 0, [&]() -> int {
        // A null pointer or a size of zero or less is refused before anything is written, so
        // destination stays as it was when the result is 0. The size counts the whole destination
        // buffer.
        if (!source || !destination || size <= 0)
            return 0;
        TeskText::CopyOut(destination, size, source);
        return 1;
    });
}

KilnerWnd TeskGetActiveWnd2(KilnerWnd wnd, const char* name)
{
    return TeskExportGuard::Run(wnd, KilnerWnd(0), [&]() -> KilnerWnd {
        TeskLibrary& library = TeskLibrary::Instance();
        TeskContext* root = RootOf(library.ContextOrReport(wnd, true));
        // The context lookup has already run by this point, so a missing context is reported even
        // when the name is empty. A null or empty name then gives 0 without any frame being
        // searched.
        if (!root || !name || !name[0])
            return 0;
        // The search starts from the root's frameset, so a frame can be found by name from any
        // window that shares this root, not only from its own parent.
        return library.FindFrameByName(root, root->frameSet, name);
    });
}

int TeskGetCurPathSized(KilnerWnd wnd, char* buffer, int size)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = TeskLibrary::Instance().GetContext(wnd);
        if (!context)
            return 0;
        // Only one part of the split is wanted, so null is passed for the other output. A null
        // buffer skips the split but still gives 1, so the call can serve as a test for a context.
        if (buffer)
            TeskPaths::SplitPath(context->fileName, buffer, nullptr, size);
        return 1;
    });
}

int TeskGetTargetSized(KilnerWnd wnd, char* buffer, int size)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        // The target is read from the root context, so windows that share a root all get the same
        // text.
        TeskContext* context = RootOf(TeskLibrary::Instance().ContextOrReport(wnd, true));
        if (!context)
            return 0;
        TeskText::CopyOut(buffer, size, context->target);
        return 1;
    });
}

int TeskGetFrameNameSized(KilnerWnd wnd, char* buffer, int size)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = TeskLibrary::Instance().ContextOrReport(wnd, false);
        if (!context)
            return 0;
        TeskText::CopyOut(buffer, size, context->frameName);
        return 1;
    });
}

int TeskGetUserTagSized(KilnerWnd wnd, int id, char* buffer, int size)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        // The callee returns a record index, and 0 is a valid one, so it is compared with >= 0:
        // index 0 gives 1 and -1 gives 0. Returning the index directly would make the first record
        // look like a failure. The null arguments stand for outputs that are not wanted.
        return TeskGetTagDataSized(wnd, TeskWindowState::UserTagType, id, 0, nullptr, nullptr, buffer,
                                   nullptr, size) >= 0
                   ? 1
                   : 0;
    });
}

// Finds one tag record from its type and id, beginning at start, and returns its index, or -1 when
// there is no context or no such record. In both failing cases the output arguments are left
// untouched.
int TeskGetTagDataSized(KilnerWnd wnd, int type, int id, int start, int* value1, int* value2, char* text1,
                        char* text2, int size)
{
    return TeskExportGuard::Run(wnd, -1, [&]() -> int {
        TeskContext* context = TeskLibrary::Instance().ContextOrReport(wnd, true);
        if (!context)
            return -1;
        const int index = TeskWindowState::FindTagRecord(context, type, id, start);
        // The index is not tested on its own; a failed search is recognised by TagRecord giving
        // null for it. TagRecord must keep doing so for an index that names no record, or the
        // reads below would use a bad pointer.
        const TeskTagRecord* record = TeskWindowState::TagRecord(context, index);
        if (!record)
            return -1;
        if (value1)
            *value1 = record->value1;
        if (value2)
            *value2 = record->value2;
        // A record without a text still writes an empty one, so old buffer contents are not
        // mistaken for a result. The destinations are not tested here as value1 and value2 are,
        // and TeskGetUserTagSized passes null for text2, so CopyOut has to accept a null
        // destination.
        TeskText::CopyOut(text1, size, record->text1 ? record->text1 : "");
        TeskText::CopyOut(text2, size, record->text2 ? record->text2 : "");
        return index;
    });
}

// The last step for all three link getters. The single size applies to href, name and target
// alike, so a caller with buffers of different lengths must pass the smallest.
int TeskGetLinkDataExSized(KilnerWnd wnd, char* href, char* name, char* target, int size)
{
    return TeskExportGuard::Run(wnd, 0, [&]() -> int {
        TeskContext* context = EditingContext(wnd);
        return context ? TeskLinkCommands::GetLinkDataEx(context, wnd, href, name, target, size) : 0;
    });
}
