#include "TeskTableElements.h"

#include "HtmlData.h"
#include "TeskContext.h"
#include "TeskLibrary.h"
#include "TeskReaderOutput.h"
#include "TeskTagParser.h"

#include <algorithm>

namespace {

// The document has tables nested deeper than the reader follows.
constexpr int TablesTooDeep = 2;

HtmlTableLevel& Innermost(HtmlData& data)
{
    return data.tables[std::min(data.tableDepth, HtmlData::TableLevels - 1)];
}

} // namespace

int TeskTableElements::Process(TeskContext* context, HtmlData& data)
{
    const bool opening = data.opening != 0;
    const bool closing = data.closing != 0;
    if (TeskTagParser::TagIs(data, "table")) {
        if (opening) {
            const int result = OpenTable(context, data);
            if (result != TeskTagParser::Continue || !closing)
                return result;
        }
        if (!data.inTable)
            return TeskTagParser::Continue;
        if (!CloseTable(context, data))
            return TeskTagParser::Stop;
        TeskTagParser::PopGroup(data);
        return TeskTagParser::Continue;
    }
    // Every other table element keeps no level of its own.
    if (opening)
        TeskTagParser::PopGroup(data);
    if (!data.inTable)
        return TeskTagParser::Continue;
    HtmlTableLevel& level = Innermost(data);
    if (TeskTagParser::TagIs(data, "tr")) {
        if ((level.cellOpen && !EndCell(context, data)) || (level.rowOpen && !EndRow(context, data)))
            return TeskTagParser::Stop;
        return TeskTagParser::Continue;
    }
    if (TeskTagParser::TagIs(data, "td,th")) {
        if (level.cellOpen && !EndCell(context, data))
            return TeskTagParser::Stop;
        if (opening && !closing && !TeskReaderOutput::CreateTableCell(context, data))
            return TeskTagParser::Abort;
        return TeskTagParser::Continue;
    }
    return TeskTagParser::Continue; // caption, thead, tbody, colgroup, col
}

int TeskTableElements::OpenTable(TeskContext* context, HtmlData& data)
{
    if (data.tableDepth + 1 >= HtmlData::TableLevels) {
        context->usfList |= TablesTooDeep;
        return TeskTagParser::Continue;
    }
    if (!TeskReaderOutput::ParagraphBreak(context, data, false))
        return TeskTagParser::Stop;
    // Text waiting before the table stays before it.
    if (!TeskReaderOutput::FlushTextRun(context, &data))
        return TeskTagParser::Stop;
    const int parentCell = data.inTable ? Innermost(data).cellId : 0;
    const int tableId = TeskLibrary::Instance().Editor()->KilnerCreateTable(context->editorWnd, parentCell);
    if (tableId <= 0)
        return TeskTagParser::Abort;
    ++data.tableDepth;
    data.tables[data.tableDepth] = HtmlTableLevel{};
    data.tables[data.tableDepth].tableId = tableId;
    data.inTable = 1;
    data.tablesUsed = 1;
    return TeskTagParser::Continue;
}

int TeskTableElements::EndCell(TeskContext* context, HtmlData& data)
{
    return TeskReaderOutput::EmitControlChar(context, data, KilnerCellEnd, false);
}

int TeskTableElements::EndRow(TeskContext* context, HtmlData& data)
{
    return TeskReaderOutput::EmitControlChar(context, data, KilnerRowEnd, false);
}

int TeskTableElements::CloseTable(TeskContext* context, HtmlData& data)
{
    if (!data.inTable)
        return 1;
    HtmlTableLevel& level = Innermost(data);
    if (level.cellOpen && !EndCell(context, data))
        return 0;
    if (level.rowOpen && !EndRow(context, data))
        return 0;
    level = HtmlTableLevel{};
    --data.tableDepth;
    data.inTable = data.tableDepth >= 0 ? 1 : 0;
    data.atParagraphStart = 1;
    return 1;
}
