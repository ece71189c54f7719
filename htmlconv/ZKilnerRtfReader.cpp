/*
 * Turns RTF bytes into runs of text in an editor window in one forward pass. Read splits the input
 * into groups, control words and characters; ControlWord changes the state in m_current, and
 * Character gathers text under that state until the font or paragraph id changes, when Flush hands
 * the run to the model. An opening brace saves m_current and the closing one brings it back, so
 * formatting and destination end with their group. The font, colour and list tables must come
 * before the text that uses them, because ids are asked for as soon as a character arrives.
 */
#include "ZKilnerRtfReader.h"

#include "ZKilnerDocumentModel.h"

#include <QSet>

#include <cstring>

namespace {

// Destination groups whose content never shows in the document.
const QSet<QByteArray>& RtfSkippedDestinations()
{
    // These words start a skipped group even without \* before them. ControlWord tests the tables
    // it reads before it looks here.
    static const QSet<QByteArray> names = {
        "stylesheet",   "info",       "pict",       "header",
        "headerl",      "headerr",    "headerf",    "footer",
        "footerl",      "footerr",    "footerf",    "footnote",
        "fldinst",      "object",     "themedata",  "colorschememapping",
        "latentstyles", "datastore",  "xmlnstbl",   "rsidtbl",
        "generator",    "listtext",   "pntext",     "pntxta",
        "pntxtb",       "bkmkstart",  "bkmkend",    "filetbl",
        "revtbl",       "author",     "operator",   "title",
        "subject",      "comment",    "doccomm",    "keywords",
        "company",      "nonshppict", "shppict",    "objdata",
        "private",      "xe",         "tc",         "txe",
        "atnid",        "atnauthor",  "annotation", "fonttbl_skip",
    };
    return names;
}

// RTF's list numbering codes as the editor's numbering styles (1 "A", 2 "a",
// 3 "I", 4 "i", else decimal).
int RtfNumberingStyle(int levelNfc)
{
    // Code 2 gives 4, for example. The bullet code also falls to the default, but ListReference
    // does not use the style for a bullet paragraph.
    switch (levelNfc) {
    case 1:
        return 3;
    case 2:
        return 4;
    case 3:
        return 1;
    case 4:
        return 2;
    default:
        return 0;
    }
}

constexpr int RtfBulletCode = 23;

// Gives -1 for anything but a hex digit, which Read uses to drop a malformed \'hh.
int RtfHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsRtfLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

ZKilnerRtfReader::ZKilnerRtfReader(ZKilnerDocumentModel& model, KilnerWnd wnd) : m_model(model), m_wnd(wnd) {}

bool ZKilnerRtfReader::Read(const QByteArray& rtf)
{
    if (!rtf.startsWith("{\\rtf"))
        return false;
    const char* p = rtf.constData();
    const int n = rtf.size();
    bool closed = false;
    // The first brace is stepped over and not pushed, so m_groups holds just the groups around the
    // current one, and a closing brace that finds it empty ends the document.
    int i = 1; // the document's own group is open
    m_current = Group();
    while (i < n && !closed) {
        const char c = p[i];
        if (c == '{') {
            // The new group starts as a copy of the one around it, destination included, so groups
            // nested in a skipped one are skipped too.
            m_groups.push_back(m_current);
            ++i;
        } else if (c == '}') {
            ++i;
            // A font entry may end at its brace without a semicolon. After a semicolon the name is
            // already empty, so nothing is stored twice.
            if (m_current.destination == Destination::FontTable && !m_entryName.isEmpty())
                FinishFontEntry();
            if (m_groups.empty()) {
                closed = true;
                break;
            }
            const Group outer = m_groups.back();
            m_groups.pop_back();
            // Leaving the whole font table, not just one entry's inner group, is the moment when
            // the typefaces are known and font 0 can be set.
            if (m_current.destination == Destination::FontTable &&
                outer.destination != Destination::FontTable)
                DefineDefaultFont();
            // The cached font id belongs to the inner formatting. It is dropped only when the
            // restored formatting differs, so a group that changed nothing costs no new lookup.
            if (std::memcmp(&outer.chars, &m_current.chars, sizeof(CharState)) != 0)
                m_font = -1;
            m_current = outer;
        } else if (c == '\\') {
            ++i;
            if (i >= n)
                break;
            const char s = p[i];
            if (IsRtfLetter(s)) {
                const int start = i;
                while (i < n && IsRtfLetter(p[i]))
                    ++i;
                const QByteArray word(p + start, i - start);
                bool hasParam = false;
                long long param = 0;
                bool negative = false;
                if (i < n && p[i] == '-') {
                    negative = true;
                    ++i;
                }
                while (i < n && p[i] >= '0' && p[i] <= '9') {
                    hasParam = true;
                    // Further digits are read but not added, so the value stays at 999999999 or
                    // below and fits an int.
                    if (param < 100000000)
                        param = param * 10 + (p[i] - '0');
                    ++i;
                }
                // One space after a control word is its delimiter and not text; a second space
                // would be.
                if (i < n && p[i] == ' ')
                    ++i;
                ControlWord(word, hasParam, int(negative ? -param : param));
            } else if (s == '\'') {
                // Here i stands on the quote, so the digits are at i + 1 and i + 2, and input that
                // ends early counts as a bad digit. For \'e9 the value is 14 * 16 + 9 = 233.
                const int hi = i + 1 < n ? RtfHexDigit(p[i + 1]) : -1;
                const int lo = i + 2 < n ? RtfHexDigit(p[i + 2]) : -1;
                i += 3;
                if (hi >= 0 && lo >= 0)
                    Character(quint16(hi * 16 + lo));
            } else {
                ++i;
                switch (s) {
                case '*':
                    // An optional destination: skipped unless it is one the reader knows.
                    m_current.destination = Destination::Skip;
                    m_afterStar = true;
                    break;
                case '~':
                    // The codes 14 and 6 are among the few values below 32 that Character lets
                    // through.
                    Character(14);
                    break;
                case '-':
                    Character(6);
                    break;
                case '_':
                    Character('-');
                    break;
                case '\n':
                // A backslash before a line break means the same as \par, while a bare line break
                // in the source is dropped further down.
                case '\r':
                    EndParagraph(KilnerParaEnd);
                    break;
                default:
                    Character(quint16(static_cast<unsigned char>(s)));
                    break;
                }
            }
        } else {
            ++i;
            if (c != '\r' && c != '\n')
                Character(quint16(static_cast<unsigned char>(c)));
        }
    }
    // The last run has no format change after it to push it out, so it is appended here, also when
    // the input ended early.
    Flush();
    return closed;
}

void ZKilnerRtfReader::ControlWord(const QByteArray& word, bool hasParam, int param)
{
    Group& g = m_current;
    // A switch such as \b turns on without a number or with a nonzero one; \b0 turns it off.
    const bool on = !hasParam || param != 0;
    const bool afterStar = m_afterStar;
    // Cleared before any return, so \* reaches just one control word.
    m_afterStar = false;
    // In a skipped group only the word right after \* gets through, since it may name a
    // destination that is read after all.
    if (g.destination == Destination::Skip && !afterStar)
        return;

    // Destinations.
    if (word == "fonttbl") {
        g.destination = Destination::FontTable;
        return;
    }
    if (word == "colortbl") {
        g.destination = Destination::ColorTable;
        // \cf numbers count from the start of this table, so colours left from an earlier one
        // would shift them.
        m_colors.clear();
        m_red = m_green = m_blue = 0;
        return;
    }
    if (word == "listtable") {
        g.destination = Destination::ListTable;
        return;
    }
    if (word == "listoverridetable") {
        g.destination = Destination::ListOverrideTable;
        return;
    }
    // An unknown word after \* leaves its group skipped. \pn is let through to the code below,
    // which gives the group its own destination.
    if ((afterStar && word != "pn") || RtfSkippedDestinations().contains(word)) {
        g.destination = Destination::Skip;
        return;
    }

    switch (g.destination) {
    case Destination::FontTable:
        // Other words in the table, such as family or charset, are ignored; the name itself
        // arrives through Character.
        if (word == "f") {
            m_entryNumber = param;
            m_entryName.clear();
        }
        return;
    case Destination::ColorTable:
        if (word == "red")
            m_red = param;
        else if (word == "green")
            m_green = param;
        else if (word == "blue")
            m_blue = param;
        return;
    case Destination::ListTable:
        if (word == "list") {
            // The level counter starts at -1 so that the first \listlevel makes it 0, the one
            // level whose numbering and start are kept.
            m_entryLevel = -1;
            m_entryList = ListInfo();
        } else if (word == "listlevel") {
            ++m_entryLevel;
        } else if (word == "levelnfc" && m_entryLevel == 0) {
            m_entryList.numbering = param;
        } else if (word == "levelstartat" && m_entryLevel == 0) {
            m_entryList.start = param;
        } else if (word == "listid" && m_entryLevel >= 0) {
            // Stored only once a level has been seen, so \listid has to follow the levels it
            // names.
            m_listsById.insert(param, m_entryList);
        }
        return;
    case Destination::ListOverrideTable:
        // \listid comes before \ls in an override entry: \listid5\ls1 records that list 1 of the
        // text uses table entry 5.
        if (word == "listid")
            m_entryOverride = param;
        else if (word == "ls")
            m_overrides.insert(param, m_entryOverride);
        return;
    case Destination::ParaNumbering: {
        // A \pn group describes the paragraph around it.
        ParaState* targets[2] = {&g.para, m_groups.empty() ? &g.para : &m_groups.back().para};
        for (ParaState* para : targets) {
            if (word == "pnlvlblt")
                para->bullet = true;
            else if (word == "pnlvlbody" || word == "pndec")
                para->bullet = false;
            else if (word == "pnucltr" || word == "pnlcltr" || word == "pnucrm" || word == "pnlcrm")
                para->bullet = false;
            else if (word == "pnlvl")
                para->listLevel = qBound(0, param - 1, 8);
        }
        // These are already the editor's style numbers, so they do not pass through
        // RtfNumberingStyle.
        if (word == "pnucltr")
            m_pnStyle = 1;
        else if (word == "pnlcltr")
            m_pnStyle = 2;
        else if (word == "pnucrm")
            m_pnStyle = 3;
        else if (word == "pnlcrm")
            m_pnStyle = 4;
        else if (word == "pndec")
            m_pnStyle = 0;
        else if (word == "pnstart")
            m_pnStart = param;
        return;
    }
    case Destination::Skip:
    case Destination::Text:
        break;
    }

    KilnerParaAttributes& a = g.para.attributes;
    CharState& ch = g.chars;
    // Kept to see at the end whether the word changed the character formatting.
    const CharState before = ch;
    if (word == "par") {
        EndParagraph(KilnerParaEnd);
    } else if (word == "pard") {
        // This also takes the paragraph out of its list, so a list item has to repeat \ls or \pn
        // after \pard.
        g.para = ParaState();
    } else if (word == "pn") {
        g.destination = Destination::ParaNumbering;
        for (ParaState* para : {&g.para, m_groups.empty() ? &g.para : &m_groups.back().para}) {
            // Bullet is the starting guess; a word for numbers inside the group turns it off.
            para->list = -1;
            para->bullet = true;
        }
        m_pnStart = 1;
        m_pnStyle = 0;
    } else if (word == "ls") {
        // An \ls number with no override or no list behind it is treated as a bullet list that
        // starts at 1.
        const ListInfo info = m_listsById.value(m_overrides.value(param, 0), ListInfo{RtfBulletCode, 1});
        // Kept at 1 or more because 0 means no list and negative values take the \pn path in
        // ListReference.
        g.para.list = qMax(1, param);
        g.para.bullet = info.numbering == RtfBulletCode;
    } else if (word == "ilvl") {
        g.para.listLevel = qBound(0, param, 8);
    } else if (word == "li") {
        a.leftIndent = param;
    } else if (word == "fi") {
        a.firstIndent = param;
    } else if (word == "ri") {
        a.rightIndent = param;
    } else if (word == "sb") {
        a.spaceBefore = param;
    } else if (word == "sa") {
        a.spaceAfter = param;
    } else if (word == "brdrt") {
        a.paraOptions |= BorderTop;
    } else if (word == "brdrb") {
        a.paraOptions |= BorderBottom;
    } else if (word == "brdrl") {
        a.paraOptions |= BorderLeft;
    } else if (word == "brdrr") {
        a.paraOptions |= BorderRight;
    } else if (word == "box") {
        a.paraOptions |= BorderBox;
    } else if (word == "plain") {
        const int skip = ch.skipAfterUnicode;
        ch = CharState();
        ch.skipAfterUnicode = skip;
    } else if (word == "f") {
        ch.font = param;
    } else if (word == "deff") {
        ch.font = param;
        m_defaultFont = param;
    } else if (word == "fs") {
        // The size is in half points; a missing or nonpositive one gives 24, which is 12 points.
        ch.halfPoints = param > 0 ? param : 24;
    } else if (word == "b") {
        ch.style = on ? ch.style | Bold : ch.style & ~Bold;
    } else if (word == "i") {
        ch.style = on ? ch.style | Italic : ch.style & ~Italic;
    } else if (word == "ul") {
        ch.style = on ? ch.style | Underline : ch.style & ~Underline;
    } else if (word == "ulnone") {
        ch.style &= ~Underline;
    } else if (word == "strike") {
        ch.style = on ? ch.style | Strike : ch.style & ~Strike;
    } else if (word == "v") {
        ch.style = on ? ch.style | Hidden : ch.style & ~Hidden;
    } else if (word == "cf") {
        ch.color = param;
    } else if (word == "uc") {
        ch.skipAfterUnicode = qMax(0, param);
    } else if (word == "u") {
        Character(quint16(param < 0 ? param + 65536 : param));
        m_pendingSkip = ch.skipAfterUnicode;
        return;
    } else if (word == "line") {
        Character(KilnerLineBreak);
    } else if (word == "page") {
        Character(KilnerPageBreak);
    } else if (word == "tab") {
        Character('\t');
    } else if (word == "cell") {
        // Tables are flattened: cells are parted by a space and each row ends as a paragraph.
        Character(' ');
    } else if (word == "row") {
        EndParagraph(KilnerParaEnd);
    } else if (word == "emdash") {
        // The dashes, quotes and bullet go in as Windows-1252 bytes, so they do not force a run
        // into the 16-bit form.
        Character(0x97);
    } else if (word == "endash") {
        Character(0x96);
    } else if (word == "lquote") {
        Character(0x91);
    } else if (word == "rquote") {
        Character(0x92);
    } else if (word == "ldblquote") {
        Character(0x93);
    } else if (word == "rdblquote") {
        Character(0x94);
    } else if (word == "bullet") {
        Character(0x95);
    }
    // The lookup waits for the next character, so several formatting words in a row cost one font
    // request. CharState holds only ints, so comparing its bytes compares its values.
    if (std::memcmp(&before, &ch, sizeof(CharState)) != 0)
        m_font = -1;
}

void ZKilnerRtfReader::Character(quint16 c)
{
    if (m_pendingSkip > 0) {
        --m_pendingSkip;
        return;
    }
    switch (m_current.destination) {
    case Destination::FontTable:
        if (c == ';')
            FinishFontEntry();
        else if (c >= 32)
            m_entryName.append(char(c));
        return;
    case Destination::ColorTable:
        if (c == ';')
            FinishColorEntry();
        return;
    case Destination::Text:
        break;
    default:
        return;
    }
    // Zero must stay out because Flush ends the run with it.
    if (c == 0 || (c < 32 && c != '\t' && c != KilnerLineBreak && c != KilnerPageBreak &&
                   c != KilnerParaEnd && c != 14 && c != 6))
        return;
    if (m_font < 0)
        m_font = FontId();
    // Asked for at every character, which is cheap because ParaId remembers its last answer.
    const int para = ParaId();
    if (m_font != m_runFont || para != m_runPara) {
        // The old run must go out before m_runFont and m_runPara change, since Flush appends with
        // those two.
        Flush();
        m_runFont = m_font;
        m_runPara = para;
    }
    m_run.append(c);
}

void ZKilnerRtfReader::EndParagraph(quint16 mark)
{
    // Outside document text a mark does nothing, and it uses up no pending fallback character
    // either.
    if (m_current.destination != Destination::Text)
        return;
    Character(mark);
}

void ZKilnerRtfReader::Flush()
{
    if (m_run.isEmpty())
        return;
    m_run.append(0);
    bool wide = false;
    // One character above 255 sends the whole run through the 16-bit call; otherwise each code is
    // narrowed to one byte.
    for (quint16 c : m_run)
        wide = wide || c > 255;
    if (wide) {
        m_model.KilnerAppendTextW(m_wnd, m_run.constData(), m_runFont, m_runPara, 0, 0, 0, 0, 0);
    } else {
        // One shorter than the run, since QByteArray supplies its own ending zero.
        QByteArray text(m_run.size() - 1, '\0');
        for (int i = 0; i + 1 < m_run.size(); ++i)
            text[i] = char(m_run[i]);
        m_model.KilnerAppendText(m_wnd, text.constData(), m_runFont, m_runPara, 0, 0, 0, 0, 0);
    }
    m_run.clear();
}

int ZKilnerRtfReader::FontId()
{
    ++m_fontLookups;
    const CharState& ch = m_current.chars;
    QByteArray typeface = m_typefaces.value(ch.font);
    if (typeface.isEmpty())
        typeface = "Times New Roman";
    // Entry 0, a negative number or one past the table gives 0.
    const KilnerColor color = ch.color > 0 && ch.color < m_colors.size() ? m_colors[ch.color] : 0;
    // Half points are rounded up to whole points: 23 and 24 both give 12, 25 gives 13.
    const int id = m_model.KilnerSetFontEntry(m_wnd, -1, 1, typeface.constData(), (ch.halfPoints + 1) / 2,
                                              ch.style, color, 0xFFFFFF, 0, 0, 1, 0, 0, 0);
    // A failed request falls back to font 0. A negative id would also read as not yet looked up in
    // m_font.
    return id < 0 ? 0 : id;
}

int ZKilnerRtfReader::ParaId()
{
    const ParaState& para = m_current.para;
    // Every field that shapes the id has to be compared here; a new one left out would give a
    // paragraph its predecessor's format.
    if (m_paraCacheValid &&
        std::memcmp(&para.attributes, &m_paraCacheKey.attributes, sizeof(KilnerParaAttributes)) == 0 &&
        para.list == m_paraCacheKey.list && para.listLevel == m_paraCacheKey.listLevel &&
        para.bullet == m_paraCacheKey.bullet)
        return m_paraCacheId;
    KilnerParaAttributes a = para.attributes;
    int listRef = 0;
    if (para.list != 0) {
        a.paraOptions |= ListItemOption;
        listRef = ListReference(para);
    }
    const int id = m_model.KilnerCreateParaId(m_wnd, -1, 1, a, listRef, 0xFFFFFF);
    m_paraCacheKey = para;
    m_paraCacheId = id < 0 ? 0 : id;
    m_paraCacheValid = true;
    return m_paraCacheId;
}

// Gives the editor's reference for a paragraph's list and level, making the list, its override and
// the level's numbering on first use. A return of 0 means that the editor made no list.
int ZKilnerRtfReader::ListReference(const ParaState& para)
{
    // \pn paragraphs share one list for bullets and one for numbers.
    const int key = para.list > 0 ? para.list : (para.bullet ? -1 : -2);
    // Levels run from 0 to 8, so the factor 256 keeps the keys apart: list 3 at level 2 gives 770,
    // and \pn bullets at level 0 give -256.
    const qint64 refKey = qint64(key) * 256 + para.listLevel;
    if (const int ref = m_editorRefs.value(refKey, 0))
        return ref;
    int overrideId = m_editorOverrides.value(key, 0);
    int listId = 0;
    if (overrideId == 0) {
        const QByteArray name = "RTF-List" + QByteArray::number(m_editorOverrides.size());
        listId = m_model.KilnerCreateList(m_wnd, 1, 0, 0, name.constData(), 1, 0);
        overrideId = listId ? m_model.KilnerCreateListOverride(m_wnd, 1, 0, 0, listId, 0, 0) : 0;
        if (overrideId == 0)
            return 0;
        // Remembered only when both list and override exist, so after a failure the next request
        // tries again.
        m_editorOverrides.insert(key, overrideId);
        m_editorListIds.insert(key, listId);
    }
    listId = m_editorListIds.value(key);
    int start = m_pnStart;
    int style = m_pnStyle;
    if (para.list > 0) {
        const ListInfo info =
            m_listsById.value(m_overrides.value(para.list, 0), ListInfo{RtfBulletCode, 1});
        start = info.start;
        style = RtfNumberingStyle(info.numbering);
    }
    const int numbering = para.bullet ? RtfBulletCode : style;
    // The level is set up before the reference to it is requested. Bullets get no number text.
    m_model.KilnerSetListLevel(m_wnd, 1, listId, para.listLevel, start, numbering, 0,
                               para.bullet ? "" : "~1~.", 0, 0);
    const int ref = m_model.KilnerGetListRefWithStyle(m_wnd, overrideId, para.listLevel, 0);
    if (ref && !para.bullet)
        m_model.LineFacts(m_wnd)->SetListNumbering(ref, start, style);
    m_editorRefs.insert(refKey, ref);
    return ref;
}

void ZKilnerRtfReader::DefineDefaultFont()
{
    // The document's default font is the editor's font 0.
    QByteArray typeface = m_typefaces.value(m_defaultFont);
    if (typeface.isEmpty())
        typeface = "Times New Roman";
    // Uses the number from \deff, so that word has to come before the font table closes.
    m_model.KilnerSetFontEntry(m_wnd, 0, 0, typeface.constData(), 12, 0, 0, 0xFFFFFF, 0, 0, 1, 0, 0, 0);
    m_font = -1;
}

void ZKilnerRtfReader::FinishFontEntry()
{
    // The number stays as it was, and clearing the name marks the entry as done for the check at
    // the closing brace.
    m_typefaces.insert(m_entryNumber, m_entryName.trimmed().left(31));
    m_entryName.clear();
}

void ZKilnerRtfReader::FinishColorEntry()
{
    // Red is the lowest byte: 255, 128, 0 gives 0x0080FF. Each semicolon adds an entry, even an
    // empty one, so in a table that opens with a semicolon the first colour written out is \cf1.
    m_colors.append(
        KilnerColor(qBound(0, m_red, 255) | (qBound(0, m_green, 255) << 8) | (qBound(0, m_blue, 255) << 16)));
    m_red = m_green = m_blue = 0;
}
