#pragma once

#include "IKilnerEditor.h"

#include <QByteArray>

#include <cstdint>

struct TeskContext;

// Writes an editor window's content as an HTML (XHTML) document: to a file
// (written beside the target and renamed over it at the end), to a movable
// memory block handed to the caller, or to a file the user picks, where the
// editor's own rich text may be chosen instead. It writes the document's
// frame (declaration, html, head with title and meta elements, body) and
// leaves the body's content to the paragraph walk. On top of it: saving in
// the format the document was opened as, a one-shot save of any editor
// window, and closing after the question whether to save.
class TeskDocumentWriter
{
public:
    static constexpr int NameMax = 256;
    enum Target
    {
        ToFile = 0,
        ToMemory = 1,
        AskForFile = 2,
    };

    // fileName: a buffer of at least NameMax + 1 bytes (trailing blanks are
    // removed in place; with AskForFile the chosen name comes back). 1 when
    // written; 0 when cancelled or a failure was reported (code 2 no context,
    // 6 the name or the file, 1 memory, 5 a failed write, 16 output
    // formatting); with AskForFile and the rich-text type chosen, the
    // editor's save. A failed write leaves any old file and the modified
    // mark as they were, and hands no block out.
    static int Write(KilnerWnd wnd, int target, char* fileName, std::uintptr_t* memory, int* size,
                     int selectionOnly);
    static int Save(KilnerWnd wnd, int toMemory, char* fileName, std::uintptr_t* memory, int* size);
    // Also for a window that has no context: it gets one for this save only.
    static int SaveFromEditor(KilnerWnd wnd, int toFile, char* fileName, std::uintptr_t* memory, int* size);
    static int Close(KilnerWnd wnd, int toMemory, char* fileName, std::uintptr_t* memory, int* size);

    // The picture file base of a save to fileName: the name without its
    // extension, and "_" (pictures written with the page are named after it).
    static QByteArray PictureBaseFor(const char* fileName);

    static constexpr const char* FilterText = "HTML Format(*.HTM)|*.HTM|Rich Text Format(*.RTF)|*.RTF|";
    static constexpr const char* SaveQuestion = "File Modified. Do You Wish to Save the Modifications?";

private:
    static int WriteDocument(TeskContext* context, KilnerWnd wnd, int target, const char* fileName,
                             std::uintptr_t* memory, int* size, int selectionOnly);
};
