/*
 * Answers questions about a window's lines, fonts, lists and table cells, reading them from the
 * document model, and keeps some values per window itself, such as the output format and text
 * items. Many outputs may be null, which lets a caller ask for a count or test for existence
 * alone. The two style searches work as a pair: FindStyledText finds where styled text starts, and
 * FindStyleEnd follows it to its end, across lines if need be. SaveFile writes only while the
 * window's output format is rich text.
 */
#include "ZKilnerWriteQueries.h"

#include "KilnerEditState.h"
#include "ZKilnerDocumentModel.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

constexpr int WqPageBreakLine = 0x4;
constexpr int WqCellEndLine = 0x10;
constexpr int WqRowEndLine = 0x20;
constexpr int WqRowStartsTable = 0x8000;
constexpr int WqListItemOption = 0x8;

} // namespace

// Only the last character of the line decides, so at most one flag is found. A line closed by a
// cell end answers 0x10 for mask 0x30 and 0 for mask 0x20.
int ZKilnerWriteQueries::TestLineFlags(KilnerWnd wnd, int line, int mask) const
{
    const QByteArray text = m_model.LineTextOf(wnd, line);
    if (text.isEmpty())
        return 0;
    int flags = 0;
    switch (text.back()) {
    case KilnerPageBreak:
        flags = WqPageBreakLine;
        break;
    case KilnerCellEnd:
        flags = WqCellEndLine;
        break;
    case KilnerRowEnd:
        flags = WqRowEndLine;
        break;
    default:
        break;
    }
    return flags & mask;
}

// Answers the number of characters, or -1 for a line outside the document, so that an empty line's
// 0 stays distinct. The text buffer needs room for one byte more than that count, for the closing
// zero.
int ZKilnerWriteQueries::GetLineCharsEx(KilnerWnd wnd, int line, char* text, std::uint8_t* leadBytes,
                                        std::uint16_t* fonts) const
{
    if (line < 0 || line >= m_model.LineCount(wnd))
        return -1;
    const QByteArray chars = m_model.LineTextOf(wnd, line);
    const QVector<quint16> ids = m_model.LineFonts(wnd, line);
    const int count = chars.size();
    if (text) {
        std::memcpy(text, chars.constData(), size_t(count));
        text[count] = 0;
    }
    if (leadBytes)
        std::fill(leadBytes, leadBytes + count, std::uint8_t(0)); // the model's text is single-byte
    if (fonts)
        std::copy(ids.begin(), ids.end(), fonts);
    return count;
}

// Answers the count as GetLineCharsEx does, but writes no closing zero, so the caller must go by
// the count.
int ZKilnerWriteQueries::GetLineUnicode(KilnerWnd wnd, int line, std::uint16_t* buffer) const
{
    if (line < 0 || line >= m_model.LineCount(wnd))
        return -1;
    const QVector<quint16> unicode = m_model.LineUnicode(wnd, line);
    if (buffer)
        std::copy(unicode.begin(), unicode.end(), buffer);
    return unicode.size();
}

// Of the line parameter only bits 0x200 and 0x400 are passed on.
int ZKilnerWriteQueries::GetLineFlags(KilnerWnd wnd, int line, int* paraId, int* cellId, int* flags) const
{
    if (line < 0 || line >= m_model.LineCount(wnd))
        return 0;
    if (paraId)
        *paraId = m_model.LineParaId(wnd, line);
    if (cellId)
        *cellId = m_model.LineCellId(wnd, line);
    if (flags) {
        // The borders are those of the line parameter.
        auto* model = const_cast<ZKilnerDocumentModel*>(&m_model);
        *flags = model->KilnerGetLineParam(wnd, line, 1) & (0x200 | 0x400);
    }
    return 1;
}

// A line outside a table has level 0, as has a window without a structure.
int ZKilnerWriteQueries::GetTableLevel(KilnerWnd wnd, int line) const
{
    const ZKilnerDocumentStructure* structure = m_model.Structure(wnd);
    const int cell = m_model.LineCellId(wnd, line);
    return (structure && cell > 0) ? structure->NestingDepth(cell) : 0;
}

int ZKilnerWriteQueries::GetSpecialChar(int item)
{
    return item == 11 ? HeaderChar : item == 12 ? FooterChar : 0;
}

// The character codes count only in a paragraph marked as header or footer; the same code in
// another paragraph is no section mark.
bool ZKilnerWriteQueries::IsSectionMark(quint16 character, int paraOptions)
{
    if (!(paraOptions & (HeaderParagraph | FooterParagraph)))
        return false;
    switch (character) {
    case HeaderChar:
    case FooterChar:
    case 2: // the ends of a header
    case 7:
    case 17:
    case 25:
    case 3: // the ends of a footer
    case 8:
    case 16:
    case 26:
        return true;
    default:
        return false;
    }
}

// Answers 0 and leaves the outputs alone when the paragraph is no list item. A list item without a
// list reference still answers 1, as a bullet at level 0 with override 0.
int ZKilnerWriteQueries::GetParaList(KilnerWnd wnd, int line, int* bullet, int* level, int* overrideId,
                                     int* listFlags) const
{
    const ZKilnerParaTable* formats = m_model.Formats(wnd);
    const ZKilnerListTable* lists = m_model.Lists(wnd);
    const int paraId = m_model.LineParaId(wnd, line);
    const ZKilnerParaTable::Format* format = formats ? formats->At(paraId) : nullptr;
    if (!format || !lists || !(format->attributes.paraOptions & WqListItemOption))
        return 0;
    const ZKilnerListTable::ListReference* reference = lists->ReferenceById(format->listRef);
    int isBullet = 1;
    if (reference) {
        // A level whose text holds no number place-holder ("~") is a bullet level.
        const ZKilnerListTable::List* list = lists->ListById(lists->ListOfOverride(reference->overrideId));
        // A level text of "~." makes a numbered level. If the list or the level is not found, the
        // item stays a bullet.
        if (list && reference->level >= 0 && reference->level < list->levels.size())
            isBullet = list->levels[reference->level].text.contains('~') ? 0 : 1;
    }
    if (bullet)
        *bullet = isBullet;
    if (level)
        *level = reference ? reference->level : 0;
    if (overrideId)
        *overrideId = reference ? reference->overrideId : 0;
    if (listFlags)
        *listFlags = 0;
    return 1;
}

// The list id is written on failure too, as 0.
int ZKilnerWriteQueries::GetOverrideList(KilnerWnd wnd, int overrideId, int* listId) const
{
    const ZKilnerListTable* lists = m_model.Lists(wnd);
    const int id = lists ? lists->ListOfOverride(overrideId) : 0;
    if (listId)
        *listId = id;
    return id > 0 ? 1 : 0;
}

int ZKilnerWriteQueries::GetCellInfo(KilnerWnd wnd, int cellId, KilnerCellInfo* info) const
{
    const ZKilnerDocumentStructure* structure = m_model.Structure(wnd);
    const ZKilnerDocumentStructure::Cell* cell = structure ? structure->CellById(cellId) : nullptr;
    if (!cell)
        return 0;
    // The info is reset first, so fields not set here hold their defaults rather than what the
    // caller left in them.
    if (info) {
        *info = KilnerCellInfo();
        info->rowId = RowId(cell->tableId, cell->row);
        info->rowSpan = cell->rowSpan;
        info->columnSpan = cell->columnSpan;
    }
    return 1;
}

// The id's sign is ignored. Beyond the defaults only the flags are filled in, marking a row that
// is the first of its table.
int ZKilnerWriteQueries::GetRowInfo(KilnerWnd wnd, int cellId, KilnerRowInfo* info) const
{
    const ZKilnerDocumentStructure* structure = m_model.Structure(wnd);
    const ZKilnerDocumentStructure::Cell* cell = structure ? structure->CellById(std::abs(cellId)) : nullptr;
    if (!cell)
        return 0;
    if (info) {
        *info = KilnerRowInfo();
        info->flags = cell->row == 0 ? WqRowStartsTable : 0;
    }
    return 1;
}

// Compares the ids after dividing by 65536: 196609 and 196613 both give 3 and do not differ, while
// 262144 gives 4 and does.
int ZKilnerWriteQueries::RowsDiffer(int rowId, int previousRowId)
{
    return rowId / 65536 != previousRowId / 65536 ? 1 : 0;
}

int ZKilnerWriteQueries::GetFontStyle(KilnerWnd wnd, int font, int* auxiliaryId) const
{
    const ZKilnerFontTable* fonts = m_model.Fonts(wnd);
    const ZKilnerFontTable::Font* f = fonts ? fonts->At(font) : nullptr;
    if (auxiliaryId)
        *auxiliaryId = f ? f->auxiliaryId : 0;
    return f ? f->style : 0;
}

// One shared bit is enough when style holds several. An unknown font has no style.
bool ZKilnerWriteQueries::HasStyle(KilnerWnd wnd, int font, int style) const
{
    const ZKilnerFontTable* fonts = m_model.Fonts(wnd);
    const ZKilnerFontTable::Font* f = fonts ? fonts->At(font) : nullptr;
    return f && (f->style & style);
}

// Searches from the given position on, that position included, and leaves line and column
// unchanged when nothing is found. If columns 4 to 6 are styled, a search from column 0 answers
// column 4 and length 3, while one from column 5 starts inside the run and answers length 2.
int ZKilnerWriteQueries::FindStyledText(KilnerWnd wnd, int style, int* line, int* column, int* length) const
{
    if (!line || !column)
        return 0;
    const int lines = m_model.LineCount(wnd);
    for (int l = std::max(0, *line); l < lines; ++l) {
        const QVector<quint16> ids = m_model.LineFonts(wnd, l);
        // The starting column applies to the first line only; later lines are searched from their
        // beginning.
        for (int c = (l == *line ? std::max(0, *column) : 0); c < ids.size(); ++c) {
            if (!HasStyle(wnd, ids[c], style))
                continue;
            int end = c;
            while (end < ids.size() && HasStyle(wnd, ids[end], style))
                ++end;
            *line = l;
            *column = c;
            // The length stops at the line's end even if the style goes on; FindStyleEnd gives the
            // end across lines.
            if (length)
                *length = end - c;
            return 1;
        }
    }
    return 0;
}

int ZKilnerWriteQueries::FindStyleEnd(KilnerWnd wnd, int style, int* line, int* column) const
{
    if (!line || !column || *line < 0 || *line >= m_model.LineCount(wnd))
        return 0;
    const int lines = m_model.LineCount(wnd);
    int l = *line;
    int c = std::max(0, *column);
    for (;;) {
        const QVector<quint16> ids = m_model.LineFonts(wnd, l);
        while (c < ids.size() && HasStyle(wnd, ids[c], style))
            ++c;
        // A run goes on into the next line when it reaches this one's end.
        if (c < ids.size() || l + 1 >= lines || m_model.LineFonts(wnd, l + 1).isEmpty() ||
            !HasStyle(wnd, m_model.LineFonts(wnd, l + 1)[0], style)) {
            *line = l;
            *column = c;
            return 1;
        }
        ++l;
        c = 0;
    }
}

// A window without lines is refused, so the document must exist before its format is set.
int ZKilnerWriteQueries::SetOutputFormat(KilnerWnd wnd, int format)
{
    if (m_model.LineCount(wnd) == 0)
        return 0;
    m_outputFormat[wnd] = format;
    return 1;
}

// Writes the text alone, without fonts, lists or tables, and replaces a file of that name.
int ZKilnerWriteQueries::SaveFile(KilnerWnd wnd, const char* fileName)
{
    if (!fileName || !*fileName || m_model.LineCount(wnd) == 0 || OutputFormat(wnd) != RichTextFormat)
        return 0;
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int line = 0; line < m_model.LineCount(wnd); ++line) {
        for (char c : m_model.LineTextOf(wnd, line)) {
            const unsigned char u = static_cast<unsigned char>(c);
            // Line ends become control words; braces and backslashes are escaped because they are
            // RTF syntax. Bytes from 128 up are written as two hex digits, 0xE9 as e9, and other
            // codes below 32 are dropped.
            if (u == KilnerParaEnd || u == KilnerLineBreak || u == KilnerPageBreak)
                rtf += u == KilnerParaEnd ? "\\par\n" : u == KilnerLineBreak ? "\\line " : "\\page\n";
            else if (c == '\\' || c == '{' || c == '}')
                rtf += '\\' + QByteArray(1, c);
            else if (u >= 128)
                rtf += "\\'" + QByteArray::number(u, 16).rightJustified(2, '0');
            else if (u >= 32)
                rtf += c;
        }
    }
    rtf += "}\n";
    QFile file(QFile::decodeName(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    // QFile buffers its output, so the flush is needed for a late write error to show in the
    // answer.
    return file.write(rtf) == rtf.size() && file.flush() ? 1 : 0;
}

// Keeps its own copy, so the caller's buffer may go; a null text is stored as an empty one.
int ZKilnerWriteQueries::SetTextItem(KilnerWnd wnd, int item, const char* text)
{
    if (m_model.LineCount(wnd) == 0)
        return 0;
    m_textItems[qMakePair(wnd, item)] = QByteArray(text ? text : "");
    return 1;
}

void ZKilnerWriteQueries::Forget(KilnerWnd wnd)
{
    m_marked.remove(wnd);
    m_pageIndent.remove(wnd);
    m_outputFormat.remove(wnd);
    // The key pairs the window with a font, so its entries have to be sought one by one. Going on
    // from what erase returns keeps the iterator valid.
    for (auto it = m_fields.begin(); it != m_fields.end();)
        it = it.key().first == wnd ? m_fields.erase(it) : std::next(it);
    for (auto it = m_footnoteFonts.begin(); it != m_footnoteFonts.end();)
        it = it->first == wnd ? m_footnoteFonts.erase(it) : std::next(it);
}

// The size counts the closing zero: with room for 8, a text of 20 units gives 7 and the zero, and
// the answer is 7. A font without field text gives an empty string and 0.
int ZKilnerWriteQueries::FieldText(KilnerWnd wnd, int font, std::uint16_t* buffer, int size) const
{
    const QString text = m_fields.value(qMakePair(wnd, font));
    if (!buffer || size <= 0)
        return 0;
    const int count = std::min(int(text.size()), size - 1);
    std::copy(text.utf16(), text.utf16() + count, buffer);
    buffer[count] = 0;
    return count;
}
