#pragma once

#include "KilnerEditorTypes.h"

// The part of the editor control (IKilnerEditor) that covers the document as
// a whole: the start of a read and the layout after it, page and section,
// colours, background picture, names and text items, saving and reading
// files.
class IKilnerDocument
{
public:
    virtual ~IKilnerDocument() = default;

    // Reading HTML into a window (the in-memory editor's answers are in
    // KilnerModelContract.md).
    // A read begins: called before any other operation of the read.
    virtual int KilnerMarkReadStart(KilnerWnd wnd, int value) = 0;
    // The usable page width and height in twips.
    virtual int KilnerGetPageExtent(KilnerWnd wnd, int section, int* width, int* height) = 0;
    // A section's parameter; item 15 is the left margin in twips.
    virtual int KilnerGetSectionParam(KilnerWnd wnd, int section, int item) = 0;
    virtual int KilnerSetTextColor(KilnerWnd wnd, KilnerColor color, int reserved) = 0;
    virtual int KilnerSetBackgroundColor(KilnerWnd wnd, KilnerColor color) = 0;
    // Lays the document out again after a read; recalculates its tables.
    virtual int KilnerReformat(KilnerWnd wnd, int reserved) = 0;
    // A text item of the document (10: the base URL).
    virtual int KilnerSetDocumentString(KilnerWnd wnd, int item, const char* text) = 0;
    // The background picture (0: none).
    virtual int KilnerSetBkPicture(KilnerWnd wnd, int pictureId, int mode, int reserved) = 0;
    // The document's name into buffer (TeskNameSize bytes); 1 when it has one.
    virtual int KilnerGetDocName(KilnerWnd wnd, int reserved, char* buffer) = 0;
    // The page background picture (0 or less: none).
    virtual int KilnerGetBkPictureId(KilnerWnd wnd) = 0;
    // The indent of the page's text in twips, 0 for none.
    virtual int KilnerGetPageIndent(KilnerWnd wnd) = 0;
    // The format of the next KilnerSaveFile (3: the editor's rich text);
    // saving to a file and reading a rich-text file: nonzero on success.
    virtual int KilnerSetOutputFormat(KilnerWnd wnd, int format) = 0;
    virtual int KilnerSaveFile(KilnerWnd wnd, const char* fileName) = 0;
    virtual int KilnerReadRtfFile(KilnerWnd wnd, const char* fileName) = 0;
    // A text item of the editor (238: the library's last message).
    virtual int KilnerSetTextItem(KilnerWnd wnd, int item, const char* text) = 0;
};
