#pragma once

#include "IKilnerEditor.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

class ZKilnerDocumentModel;

// The in-memory editor's answers to what the XHTML writer asks of a
// document (line flags, characters, tables, lists, fonts, styled runs, the
// marks of page headers and footers) and what saving and opening keep per
// window (marked lines, page indent, text items, the output format). It
// reads the document through the model's public accessors; the model
// forwards to it.
class ZKilnerWriteQueries
{
public:
    // The characters that alone on a line open a page header and a page
    // footer: two of the control characters the writer never writes.
    static constexpr int HeaderChar = 20;
    static constexpr int FooterChar = 22;
    // The paragraph options of the paragraphs of page headers and footers.
    static constexpr int HeaderParagraph = 0x1000;
    static constexpr int FooterParagraph = 0x2000;
    // In a header or footer paragraph, the marks that open a header or
    // footer and those that end one stand on a line of their own.
    static bool IsSectionMark(quint16 character, int paraOptions);
    // The rich-text output format of KilnerSetOutputFormat.
    static constexpr int RichTextFormat = 3;

    explicit ZKilnerWriteQueries(const ZKilnerDocumentModel& model) : m_model(model) {}

    int TestLineFlags(KilnerWnd wnd, int line, int mask) const;
    int IsLineMarked(KilnerWnd wnd, int line) const { return m_marked.value(wnd).contains(line) ? 1 : 0; }
    int GetLineCharsEx(KilnerWnd wnd, int line, char* text, std::uint8_t* leadBytes,
                       std::uint16_t* fonts) const;
    int GetLineUnicode(KilnerWnd wnd, int line, std::uint16_t* buffer) const;
    int GetLineFlags(KilnerWnd wnd, int line, int* paraId, int* cellId, int* flags) const;
    int GetTableLevel(KilnerWnd wnd, int line) const;
    static int GetSpecialChar(int item);
    int GetParaList(KilnerWnd wnd, int line, int* bullet, int* level, int* overrideId, int* listFlags) const;
    int GetOverrideList(KilnerWnd wnd, int overrideId, int* listId) const;
    int GetCellInfo(KilnerWnd wnd, int cellId, KilnerCellInfo* info) const;
    int GetRowInfo(KilnerWnd wnd, int cellId, KilnerRowInfo* info) const;
    static int RowsDiffer(int rowId, int previousRowId);
    // The font's style bits (0 for no font) and its auxiliary id.
    int GetFontStyle(KilnerWnd wnd, int font, int* auxiliaryId) const;
    int FindStyledText(KilnerWnd wnd, int style, int* line, int* column, int* length) const;
    int FindStyleEnd(KilnerWnd wnd, int style, int* line, int* column) const;
    int PageIndent(KilnerWnd wnd) const { return m_pageIndent.value(wnd, 0); }
    int SetOutputFormat(KilnerWnd wnd, int format);
    // Writes the document's text as rich text when the output format is
    // RichTextFormat; 0 otherwise or when the file cannot be written.
    int SaveFile(KilnerWnd wnd, const char* fileName);
    int SetTextItem(KilnerWnd wnd, int item, const char* text);

    // Fonts of fields (object type 14 with their text) and of footnote text.
    int FontObjectType(KilnerWnd wnd, int font) const
    {
        return m_fields.contains(qMakePair(wnd, font)) ? 14 : 0;
    }
    int FieldText(KilnerWnd wnd, int font, std::uint16_t* buffer, int size) const;
    bool IsFootnoteFont(KilnerWnd wnd, int font) const
    {
        return m_footnoteFonts.contains(qMakePair(wnd, font));
    }

    // What a host or a test puts in.
    void SetField(KilnerWnd wnd, int font, const QString& text) { m_fields[qMakePair(wnd, font)] = text; }
    void SetFootnoteFont(KilnerWnd wnd, int font) { m_footnoteFonts.insert(qMakePair(wnd, font)); }
    void MarkLine(KilnerWnd wnd, int line) { m_marked[wnd].insert(line); }
    void SetPageIndent(KilnerWnd wnd, int twips) { m_pageIndent[wnd] = twips; }
    QByteArray TextItem(KilnerWnd wnd, int item) const { return m_textItems.value(qMakePair(wnd, item)); }
    int OutputFormat(KilnerWnd wnd) const { return m_outputFormat.value(wnd, 0); }
    // Rows are numbered per table: table id × 65536 + row + 1.
    static int RowId(int tableId, int row) { return tableId * 65536 + row + 1; }
    void Forget(KilnerWnd wnd);

private:
    bool HasStyle(KilnerWnd wnd, int font, int style) const;

    const ZKilnerDocumentModel& m_model;
    QHash<KilnerWnd, QSet<int>> m_marked;
    QHash<KilnerWnd, int> m_pageIndent;
    QHash<KilnerWnd, int> m_outputFormat;
    QHash<QPair<KilnerWnd, int>, QByteArray> m_textItems;
    QHash<QPair<KilnerWnd, int>, QString> m_fields;
    QSet<QPair<KilnerWnd, int>> m_footnoteFonts;
};
