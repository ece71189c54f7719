#pragma once

#include "IKilnerDocument.h"
#include "ZKilnerModelCore.h"

class ZKilnerDocumentModel;
class ZKilnerWriteQueries;

// The in-memory editor's documents as a whole: the start of a read and the
// layout after it, page and section, colours, background picture, names and
// text items, and saving and reading files, each operation recorded.
class ZKilnerModelDocument : public virtual IKilnerDocument
{
public:
    // Usable page size in twips (KilnerGetPageExtent); US letter less 1-inch margins by default.
    static constexpr int PageWidth = 9360;
    static constexpr int PageHeight = 12960;
    static constexpr int LeftMargin = 1440;

    // The windows and call record of `core` and the collaborators named;
    // all outlive this.
    ZKilnerModelDocument(ZKilnerModelCore& core, ZKilnerWriteQueries& writing, ZKilnerDocumentModel& model);
    ZKilnerModelDocument(const ZKilnerModelDocument&) = delete;
    ZKilnerModelDocument& operator=(const ZKilnerModelDocument&) = delete;

    int KilnerMarkReadStart(KilnerWnd wnd, int value) override;
    int KilnerGetPageExtent(KilnerWnd wnd, int section, int* width, int* height) override;
    int KilnerGetSectionParam(KilnerWnd wnd, int section, int item) override;
    int KilnerSetTextColor(KilnerWnd wnd, KilnerColor color, int reserved) override;
    int KilnerSetBackgroundColor(KilnerWnd wnd, KilnerColor color) override;
    int KilnerReformat(KilnerWnd wnd, int reserved) override;
    int KilnerSetDocumentString(KilnerWnd wnd, int item, const char* text) override;
    int KilnerSetBkPicture(KilnerWnd wnd, int pictureId, int mode, int reserved) override;
    int KilnerGetDocName(KilnerWnd wnd, int reserved, char* buffer) override;
    int KilnerGetBkPictureId(KilnerWnd wnd) override;
    int KilnerGetPageIndent(KilnerWnd wnd) override;
    int KilnerSetOutputFormat(KilnerWnd wnd, int format) override;
    int KilnerSaveFile(KilnerWnd wnd, const char* fileName) override;
    int KilnerReadRtfFile(KilnerWnd wnd, const char* fileName) override;
    int KilnerSetTextItem(KilnerWnd wnd, int item, const char* text) override;

private:
    ZKilnerModelCore& m_core;
    ZKilnerWriteQueries& m_writing;
    // The editor a rich-text file is read into.
    ZKilnerDocumentModel& m_model;
};
