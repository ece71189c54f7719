#include "TeskWriterHooks.h"

#include "IKilnerEditor.h"
#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskDocumentWriter.h"
#include "TeskFormWriter.h"
#include "TeskFramesetWriter.h"
#include "TeskHtmlSink.h"
#include "TeskLibrary.h"
#include "TeskParagraphWalk.h"
#include "TeskPictureWriter.h"
#include "TeskTableWriter.h"

#include <algorithm>

namespace {

// The style bit of a font that is a picture or an embedded object.
constexpr int WhPictureStyle = 0x80;

int WhHookLevel(int level)
{
    return std::clamp(level, 0, TeskTableWriteState::Levels - 1);
}

// The table writer closes the walk's open paragraph before a cell or table
// element, and opens a cell's first paragraph itself.
void WhLendParagraph(TeskContext* context, HtmlWriteState& state)
{
    state.tables.paraOpen = &context->paraOpen;
    state.tables.closeParagraph = &TeskParagraphWalk::CloseParagraph;
}

// A frame's document saved with the library's own writer: HTML to its file.
int WhSaveFrame(KilnerWnd frame, const char* fileName)
{
    char name[301] = {};
    qstrncpy(name, fileName, sizeof name);
    return TeskDocumentWriter::Write(frame, 0, name, nullptr, nullptr, 0);
}

} // namespace

int TeskWriterHooks::TableOpen(TeskContext* context, HtmlWriteState& state, int cellId, int* centred, int level)
{
    WhLendParagraph(context, state);
    return TeskTableWriter::WriteTableStart(context, state, cellId, centred, WhHookLevel(level));
}

int TeskWriterHooks::NestedTables(TeskContext* context, HtmlWriteState& state, int line, int previousLevel,
                                  int level, int* centred)
{
    // Levels are 1-based table levels; each enclosing table gets a row and a
    // cell that hold the next, those of the line's own cell.
    WhLendParagraph(context, state);
    int cell = 0;
    TeskLibrary::Instance().Editor()->KilnerGetLineFlags(context->editorWnd, line, nullptr, &cell, nullptr);
    int rows[TeskTableWriteState::Levels] = {};
    int cells[TeskTableWriteState::Levels] = {};
    return TeskTableWriter::OpenTableLevels(context, state, cell, WhHookLevel(std::max(previousLevel, 0)),
                                            WhHookLevel(level - 1), rows, cells, centred);
}

int TeskWriterHooks::CellOpen(TeskContext* context, HtmlWriteState& state, int line, int cellId,
                              const char* lineRecord, int paraFlags, int* containerOpen, int level, bool plain,
                              int* cellAlign)
{
    WhLendParagraph(context, state);
    const int index = WhHookLevel(level);
    int wrote = 0;
    if (!TeskTableWriter::WriteCellStart(context, state, line, cellId, lineRecord, paraFlags, &wrote, index, plain))
        return 0;
    if (containerOpen)
        *containerOpen = state.tables.tableLevels[index].cellDivOpen;
    if (cellAlign)
        *cellAlign = state.tables.cellAlign;
    return 1;
}

int TeskWriterHooks::CellClose(TeskContext* context, HtmlWriteState& state, int level)
{
    WhLendParagraph(context, state);
    return TeskTableWriter::CloseCell(context, state, WhHookLevel(level));
}

int TeskWriterHooks::TableClose(TeskContext* context, HtmlWriteState& state, int level)
{
    WhLendParagraph(context, state);
    return TeskTableWriter::WriteTableEnd(context, state, WhHookLevel(level));
}

int TeskWriterHooks::TextFrameStart(TeskContext* context, HtmlWriteState& state, int line, int frameId)
{
    // A frame the editor keeps as a drawing object is placed where it
    // stands; a frame it cannot describe so is a plain division.
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    if (editor->KilnerGetObjectInfo(context->editorWnd, frameId, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr))
        return TeskPictureWriter::WriteFrameDiv(context, state, line, frameId);
    return TeskHtmlSink::PutHtmlTag(context, state, "div", true, true);
}

int TeskWriterHooks::FormStart(TeskContext* context, HtmlWriteState& state, int line, int, int* currentForm,
                               int)
{
    KilnerEditState record;
    TeskLibrary::Instance().Editor()->KilnerGetLineInfo(context->editorWnd, record.Data(), line);
    return TeskFormWriter::WriteFormStart(context, state, line, currentForm,
                                         record.GetInt(KilnerEditState::LineAuxId));
}

int TeskWriterHooks::FormField(TeskContext* context, HtmlWriteState& state, int index, int mode, int* wrote)
{
    if (wrote)
        *wrote = 0;
    if (mode == 1)
        return index < 0 || TeskFormWriter::WriteHiddenFields(context, state, index);
    const int written = TeskFormWriter::WriteFormField(context, state, index, false);
    if (written > 0 && wrote)
        *wrote = 1;
    return written != 0;
}

int TeskWriterHooks::Object(TeskContext* context, HtmlWriteState& state, int fontId, const char* lineRecord,
                            int* stop, int* wrote)
{
    if (stop)
        *stop = 0;
    if (wrote)
        *wrote = 0;
    // Pictures and embedded objects; a drawn rule's character is written by
    // the paragraph walk with its line, and other objects have no element.
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    if (!(editor->KilnerGetFontStyle(context->editorWnd, fontId, nullptr, nullptr, nullptr, nullptr) &
          WhPictureStyle))
        return 1;
    int isRule = 0;
    if (!TeskPictureWriter::WritePicture(context, state, fontId, lineRecord, &isRule))
        return 0;
    // A thin drawn rule stands alone on its line: the rule writer wrote it.
    if (isRule && stop)
        *stop = 1;
    if (wrote)
        *wrote = 1;
    return 1;
}

int TeskWriterHooks::Frameset(TeskContext* context, HtmlWriteState& state)
{
    if (context->frameSet.childCount <= 0 || !context->frameSet.children)
        return 0;
    TeskFramesetWriter::SetFrameSaver(&WhSaveFrame);
    return TeskFramesetWriter::WriteFrameset(context, state, context->frameSet) ? 1 : -1;
}
