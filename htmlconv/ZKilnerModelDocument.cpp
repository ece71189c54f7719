/*
 * Serves the operations on a whole document: it records the call, finds the editor window, and
 * then reads or sets that window's state or passes the work on. Page and section figures are
 * constants, the same for any editor window and section. Indent, output format, saving and text
 * items go to the write queries, and a rich-text file is read through the document model into the
 * window. Most operations answer 0 for a handle that is not an editor's.
 */
#include "ZKilnerModelDocument.h"

#include "ZKilnerDocumentModel.h"
#include "ZKilnerModelWindow.h"
#include "ZKilnerRtfReader.h"
#include "ZKilnerWriteQueries.h"

#include <QFile>

ZKilnerModelDocument::ZKilnerModelDocument(ZKilnerModelCore& core, ZKilnerWriteQueries& writing,
                                           ZKilnerDocumentModel& model)
    : m_core(core), m_writing(writing), m_model(model)
{
}

int ZKilnerModelDocument::KilnerMarkReadStart(KilnerWnd wnd, int value)
{
    m_core.Record("KilnerMarkReadStart", wnd, {value});
    return m_core.FindEditor(wnd) ? 1 : 0;
}

int ZKilnerModelDocument::KilnerGetPageExtent(KilnerWnd wnd, int section, int* width, int* height)
{
    m_core.Record("KilnerGetPageExtent", wnd, {section});
    if (!m_core.FindEditor(wnd))
        return 0;
    // Either pointer may be null when the caller wants only one of the two sizes.
    if (width)
        *width = PageWidth;
    if (height)
        *height = PageHeight;
    return 1;
}

int ZKilnerModelDocument::KilnerGetSectionParam(KilnerWnd wnd, int section, int item)
{
    m_core.Record("KilnerGetSectionParam", wnd, {section, item});
    // Both conditions must hold for the margin; another item, or a window that is no editor, gives
    // 0.
    return m_core.FindEditor(wnd) && item == 15 ? LeftMargin : 0;
}

int ZKilnerModelDocument::KilnerSetTextColor(KilnerWnd wnd, KilnerColor color, int reserved)
{
    m_core.Record("KilnerSetTextColor", wnd, {qint64(color), reserved});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (w)
        w->textColor = color;
    return w ? 1 : 0;
}

int ZKilnerModelDocument::KilnerSetBackgroundColor(KilnerWnd wnd, KilnerColor color)
{
    m_core.Record("KilnerSetBackgroundColor", wnd, {qint64(color)});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (w)
        w->background = color;
    return w ? 1 : 0;
}

int ZKilnerModelDocument::KilnerReformat(KilnerWnd wnd, int reserved)
{
    m_core.Record("KilnerReformat", wnd, {reserved});
    // There is no layout to redo here, so the answer only tells whether the window is an editor.
    return m_core.FindEditor(wnd) ? 1 : 0;
}

int ZKilnerModelDocument::KilnerSetDocumentString(KilnerWnd wnd, int item, const char* text)
{
    m_core.Record("KilnerSetDocumentString", wnd, {item}, QByteArray(text ? text : ""));
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w)
        return 0;
    // A null text is stored as an empty one, and a second text for the same item replaces the
    // first.
    w->documentStrings.insert(item, QByteArray(text ? text : ""));
    return 1;
}

int ZKilnerModelDocument::KilnerSetBkPicture(KilnerWnd wnd, int pictureId, int mode, int reserved)
{
    m_core.Record("KilnerSetBkPicture", wnd, {pictureId, mode, reserved});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // Id 0 passes without a lookup, so it takes the background picture away. Another id must name
    // a picture the window's structure holds, or the old background stays.
    if (!w || (pictureId != 0 && w->structure.Picture(pictureId).isNull()))
        return 0;
    w->bkPicture = pictureId;
    return 1;
}

int ZKilnerModelDocument::KilnerGetDocName(KilnerWnd wnd, int reserved, char* buffer)
{
    m_core.Record("KilnerGetDocName", wnd, {reserved});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // With its terminator a name takes at most 300 bytes: 299 characters are copied, 300 are
    // refused rather than cut. An empty name answers 0 and leaves the buffer untouched.
    if (!w || !buffer || w->docName.isEmpty() || w->docName.size() >= 300)
        return 0;
    // The extra byte is the terminator that QByteArray keeps after its data.
    std::memcpy(buffer, w->docName.constData(), size_t(w->docName.size()) + 1);
    return 1;
}

int ZKilnerModelDocument::KilnerGetBkPictureId(KilnerWnd wnd)
{
    m_core.Record("KilnerGetBkPictureId", wnd, {});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? w->bkPicture : 0;
}

int ZKilnerModelDocument::KilnerGetPageIndent(KilnerWnd wnd)
{
    m_core.Record("KilnerGetPageIndent", wnd, {});
    return m_core.FindEditor(wnd) ? m_writing.PageIndent(wnd) : 0;
}

int ZKilnerModelDocument::KilnerSetOutputFormat(KilnerWnd wnd, int format)
{
    m_core.Record("KilnerSetOutputFormat", wnd, {format});
    // No window check is made here; the handle goes on as it came, and the answer is that of the
    // write queries.
    return m_writing.SetOutputFormat(wnd, format);
}

int ZKilnerModelDocument::KilnerSaveFile(KilnerWnd wnd, const char* fileName)
{
    m_core.Record("KilnerSaveFile", wnd, {}, QByteArray(fileName ? fileName : ""));
    return m_writing.SaveFile(wnd, fileName);
}

int ZKilnerModelDocument::KilnerReadRtfFile(KilnerWnd wnd, const char* fileName)
{
    m_core.Record("KilnerReadRtfFile", wnd, {}, QByteArray(fileName ? fileName : ""));
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w)
        return 0;
    // This runs before the file is opened, so it has taken place even when the open fails and 0 is
    // returned.
    ZKilnerModelCore::Ops(*w).ResetForLoad();
    QFile file(QFile::decodeName(fileName ? fileName : ""));
    if (!fileName || !file.open(QIODevice::ReadOnly))
        return 0;
    const int done = ZKilnerRtfReader(m_model, wnd).Read(file.readAll()) ? 1 : 0;
    // Cleared after the read, so that whatever reading did to the flag, the document does not
    // count as modified. This holds for a failed read as well.
    w->modified = false;
    return done;
}

int ZKilnerModelDocument::KilnerSetTextItem(KilnerWnd wnd, int item, const char* text)
{
    m_core.Record("KilnerSetTextItem", wnd, {item}, QByteArray(text ? text : ""));
    return m_writing.SetTextItem(wnd, item, text);
}
