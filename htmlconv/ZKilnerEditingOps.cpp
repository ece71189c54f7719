/*
 * Answers editor calls by reading or changing the document behind m_doc. A line keeps its
 * characters, font ids and UTF-16 values in three parallel arrays, so an edit must change all
 * three at the same index. Text, hyperlinks and picture objects are put in through InsertAtCaret,
 * and FieldDataAtCaret later finds a hyperlink again from the caret and the style bits. Lines
 * share fonts and paragraph formats by id, so a change copies the entry, alters the copy and lets
 * the table find or add it. Callers may pass null for results they do not want.
 */
#include "ZKilnerEditingOps.h"

#include <QFile>
#include <QImage>

#include <algorithm>

namespace {

constexpr int OpsRuleMiscType = 3;
constexpr int OpsRuleLineFlag = 0x100;
constexpr int OpsStartsParagraphLineFlag = 0x4;
constexpr int OpsLinkStyleBit = 0x4000;
constexpr int OpsHiddenStyleBit = 0x40;
// A picture's name fits the library's name buffers.

int OpsMiscTypeOf(int paraFlags)
{
    // The type sits in bits 9 to 11: paraFlags 0x600 gives 3, which is OpsRuleMiscType.
    return (paraFlags >> 9) & 7;
}

// These codes close a line. InsertAtCaret stays in front of one, and the text and hyperlink
// functions refuse input that contains one, since it would end a line in the middle.
bool OpsEndsLine(quint16 c)
{
    return c == KilnerParaEnd || c == KilnerLineBreak || c == KilnerPageBreak || c == KilnerRowEnd ||
           c == KilnerCellEnd;
}

} // namespace

// Moves an outside position to the nearest valid one. The document must have at least one line,
// otherwise the upper bound would lie below the lower one.
void ZKilnerEditingOps::SetCaret(int line, int column)
{
    m_doc.caretLine = std::clamp(line, 0, m_doc.lines.size() - 1);
    m_doc.caretColumn = std::clamp(column, 0, m_doc.lines[m_doc.caretLine].text.size());
}

void ZKilnerEditingOps::ResetForLoad()
{
    m_doc.lines = QVector<ZKilnerLine>(1);
    m_doc.fonts = ZKilnerFontTable();
    m_doc.formats = ZKilnerParaTable();
    m_doc.structure = ZKilnerDocumentStructure();
    m_doc.lists = ZKilnerListTable();
    m_doc.caretLine = m_doc.caretColumn = 0;
    m_doc.editing.ClearSelection();
}

// Takes the basic answer from the line facts, which need to know where the line lies in its
// paragraph and document, then adds the bits for a rule paragraph and for the start of a
// paragraph. Returns 0 for a line out of range and leaves the outputs alone.
int ZKilnerEditingOps::GetLineFlags(int line, int* cellId, int* flags)
{
    if (line < 0 || line >= m_doc.lines.size())
        return 0;
    const auto endsParagraph = [this](int l) { return m_doc.lines[l].text.endsWith(char(KilnerParaEnd)); };
    ZKilnerLineFacts::LinePlace place;
    // A line begins a paragraph when it is the first of the document or the line before it closes
    // one; a line ended by a plain line break does not.
    place.firstOfParagraph = line == 0 || endsParagraph(line - 1);
    place.endsParagraph = endsParagraph(line);
    place.lastOfDocument = line == m_doc.lines.size() - 1;
    // The format is used without a null test, so each line's paraId has to be in the format table.
    // SetParaId keeps to this by refusing unknown ids.
    int value = m_doc.facts.LineParamAnswer(line, 1, place, *m_doc.formats.At(m_doc.lines[line].paraId));
    if (OpsMiscTypeOf(m_doc.formats.At(m_doc.lines[line].paraId)->attributes.paraFlags) == OpsRuleMiscType)
        value |= OpsRuleLineFlag;
    if (line == 0 || m_doc.lines[line - 1].text.endsWith(char(KilnerParaEnd)))
        value |= OpsStartsParagraphLineFlag;
    if (flags)
        *flags = value;
    if (cellId)
        *cellId = m_doc.lines[line].cellId;
    return 1;
}

int ZKilnerEditingOps::IsTextLine(int line)
{
    // A line closed by a row end mark belongs to the table's structure and does not count as text.
    return line >= 0 && line < m_doc.lines.size() && !m_doc.lines[line].text.endsWith(char(KilnerRowEnd)) ? 1
                                                                                                          : 0;
}

int ZKilnerEditingOps::GetParaAttribs(int line, KilnerParaAttributes* attributes)
{
    if (line < 0 || line >= m_doc.lines.size())
        return 0;
    if (attributes)
        *attributes = m_doc.formats.At(m_doc.lines[line].paraId)->attributes;
    return 1;
}

// The whole range and the format are checked before the first line changes, so a refused call
// leaves no line half done. Both end lines are included.
int ZKilnerEditingOps::SetParaId(int firstLine, int lastLine, int paraId)
{
    if (!m_doc.formats.At(paraId) || firstLine < 0 || lastLine < firstLine || lastLine >= m_doc.lines.size())
        return 0;
    for (int line = firstLine; line <= lastLine; ++line)
        m_doc.lines[line].paraId = paraId;
    m_doc.modified = true;
    return 1;
}

int ZKilnerEditingOps::SetParaFlags(int firstLine, int lastLine, int flags)
{
    if (firstLine < 0 || lastLine < firstLine || lastLine >= m_doc.lines.size())
        return 0;
    for (int line = firstLine; line <= lastLine; ++line) {
        // Works on a copy because other lines may use the same format; changing the entry in place
        // would restyle them too. The new flags replace the old ones completely.
        ZKilnerParaTable::Format format = *m_doc.formats.At(m_doc.lines[line].paraId);
        format.attributes.paraFlags = flags;
        m_doc.lines[line].paraId = m_doc.formats.FindOrAdd(format);
    }
    m_doc.modified = true;
    return 1;
}

int ZKilnerEditingOps::GetParaList(int line, int* bullet, int* level, int* overrideId)
{
    if (line < 0 || line >= m_doc.lines.size())
        return 0;
    // List membership hangs on the paragraph format, not on the line. A format whose reference is
    // unknown means the line is in no list, and the result is 0.
    const ZKilnerListTable::ListReference* ref =
        m_doc.lists.ReferenceById(m_doc.formats.At(m_doc.lines[line].paraId)->listRef);
    if (!ref)
        return 0;
    // The model's paragraphs carry no bullet of their own: a bullet comes
    // from the numbering of the list level.
    if (bullet)
        *bullet = 0;
    if (level)
        *level = ref->level;
    if (overrideId)
        *overrideId = ref->overrideId;
    return 1;
}

int ZKilnerEditingOps::GetOverrideList(int overrideId, int* listId, int* overriddenLevels)
{
    const int list = m_doc.lists.ListOfOverride(overrideId);
    if (list == 0)
        return 0;
    if (listId)
        *listId = list;
    if (overriddenLevels)
        *overriddenLevels = 0; // an override of the model overrides no level
    return 1;
}

int ZKilnerEditingOps::GetListInfo(int listId, int* levels)
{
    if (!m_doc.lists.ListById(listId))
        return 0;
    if (levels)
        *levels = ZKilnerListTable::LevelCount;
    return 1;
}

int ZKilnerEditingOps::GetListLevel(int definition, int id, int level, int* style, char* text)
{
    // With definition set, id is a list; otherwise it is an override and is first turned into its
    // list.
    const ZKilnerListTable::List* list =
        m_doc.lists.ListById(definition ? id : m_doc.lists.ListOfOverride(id));
    if (!list || level < 0 || level >= ZKilnerListTable::LevelCount)
        return 0;
    const ZKilnerListTable::Level& l = list->levels[level];
    if (style)
        *style = l.numbering;
    // The buffer must hold 32 bytes; longer text is cut to 31 characters and the ending zero.
    if (text)
        qstrncpy(text, l.text.constData(), 32);
    return 1;
}

int ZKilnerEditingOps::GetListLevelRef(int overrideId, int level)
{
    return m_doc.lists.Reference(overrideId, level, 0);
}

int ZKilnerEditingOps::GetFontStyle(int font, int* style, int* auxiliaryId)
{
    const ZKilnerFontTable::Font* f = m_doc.fonts.At(font);
    if (!f)
        return 0;
    if (style)
        *style = f->style;
    if (auxiliaryId)
        *auxiliaryId = f->auxiliaryId;
    return 1;
}

int ZKilnerEditingOps::GetFontHtmlSize(int font)
{
    const ZKilnerFontTable::Font* f = m_doc.fonts.At(font);
    // The result 0 can mean an unknown font or a font whose stored size is 0.
    return f ? f->htmlSize : 0;
}

int ZKilnerEditingOps::SetTableWidth(int table, int width)
{
    // Table -1 stands for the table around the caret. Cell ids start at 1, so a caret line outside
    // tables finds no cell, and table 0 is then refused below.
    if (table == -1) {
        const ZKilnerDocumentStructure::Cell* cell =
            m_doc.structure.CellById(m_doc.lines[m_doc.caretLine].cellId);
        table = cell ? cell->tableId : 0;
    }
    if (!m_doc.structure.TableById(table))
        return 0; // the caret is in no table
    m_doc.editing.SetTableWidth(table, width);
    return 1;
}

int ZKilnerEditingOps::SetCaretFont(int font)
{
    // Unknown ids are kept out here because InsertHyperlink dereferences the caret font without
    // testing it.
    if (!m_doc.fonts.At(font))
        return 0;
    m_doc.editing.SetCaretFont(font);
    return 1;
}

int ZKilnerEditingOps::PictureName(int picture, int get, char* name)
{
    return name ? m_doc.pictures.Name(picture, get, name) : 0;
}

int ZKilnerEditingOps::LoadPictureFile(const char* fileName, int verticalAlign)
{
    if (!fileName || !*fileName)
        return 0;
    // An unreadable file or unknown image format gives a null image, so one test covers both
    // failures.
    const QImage image(QFile::decodeName(fileName));
    return image.isNull() ? 0 : m_doc.pictures.Insert(m_doc.structure, image, verticalAlign);
}

int ZKilnerEditingOps::SavePicture(int picture, int format, const char* fileName)
{
    const QImage image = m_doc.structure.Picture(picture);
    if (image.isNull() || !fileName)
        return 0;
    // Metafiles and GIF files cannot be written here.
    const char* kind = format == KilnerPictureBmp    ? "BMP"
                       : format == KilnerPictureJpeg ? "JPG"
                       : format == KilnerPicturePng  ? "PNG"
                                                     : nullptr;
    // An unsupported format leaves kind null, and the call fails before a file is touched.
    return kind && image.save(QFile::decodeName(fileName), kind) ? 1 : 0;
}

// The common way in for text, hyperlinks and objects. fonts needs one entry for each byte of text;
// for a KilnerObject character that entry is the picture id instead of a font id.
bool ZKilnerEditingOps::InsertAtCaret(const QByteArray& text, const QVector<quint16>& fonts)
{
    if (m_doc.caretLine < 0 || m_doc.caretLine >= m_doc.lines.size())
        return false;
    ZKilnerLine& line = m_doc.lines[m_doc.caretLine];
    // The column is bounded again in case the line has become shorter. In "ab" plus its end mark,
    // a caret at column 3 is moved to 2, so the new text stays inside the line.
    int column = qBound(0, m_doc.caretColumn, line.text.size());
    // Never behind the line's end mark.
    if (column == line.text.size() && column > 0 && OpsEndsLine(static_cast<unsigned char>(line.text.back())))
        --column;
    QVector<quint16> unicode;
    // The cast through unsigned char keeps high bytes positive: 0xE9 becomes 0x00E9 and not
    // 0xFFE9.
    for (char c : text)
        unicode.append(quint16(static_cast<unsigned char>(c)));
    line.text.insert(column, text);
    for (int i = 0; i < text.size(); ++i) {
        line.fonts.insert(column + i, fonts[i]);
        line.unicode.insert(column + i, unicode[i]);
    }
    // The caret ends up behind the inserted text, so repeated insertions follow one another in
    // order.
    m_doc.caretColumn = column + text.size();
    m_doc.modified = true;
    return true;
}

// Writes the field data as hidden characters directly in front of the visible part, which is
// either the text in a link font or one picture character. Data "a=1" with text "Go" becomes
// "a=1Go", three hidden characters and two link ones. FieldDataAtCaret depends on this layout.
// Returns -1 on failure, not 0.
int ZKilnerEditingOps::InsertHyperlink(const char* text, const char* fieldData, int picture, int option)
{
    if (!fieldData)
        return -1;
    const QByteArray linkText(text ? text : "");
    if (linkText.isEmpty() && picture == 0)
        return -1;
    for (char c : linkText + QByteArray(fieldData))
        if (OpsEndsLine(static_cast<unsigned char>(c)))
            return -1; // a hyperlink lies within one line
    ZKilnerFontTable::Font base = *m_doc.fonts.At(m_doc.editing.CaretFont());
    ZKilnerFontTable::Font hidden = base;
    hidden.style |= OpsHiddenStyleBit;
    ZKilnerFontTable::Font link = base;
    link.style |= OpsLinkStyleBit;
    const int hiddenFont = m_doc.fonts.FindOrAdd(hidden);
    const int linkFont = m_doc.fonts.FindOrAdd(link);
    QByteArray chars(fieldData);
    QVector<quint16> fonts(chars.size(), quint16(hiddenFont));
    if (picture) {
        if (m_doc.structure.Picture(picture).isNull())
            return -1;
        // A picture character has no font to carry the link style, so the bit goes into the
        // picture's own flags, where styleAt looks for it.
        if (ZKilnerPictureStore::Picture* p = m_doc.pictures.PictureById(picture))
            p->flags |= OpsLinkStyleBit;
        chars.append(char(KilnerObject));
        fonts.append(quint16(picture));
    } else {
        chars.append(linkText);
        fonts.insert(fonts.size(), linkText.size(), quint16(linkFont));
    }
    return InsertAtCaret(chars, fonts) ? 1 : -1;
}

// Finds the hyperlink at the caret and the hidden run before it. In "a=1Go" with the caret at
// column 5, it steps back to 4, walks to the first link character at 3 and then over the hidden
// ones to 0, giving start 0 and length 3. A link without data gives length 0 and still counts as
// found.
bool ZKilnerEditingOps::FieldDataAtCaret(int* lineOut, int* startOut, int* lengthOut) const
{
    if (m_doc.caretLine < 0 || m_doc.caretLine >= m_doc.lines.size())
        return false;
    const ZKilnerLine& line = m_doc.lines[m_doc.caretLine];
    const auto styleAt = [&](int i) {
        const int font = line.fonts[i];
        if (static_cast<unsigned char>(line.text[i]) == KilnerObject) {
            const ZKilnerPictureStore::Picture* picture = m_doc.pictures.PictureById(font);
            return picture ? picture->flags : 0;
        }
        const ZKilnerFontTable::Font* f = m_doc.fonts.At(font);
        return f ? f->style : 0;
    };
    const auto inLink = [&](int i) {
        return i >= 0 && i < line.text.size() && (styleAt(i) & OpsLinkStyleBit);
    };
    int at = m_doc.caretColumn;
    if (!inLink(at))
        --at; // the caret just behind a hyperlink is in it
    if (!inLink(at))
        return false;
    // Stops at the first character without the link style, so the hidden data of a following
    // hyperlink keeps two neighbours apart.
    while (inLink(at - 1))
        --at;
    int start = at;
    while (start > 0 && (styleAt(start - 1) & OpsHiddenStyleBit))
        --start;
    *lineOut = m_doc.caretLine;
    *startOut = start;
    *lengthOut = at - start;
    return true;
}

int ZKilnerEditingOps::GetFieldData(char* buffer, int size)
{
    int line = 0;
    int start = 0;
    int length = 0;
    if (!FieldDataAtCaret(&line, &start, &length))
        return 0;
    if (buffer && size > 0)
        qstrncpy(buffer, m_doc.lines[line].text.mid(start, length).constData(), uint(size));
    // The size counts the ending zero, so "a=1" gives 4 and a link with empty data gives 1, which
    // differs from 0 for no link. It is the full size even when the buffer was too small.
    return length + 1;
}

int ZKilnerEditingOps::SetFieldData(const char* fieldData)
{
    int lineIndex = 0;
    int start = 0;
    int length = 0;
    if (!fieldData || !FieldDataAtCaret(&lineIndex, &start, &length))
        return 0;
    const QByteArray data(fieldData);
    for (char c : data)
        if (OpsEndsLine(static_cast<unsigned char>(c)))
            return 0;
    ZKilnerLine& line = m_doc.lines[lineIndex];
    // New data takes the font of the old data's first character; -1 marks a link that had no data.
    int hiddenFont = length > 0 ? line.fonts[start] : -1;
    if (hiddenFont < 0) {
        ZKilnerFontTable::Font hidden = *m_doc.fonts.At(line.fonts[start]);
        hidden.style |= OpsHiddenStyleBit;
        hiddenFont = m_doc.fonts.FindOrAdd(hidden);
    }
    line.text.replace(start, length, data);
    line.fonts.remove(start, length);
    line.unicode.remove(start, length);
    for (int i = 0; i < data.size(); ++i) {
        line.fonts.insert(start + i, quint16(hiddenFont));
        line.unicode.insert(start + i, quint16(static_cast<unsigned char>(data[i])));
    }
    // Keeps the caret at the same character: replacing "a=1" with "a=123" moves it from column 5
    // to 7.
    if (m_doc.caretColumn > start)
        m_doc.caretColumn += data.size() - length;
    m_doc.modified = true;
    return 1;
}

int ZKilnerEditingOps::GetPictureMap(int picture)
{
    const ZKilnerPictureStore::Picture* p = m_doc.pictures.PictureById(picture);
    return p ? p->map : 0;
}

int ZKilnerEditingOps::GetMapArea(int map, int area, char* alt, char* href, char* target)
{
    // Only area -1 is answered; another area number gives 0, as does an unknown map.
    const ZKilnerEditingState::MapArea* a = area == -1 ? m_doc.editing.Map(map) : nullptr;
    if (!a)
        return 0;
    const QByteArray* values[3] = {&a->alt, &a->href, &a->target};
    char* outs[3] = {alt, href, target};
    // Each buffer passed in must hold 2001 bytes, for up to 2000 characters and the ending zero.
    for (int i = 0; i < 3; ++i)
        if (outs[i])
            qstrncpy(outs[i], values[i]->left(2000).constData(), 2001);
    return 1;
}

int ZKilnerEditingOps::SetMapArea(int map, int area, const char* alt, const char* href, const char* target)
{
    ZKilnerEditingState::MapArea* a = area == -1 ? m_doc.editing.Map(map) : nullptr;
    if (!a)
        return 0;
    // All three values are replaced together; a null argument empties its value and does not keep
    // the old one.
    a->alt = QByteArray(alt ? alt : "");
    a->href = QByteArray(href ? href : "");
    a->target = QByteArray(target ? target : "");
    return 1;
}

int ZKilnerEditingOps::SetPictureAttrib(int picture, int flags, int alignment, int mapKind)
{
    return m_doc.pictures.SetAttributes(picture, flags, alignment, mapKind);
}

int ZKilnerEditingOps::SetPictureFloat(int picture, int side, int)
{
    // Only sides 1 and 2 are passed on; another side changes nothing and returns 0.
    return side >= 1 && side <= 2 ? m_doc.pictures.SetFloat(picture, side) : 0;
}

int ZKilnerEditingOps::InsertObject(int object, int option)
{
    if (m_doc.structure.Picture(object).isNull())
        return 0;
    // The object takes a single character in the line, with the picture id in its font slot.
    return InsertAtCaret(QByteArray(1, char(KilnerObject)), {quint16(object)}) ? 1 : 0;
}

int ZKilnerEditingOps::SetCaretPos(int line, int column, int reserved)
{
    // A line out of range is refused, but a column past the end is accepted and SetCaret moves it
    // to the line's end.
    if (line < 0 || line >= m_doc.lines.size() || column < 0)
        return 0;
    SetCaret(line, column);
    return 1;
}

// Exactly "\r\n" splits the line at the caret; other text goes in with the caret font and must
// contain no line ending. paraId has to exist in both cases, but only a split applies it.
int ZKilnerEditingOps::InsertTextPara(const char* text, int paraId, int repaint)
{
    if (!text || !m_doc.formats.At(paraId) || m_doc.caretLine < 0 || m_doc.caretLine >= m_doc.lines.size())
        return 0;
    if (qstrcmp(text, "\r\n") != 0) {
        QByteArray plain(text);
        for (char c : plain)
            if (c == '\r' || c == '\n' || OpsEndsLine(static_cast<unsigned char>(c)))
                return 0;
        const quint16 font = quint16(m_doc.editing.CaretFont());
        return InsertAtCaret(plain, QVector<quint16>(plain.size(), font)) ? 1 : 0;
    }
    // A paragraph break: the text before the caret becomes a paragraph of
    // its own, of the given format.
    ZKilnerLine& line = m_doc.lines[m_doc.caretLine];
    const int column = qBound(0, m_doc.caretColumn, line.text.size());
    // The new paragraph mark takes the font of the character before the caret, at column 0 that of
    // the line's first character, and in an empty line font 0.
    const quint16 font = column > 0 ? line.fonts[column - 1] : (line.fonts.isEmpty() ? 0 : line.fonts[0]);
    // Splitting "abcd" at column 2 gives "ab" plus the mark in format paraId, while "cd" keeps the
    // old format. Both parts stay in the same cell and frame.
    ZKilnerLine before{line.text.left(column) + char(KilnerParaEnd),
                       line.fonts.mid(0, column) + QVector<quint16>{font},
                       line.unicode.mid(0, column) + QVector<quint16>{quint16(KilnerParaEnd)},
                       paraId,
                       line.cellId,
                       line.frameId};
    line.text.remove(0, column);
    line.fonts.remove(0, column);
    line.unicode.remove(0, column);
    // Inserting can move the vector's storage and leave the reference line dangling, so the edits
    // through it come first.
    m_doc.lines.insert(m_doc.caretLine, before);
    SetCaret(m_doc.caretLine + 1, 0);
    m_doc.modified = true;
    return 1;
}

int ZKilnerEditingOps::SetParaAlignment(int alignment, int set, int repaint)
{
    // Left is the absence of the other alignments.
    constexpr int AlignmentBits = 0x1 | 0x2 | 0x800;
    const int bits = alignment & AlignmentBits;
    ZKilnerParaTable::Format format = *m_doc.formats.At(m_doc.lines[m_doc.caretLine].paraId);
    // The old alignment bits are cleared before the new ones are set, so two alignments cannot add
    // up: options 0x5 with alignment 0x2 become 0x6. With set 0 they become 0x4, which is left.
    format.attributes.paraOptions = (format.attributes.paraOptions & ~AlignmentBits) | (set ? bits : 0);
    m_doc.lines[m_doc.caretLine].paraId = m_doc.formats.FindOrAdd(format);
    m_doc.modified = true;
    return 1;
}

// Failure is -1 because 0 is a usable font id. For a KilnerObject character the value is a picture
// id, so check the character before looking it up as a font.
int ZKilnerEditingOps::GetFontIdAt(int line, int column)
{
    if (line < 0 || line >= m_doc.lines.size() || column < 0 || column >= m_doc.lines[line].fonts.size())
        return -1;
    return m_doc.lines[line].fonts[column];
}
