#include "TeskWriterHooks.h"

#include "TeskContext.h"
#include "TeskHtmlSink.h"

#include <algorithm>

namespace {

int WhHookLevel(int level)
{
    return std::clamp(level, 0, TeskWriteTableLevels - 1);
}

} // namespace

int TeskWriterHooks::TableOpen(TeskContext* context, HtmlWriteState& state, int, int* centred, int level)
{
    if (centred && level == 0)
        *centred = 0;
    return TeskHtmlSink::FlushHtmlLine(context, state) &&
           TeskHtmlSink::PutHtmlTag(context, state, "table", true, true);
}

int TeskWriterHooks::NestedTables(TeskContext* context, HtmlWriteState& state, int, int previousLevel,
                                  int level, int* centred)
{
    // Levels are 1-based table levels; each enclosing table gets a row and a
    // cell that hold the next.
    for (int l = std::max(previousLevel, 0) + 1; l <= level; ++l) {
        const int index = WhHookLevel(l - 1);
        if (!TableOpen(context, state, 0, centred, index) ||
            !TeskHtmlSink::PutHtmlTag(context, state, "tr", true, true) ||
            !TeskHtmlSink::PutHtmlTag(context, state, "td", true, false))
            return 0;
        context->rowOpen[index] = 1;
        context->cellOpen[index] = 1;
        context->cellIsHeader[index] = 0;
    }
    return 1;
}

int TeskWriterHooks::CellOpen(TeskContext* context, HtmlWriteState& state, int, int, const char*, int,
                              int* containerOpen, int level, bool, int* cellAlign)
{
    if (containerOpen)
        *containerOpen = 0;
    if (cellAlign)
        *cellAlign = 0;
    const int index = WhHookLevel(level);
    context->cellIsHeader[index] = 0;
    context->cellOpen[index] = 1;
    return TeskHtmlSink::PutHtmlTag(context, state, "td", true, false);
}

int TeskWriterHooks::CellClose(TeskContext* context, HtmlWriteState& state, int level)
{
    const int index = WhHookLevel(level);
    if (!context->cellOpen[index])
        return 1;
    context->cellOpen[index] = 0;
    return TeskHtmlSink::PutHtmlTag(context, state, context->cellIsHeader[index] ? "th" : "td", false, true);
}

int TeskWriterHooks::TableClose(TeskContext* context, HtmlWriteState& state, int level)
{
    const int index = WhHookLevel(level);
    if (context->cellOpen[index] && !CellClose(context, state, level))
        return 0;
    if (context->rowOpen[index]) {
        context->rowOpen[index] = 0;
        if (!TeskHtmlSink::PutHtmlTag(context, state, "tr", false, true))
            return 0;
    }
    return TeskHtmlSink::PutHtmlTag(context, state, "table", false, true);
}

int TeskWriterHooks::TextFrameStart(TeskContext* context, HtmlWriteState& state, int, int)
{
    return TeskHtmlSink::PutHtmlTag(context, state, "div", true, true);
}

int TeskWriterHooks::FormStart(TeskContext* context, HtmlWriteState& state, int, int, int* currentForm, int)
{
    if (currentForm)
        *currentForm = 0;
    return TeskHtmlSink::BeginHtmlTag(context, state, "form") &&
           TeskHtmlSink::PutHtmlAttr(context, state, "action", "") &&
           TeskHtmlSink::EndHtmlTag(context, state, true);
}

int TeskWriterHooks::FormField(TeskContext*, HtmlWriteState&, int, int, int* wrote)
{
    if (wrote)
        *wrote = 0;
    return 1;
}

int TeskWriterHooks::Object(TeskContext*, HtmlWriteState&, int, const char*, int* stop, int* wrote)
{
    if (stop)
        *stop = 0;
    if (wrote)
        *wrote = 0;
    return 1;
}

int TeskWriterHooks::Frameset(TeskContext*, HtmlWriteState&)
{
    return 0;
}
