#pragma once

#include "IKilnerEditor.h"

#include <QByteArray>
#include <QHash>
#include <QVector>

#include <vector>

class ZKilnerDocumentModel;

// The in-memory editor's own RTF loader: reads an RTF document into an
// editor window of the model through the editor's operations. It knows
// groups, paragraphs (\par, \pard), bold, italic, underline, strike and
// hidden text, sizes (\fs), fonts (\fonttbl, \f), colours (\colortbl, \cf),
// indents (\li, \fi, \ri), spacing (\sb, \sa), paragraph borders
// (\brdrt, \brdrb, \brdrl, \brdrr, \box), list paragraphs (\pn groups,
// \ls with the list table's numbering), line and page breaks, tabs, \'hh
// and \uN characters; every other destination group is skipped.
//
// The document's fonts replace the window's: font 0 becomes the document's
// default font (12 points). Fonts are looked up once per run of equal
// character formatting.
class ZKilnerRtfReader
{
public:
    ZKilnerRtfReader(ZKilnerDocumentModel& model, KilnerWnd wnd);
    ZKilnerRtfReader(const ZKilnerRtfReader&) = delete;
    ZKilnerRtfReader& operator=(const ZKilnerRtfReader&) = delete;

    // Appends the document to the window. False when the text is not RTF or
    // ends inside a group (what was read before stays in the window).
    bool Read(const QByteArray& rtf);

    // How many fonts the read asked the editor for (one per run).
    int FontLookups() const { return m_fontLookups; }

    // Editor paragraph options the reader gives.
    static constexpr int ListItemOption = 0x8;
    static constexpr int BorderTop = 0x10;
    static constexpr int BorderBottom = 0x20;
    static constexpr int BorderLeft = 0x40;
    static constexpr int BorderRight = 0x80;
    static constexpr int BorderBox = 0x10000;
    // Editor font style bits.
    static constexpr int Underline = 0x1;
    static constexpr int Bold = 0x2;
    static constexpr int Italic = 0x4;
    static constexpr int Strike = 0x8;
    static constexpr int Hidden = 0x40;

private:
    enum class Destination
    {
        Text,
        Skip,
        FontTable,
        ColorTable,
        ListTable,
        ListOverrideTable,
        ParaNumbering,
    };
    struct CharState
    {
        int font = -1;
        int halfPoints = 24;
        int style = 0;
        int color = 0;
        int skipAfterUnicode = 1;
    };
    struct ParaState
    {
        KilnerParaAttributes attributes;
        // 0 none, else the list it is an item of (\ls number, or -1 for a \pn paragraph).
        int list = 0;
        int listLevel = 0;
        bool bullet = true;
    };
    struct Group
    {
        Destination destination = Destination::Text;
        CharState chars;
        ParaState para;
    };
    struct ListInfo
    {
        int numbering = 0; // of its first level: 23 bullet, else a numbering code
        int start = 1;
    };

    void ControlWord(const QByteArray& word, bool hasParam, int param);
    void Character(quint16 c);
    void EndParagraph(quint16 mark);
    void Flush();
    int FontId();
    int ParaId();
    int ListReference(const ParaState& para);
    void FinishFontEntry();
    void DefineDefaultFont();
    void FinishColorEntry();

    ZKilnerDocumentModel& m_model;
    KilnerWnd m_wnd;
    std::vector<Group> m_groups;
    Group m_current;
    // Text gathered in one font and paragraph format, not yet appended.
    QVector<quint16> m_run;
    int m_runFont = -1;
    int m_runPara = -1;
    // The font of the current character formatting, -1 until looked up.
    int m_font = -1;
    int m_fontLookups = 0;
    // The font table: typeface of each \f number; the entry being read.
    QHash<int, QByteArray> m_typefaces;
    int m_entryNumber = 0;
    int m_defaultFont = 0;
    QByteArray m_entryName;
    QVector<KilnerColor> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    // The list table: \listid -> numbering of its first level; \ls -> \listid.
    QHash<int, ListInfo> m_listsById;
    QHash<int, int> m_overrides;
    int m_entryListId = 0;
    int m_entryLevel = -1;
    ListInfo m_entryList;
    int m_entryOverride = 0;
    // Editor lists made for the document's lists, by \ls (-1: \pn bullets, -2: \pn numbers).
    QHash<int, int> m_editorOverrides;
    QHash<int, int> m_editorListIds;
    QHash<qint64, int> m_editorRefs;
    // The last thing read was \*: the next control word names an optional destination.
    bool m_afterStar = false;
    // Unicode fallback characters still to skip after \uN.
    int m_pendingSkip = 0;
    // The paragraph format last asked for.
    ParaState m_paraCacheKey;
    int m_paraCacheId = 0;
    bool m_paraCacheValid = false;
    bool m_pnBullet = true;
    int m_pnStart = 1;
    int m_pnStyle = 0;
};
