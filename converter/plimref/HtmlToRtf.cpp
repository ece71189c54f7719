/*
 * Turns an HTML page into RTF that keeps paragraphs, line breaks, bold, italic and underline.
 * HtmlToRtf::Convert decodes the bytes and walks once through the text, gathering characters in a
 * pending string and keeping a stack of open elements, each with the format that holds inside it.
 * At a tag the pending text goes to RtfWriter under the format of the innermost element, before
 * the stack changes. RtfWriter folds blanks, groups characters of one format into runs and ends
 * paragraphs when told to. Finish must come last, since it closes the RTF group the constructor
 * opened.
 */
#include "HtmlToRtf.h"

#include "CharacterFormat.h"

#include <QHash>
#include <QString>
#include <QTextCodec>

#include <vector>

namespace {

// One open element: its name and the format inside it.
struct OpenElement
{
    // In lower case, as Convert stores it; the name tests below compare exactly.
    QString name;
    // Already includes what the outer elements gave, so removing this element from the stack is
    // enough to return to the earlier format.
    CharacterFormat format;
    // Inherited by the elements inside, so blanks are also kept in a bold part of preformatted
    // text.
    bool pre = false;
};

bool IsOneOf(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* candidate : names) {
        if (name == QLatin1String(candidate))
            return true;
    }
    return false;
}

// Elements that hold nothing and have no end tag.
bool IsVoid(const QString& name)
{
    return IsOneOf(name, {"area", "base", "basefont", "br", "col", "embed", "frame", "hr", "img", "input",
                          "isindex", "keygen", "link", "meta", "param", "source", "track", "wbr"});
}

// Elements whose text is not shown.
bool IsHidden(const QString& name)
{
    // Convert counts the open elements of this list and drops text while the count is above 0.
    return IsOneOf(name, {"head", "script", "style", "title", "template", "noembed", "noframes", "textarea",
                          "select", "object", "applet", "iframe"});
}

// Elements that stand as paragraphs (or rows and cells of them) of their own.
bool IsBlock(const QString& name)
{
    // Table cells are in the list, so a row of two filled cells comes out as two paragraphs.
    // Nested blocks add no empty paragraphs, because ending a paragraph that was not begun writes
    // nothing.
    return IsOneOf(name, {"address", "article", "aside",  "blockquote", "body",  "caption",  "center",
                          "dd",      "dir",     "div",    "dl",         "dt",    "fieldset", "figcaption",
                          "figure",  "footer",  "form",   "h1",         "h2",    "h3",       "h4",
                          "h5",      "h6",      "header", "hr",         "html",  "li",       "main",
                          "menu",    "nav",     "ol",     "p",          "pre",   "section",  "table",
                          "tbody",   "td",      "tfoot",  "th",         "thead", "tr",       "ul"});
}

// An element a new one of these closes when it is the innermost open one
// (the end tags HTML lets a page leave out).
bool ClosesOpen(const QString& opening, const QString& open)
{
    // A paragraph cannot hold another block, so in "<p>one<div>two" the div ends the p. Inline
    // elements such as b leave it open.
    if (open == QLatin1String("p"))
        return IsBlock(opening);
    if (open == QLatin1String("li"))
        return opening == QLatin1String("li");
    if (open == QLatin1String("dt") || open == QLatin1String("dd"))
        return opening == QLatin1String("dt") || opening == QLatin1String("dd");
    // Convert repeats the test on the new innermost element: with a td open inside a tr, a new tr
    // closes first the td and then the old tr, while a new td closes the td alone.
    if (open == QLatin1String("td") || open == QLatin1String("th"))
        return IsOneOf(opening, {"td", "th", "tr", "tbody", "thead", "tfoot"});
    if (open == QLatin1String("tr"))
        return IsOneOf(opening, {"tr", "tbody", "thead", "tfoot"});
    if (open == QLatin1String("option"))
        return opening == QLatin1String("option");
    return false;
}

// The value of the attribute `name` in a tag's attribute text; null when absent.
QString Attribute(const QString& attributes, const QString& name)
{
    // Reads one name with its optional value per round and returns the first one that matches;
    // later duplicates are not looked at. The names found are lowered here, so the name asked for
    // must be in lower case.
    const int n = attributes.size();
    int i = 0;
    while (i < n) {
        while (i < n && (attributes[i].isSpace() || attributes[i] == QLatin1Char('/')))
            ++i;
        const int nameStart = i;
        while (i < n && !attributes[i].isSpace() && attributes[i] != QLatin1Char('=') &&
               attributes[i] != QLatin1Char('/'))
            ++i;
        const QString attribute = attributes.mid(nameStart, i - nameStart).toLower();
        while (i < n && attributes[i].isSpace())
            ++i;
        QString value;
        if (i < n && attributes[i] == QLatin1Char('=')) {
            ++i;
            while (i < n && attributes[i].isSpace())
                ++i;
            if (i < n && (attributes[i] == QLatin1Char('"') || attributes[i] == QLatin1Char('\''))) {
                const QChar quote = attributes[i++];
                const int valueStart = i;
                // Without a closing quote the value runs to the end of the text; i then stands
                // past n and the outer loop ends.
                while (i < n && attributes[i] != quote)
                    ++i;
                value = attributes.mid(valueStart, i - valueStart);
                ++i;
            } else {
                const int valueStart = i;
                // A slash belongs to an unquoted value, as in href=a/b, though it separates names.
                while (i < n && !attributes[i].isSpace())
                    ++i;
                value = attributes.mid(valueStart, i - valueStart);
            }
        }
        if (attribute.isEmpty() && i == nameStart)
            ++i;
        else if (attribute == name)
            return value.isNull() ? QStringLiteral("") : value;
    }
    return QString();
}

// The format an element gives what it holds: by its name, then by its
// style attribute.
CharacterFormat FormatOf(const QString& name, const QString& attributes, CharacterFormat format)
{
    // format comes in as the format of the surrounding element; the names can only add to it,
    // while the style below can also take away, as in a b element with font-weight:normal.
    if (IsOneOf(name, {"b", "strong", "th", "h1", "h2", "h3", "h4", "h5", "h6"}))
        format.bold = true;
    if (IsOneOf(name, {"i", "em", "cite", "dfn", "var"}))
        format.italic = true;
    if (IsOneOf(name, {"u", "ins"}))
        format.underline = true;
    const QString style = Attribute(attributes, QStringLiteral("style")).toLower();
    if (style.isEmpty())
        return format;
    for (const QString& declaration : style.split(QLatin1Char(';'))) {
        const int colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString property = declaration.left(colon).trimmed();
        const QString value = declaration.mid(colon + 1).trimmed();
        if (property == QLatin1String("font-weight")) {
            bool number = false;
            const int weight = value.toInt(&number);
            // A number counts as bold from 600 up: 700 sets it and 400 clears it. Of the words,
            // bold and bolder set it and others clear it.
            format.bold =
                number ? weight >= 600 : (value == QLatin1String("bold") || value == QLatin1String("bolder"));
        } else if (property == QLatin1String("font-style")) {
            format.italic = value == QLatin1String("italic") || value == QLatin1String("oblique");
        } else if (property == QLatin1String("text-decoration") ||
                   property == QLatin1String("text-decoration-line")) {
            // The value may hold several words, such as "underline dotted", so the word is
            // searched for; a value without it, such as none, clears the underline.
            format.underline = value.contains(QLatin1String("underline"));
        }
    }
    return format;
}

// The character a reference names ("amp", "#233", "#xE9"); -1 when it names none.
int Referenced(const QString& name)
{
    // Two failures are kept apart. Digits that cannot be read give -1, so the reference stays as
    // text; a readable number that is no character, such as #0 or a lone surrogate, gives the
    // replacement character 0xFFFD. For "#xE9" the part after the x is read in base 16 and gives
    // 233.
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const bool hex = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'));
        const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return ok ? 0xFFFD : -1;
        return int(code);
    }
    // Built once, at the first named reference. Names are case-sensitive: auml is 0xE4 and Auml
    // 0xC4.
    static const QHash<QString, int> names = {
        {QStringLiteral("amp"), '&'},       {QStringLiteral("lt"), '<'},
        {QStringLiteral("gt"), '>'},        {QStringLiteral("quot"), '"'},
        {QStringLiteral("apos"), '\''},     {QStringLiteral("nbsp"), 0xA0},
        {QStringLiteral("copy"), 0xA9},     {QStringLiteral("reg"), 0xAE},
        {QStringLiteral("trade"), 0x2122},  {QStringLiteral("euro"), 0x20AC},
        {QStringLiteral("pound"), 0xA3},    {QStringLiteral("yen"), 0xA5},
        {QStringLiteral("cent"), 0xA2},     {QStringLiteral("sect"), 0xA7},
        {QStringLiteral("deg"), 0xB0},      {QStringLiteral("plusmn"), 0xB1},
        {QStringLiteral("micro"), 0xB5},    {QStringLiteral("para"), 0xB6},
        {QStringLiteral("middot"), 0xB7},   {QStringLiteral("laquo"), 0xAB},
        {QStringLiteral("raquo"), 0xBB},    {QStringLiteral("times"), 0xD7},
        {QStringLiteral("divide"), 0xF7},   {QStringLiteral("ndash"), 0x2013},
        {QStringLiteral("mdash"), 0x2014},  {QStringLiteral("lsquo"), 0x2018},
        {QStringLiteral("rsquo"), 0x2019},  {QStringLiteral("ldquo"), 0x201C},
        {QStringLiteral("rdquo"), 0x201D},  {QStringLiteral("bull"), 0x2022},
        {QStringLiteral("hellip"), 0x2026}, {QStringLiteral("shy"), 0xAD},
        {QStringLiteral("iexcl"), 0xA1},    {QStringLiteral("iquest"), 0xBF},
        {QStringLiteral("frac12"), 0xBD},   {QStringLiteral("frac14"), 0xBC},
        {QStringLiteral("frac34"), 0xBE},   {QStringLiteral("sup2"), 0xB2},
        {QStringLiteral("sup3"), 0xB3},     {QStringLiteral("auml"), 0xE4},
        {QStringLiteral("ouml"), 0xF6},     {QStringLiteral("uuml"), 0xFC},
        {QStringLiteral("Auml"), 0xC4},     {QStringLiteral("Ouml"), 0xD6},
        {QStringLiteral("Uuml"), 0xDC},     {QStringLiteral("szlig"), 0xDF},
        {QStringLiteral("eacute"), 0xE9},   {QStringLiteral("egrave"), 0xE8},
        {QStringLiteral("ecirc"), 0xEA},    {QStringLiteral("aacute"), 0xE1},
        {QStringLiteral("agrave"), 0xE0},   {QStringLiteral("acirc"), 0xE2},
        {QStringLiteral("ccedil"), 0xE7},   {QStringLiteral("iacute"), 0xED},
        {QStringLiteral("oacute"), 0xF3},   {QStringLiteral("uacute"), 0xFA},
        {QStringLiteral("ntilde"), 0xF1},   {QStringLiteral("Eacute"), 0xC9},
        {QStringLiteral("Egrave"), 0xC8},   {QStringLiteral("Ccedil"), 0xC7},
    };
    return names.value(name, -1);
}

// What is being written: the RTF, the run open in it and its format, and
// the state of the paragraph.
class RtfWriter
{
public:
    explicit RtfWriter(bool lineBreaks) : m_newline(lineBreaks ? "\n" : "")
    {
        m_rtf = "{\\rtf1\\ansi\\deff0\\uc1" + m_newline;
    }

    // Text as HTML shows it: blanks and line ends fold into one blank
    // outside preformatted text.
    void Text(const QString& text, const CharacterFormat& format, bool pre)
    {
        // A blank is only noted, and written when a visible character follows. In a new paragraph
        // "  a  b " becomes "a b": the first blanks find no text before them, the middle ones fold
        // into one, and the last is forgotten when the paragraph ends. The note outlasts the call,
        // so blanks on both sides of a tag fold too.
        for (const QChar c : text) {
            const ushort code = c.unicode();
            if (pre && (code == '\n' || code == '\r')) {
                // A line feed ends the paragraph even when it is empty, to keep blank lines; the
                // carriage return is skipped so that a CR LF pair counts once.
                if (code == '\n')
                    EndParagraph(true);
                continue;
            }
            if (!pre && (code == ' ' || code == '\t' || code == '\n' || code == '\r' || code == '\f')) {
                // The blank keeps the format it was written in.
                if (m_hasText && !m_blankPending)
                    m_blankFormat = format;
                m_blankPending = m_hasText;
                continue;
            }
            // Other control characters are dropped. A tab gets this far in preformatted text
            // alone, since elsewhere it was folded above.
            if (code < 0x20 && code != '\t')
                continue;
            if (m_blankPending) {
                Put(' ', m_blankFormat);
                m_blankPending = false;
            }
            Put(code, format);
        }
    }

    void LineBreak(const CharacterFormat& format)
    {
        // The paragraph counts as open afterwards, so a break with no text still gets its \par,
        // but as having no text, so blanks at the start of the new line are dropped.
        Run(format);
        m_rtf += "\\line ";
        m_hasText = false;
        m_blankPending = false;
        m_paragraphOpen = true;
    }

    // Ends the paragraph written so far; an empty one only when asked.
    void EndParagraph(bool evenEmpty = false)
    {
        if (!m_paragraphOpen && !evenEmpty)
            return;
        // The run's brace is closed first, which keeps \par outside the character format.
        CloseRun();
        m_rtf += "\\par" + m_newline;
        m_paragraphOpen = false;
        m_hasText = false;
        m_blankPending = false;
    }

    QByteArray Finish()
    {
        EndParagraph();
        m_rtf += "}" + m_newline;
        return m_rtf;
    }

private:
    // Each run is a group in braces, so closing it restores the plain format and no switch-off
    // codes are needed. Bold italic opens as "{\b\i ".
    void Run(const CharacterFormat& format)
    {
        if (m_runOpen && m_runFormat == format)
            return;
        CloseRun();
        m_rtf += '{';
        if (format.bold)
            m_rtf += "\\b";
        if (format.italic)
            m_rtf += "\\i";
        if (format.underline)
            m_rtf += "\\ul";
        // The blank ends the last control word and is not shown; after a bare brace it would count
        // as text, so a plain run gets none.
        if (format.bold || format.italic || format.underline)
            m_rtf += ' ';
        m_runOpen = true;
        m_runFormat = format;
    }

    void CloseRun()
    {
        if (m_runOpen)
            m_rtf += '}';
        m_runOpen = false;
    }

    void Put(ushort code, const CharacterFormat& format)
    {
        Run(format);
        m_paragraphOpen = true;
        m_hasText = true;
        if (code == '\t') {
            m_rtf += "\\tab ";
        } else if (code == '\\' || code == '{' || code == '}') {
            m_rtf += '\\';
            m_rtf += char(code);
        } else if (code >= 0x20 && code < 0x7F) {
            m_rtf += char(code);
        } else if (code == 0xA0) {
            m_rtf += "\\~";
        } else if (code != 0x7F) {
            // Signed 16 bits, each followed by one fall-back character.
            m_rtf += "\\u" + QByteArray::number(int(qint16(code))) + '?';
        }
    }

    QByteArray m_newline;
    QByteArray m_rtf;
    bool m_runOpen = false;
    CharacterFormat m_runFormat;
    // Set by text and by line breaks, and tells EndParagraph that there is something to end.
    // m_hasText differs after a line break: the paragraph is open but its current line has no
    // text.
    bool m_paragraphOpen = false;
    bool m_hasText = false;
    bool m_blankPending = false;
    CharacterFormat m_blankFormat;
};

} // namespace

QByteArray HtmlToRtf::Convert(const QByteArray& html, bool lineBreaks)
{
    // The codec follows a byte order mark or the charset in a meta tag, with UTF-8 as the default.
    QTextCodec* codec = QTextCodec::codecForHtml(html, QTextCodec::codecForName("UTF-8"));
    const QString text = codec->toUnicode(html);
    const int n = text.size();

    RtfWriter writer(lineBreaks);
    // The open elements, innermost last, with how many of each name are
    // open, so that an end tag with nothing to close costs nothing.
    std::vector<OpenElement> open;
    // Must be changed together with the stack: the loop that handles an end tag relies on a count
    // above 0 meaning that the name is on it.
    QHash<QString, int> openCount;
    // A count and not a flag, because such elements nest: after the title ends, the head around it
    // still hides its text.
    int hidden = 0;
    const auto current = [&] { return open.empty() ? CharacterFormat() : open.back().format; };
    const auto inPre = [&] { return !open.empty() && open.back().pre; };
    // Needs a non-empty stack, which the callers make sure of. pop_back comes last because element
    // refers to the entry it removes.
    const auto pop = [&] {
        const OpenElement& element = open.back();
        if (IsHidden(element.name))
            --hidden;
        if (IsBlock(element.name))
            writer.EndParagraph();
        if (--openCount[element.name] == 0)
            openCount.remove(element.name);
        open.pop_back();
    };

    // Gathers text across references and comments, so "a<!-- x -->b" reaches the writer as "ab".
    QString pending;
    const auto flushText = [&] {
        if (!pending.isEmpty() && hidden == 0)
            writer.Text(pending, current(), inPre());
        pending.clear();
    };

    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('&')) {
            // A reference ends at ";" within 32 characters.
            int end = i + 1;
            while (end < n && end - i <= 32 &&
                   (text[end].isLetterOrNumber() || text[end] == QLatin1Char('#')))
                ++end;
            const int code =
                end < n && text[end] == QLatin1Char(';') ? Referenced(text.mid(i + 1, end - i - 1)) : -1;
            // Not a known reference: the ampersand stays as plain text and reading goes on behind
            // it, so "a & b" comes out as typed.
            if (code < 0) {
                pending += c;
                ++i;
                continue;
            }
            if (code > 0xFFFF) {
                pending += QChar(QChar::highSurrogate(uint(code)));
                pending += QChar(QChar::lowSurrogate(uint(code)));
            } else {
                pending += QChar(ushort(code));
            }
            i = end + 1;
            continue;
        }
        if (c != QLatin1Char('<') || i + 1 >= n) {
            pending += c;
            ++i;
            continue;
        }
        const QChar next = text[i + 1];
        if (next == QLatin1Char('!') || next == QLatin1Char('?')) {
            // A comment, a declaration or a processing instruction.
            int end = -1;
            if (text.midRef(i, 4) == QLatin1String("<!--")) {
                // The search starts behind the opening mark; a comment that is not closed takes
                // the rest of the page with it.
                end = text.indexOf(QLatin1String("-->"), i + 4);
                end = end < 0 ? n : end + 3;
            } else {
                end = text.indexOf(QLatin1Char('>'), i + 2);
                end = end < 0 ? n : end + 1;
            }
            i = end;
            continue;
        }
        const bool closing = next == QLatin1Char('/');
        const int nameStart = i + (closing ? 2 : 1);
        // With no letter after it, the sign is ordinary text, as in "a < b" or "<3".
        if (nameStart >= n || !text[nameStart].isLetter()) {
            pending += c;
            ++i;
            continue;
        }
        int nameEnd = nameStart;
        while (nameEnd < n && (text[nameEnd].isLetterOrNumber() || text[nameEnd] == QLatin1Char('-') ||
                               text[nameEnd] == QLatin1Char(':')))
            ++nameEnd;
        // The tag ends at the first ">" outside a quoted value.
        int end = nameEnd;
        QChar quote;
        // A null quote means outside a value, so the sign in title="a>b" does not end the tag. An
        // unclosed quote makes the tag run to the end of the page.
        while (end < n && (text[end] != QLatin1Char('>') || !quote.isNull())) {
            if (!quote.isNull()) {
                if (text[end] == quote)
                    quote = QChar();
            } else if (text[end] == QLatin1Char('"') || text[end] == QLatin1Char('\'')) {
                quote = text[end];
            }
            ++end;
        }
        // The text before the tag belongs to the elements open until now, so it is written before
        // the stack or the hidden count changes.
        flushText();
        const QString name = text.mid(nameStart, nameEnd - nameStart).toLower();
        const QString attributes = text.mid(nameEnd, end - nameEnd);
        i = end < n ? end + 1 : n;

        if (closing) {
            // An end tag of br is treated as a line break of its own, like the start tag.
            if (name == QLatin1String("br")) {
                if (hidden == 0)
                    writer.LineBreak(current());
                continue;
            }
            // Everything opened inside the element ends with it.
            if (openCount.value(name) == 0) {
                // A stray end tag of a block still separates the text before it from what follows.
                if (IsBlock(name) && hidden == 0)
                    writer.EndParagraph();
                continue;
            }
            // For "<div><b>x</div>" the b is removed first, then the div by the call after the
            // loop. The count tested above guarantees a match.
            while (!open.empty() && open.back().name != name)
                pop();
            pop();
            continue;
        }

        while (!open.empty() && ClosesOpen(name, open.back().name))
            pop();
        if (name == QLatin1String("br")) {
            if (hidden == 0)
                writer.LineBreak(current());
            continue;
        }
        if (IsBlock(name) && hidden == 0)
            writer.EndParagraph();
        // These hold nothing, so they never go on the stack; an hr has then done its whole work by
        // ending the paragraph above.
        if (IsVoid(name) || attributes.endsWith(QLatin1Char('/')))
            continue;
        const bool pre = inPre() || name == QLatin1String("pre") || name == QLatin1String("textarea");
        open.push_back({name, FormatOf(name, attributes, current()), pre});
        ++openCount[name];
        if (IsHidden(name))
            ++hidden;
        // The text of a script or a style element is no markup: it runs to its end tag.
        if (name == QLatin1String("script") || name == QLatin1String("style")) {
            const int close = text.indexOf(QLatin1String("</") + name, i, Qt::CaseInsensitive);
            // Reading resumes at the end tag itself, so the usual path removes the element and
            // lowers the hidden count. Without an end tag the rest of the page is skipped.
            i = close < 0 ? n : close;
        }
    }
    // Writes the text after the last tag. Elements still open need no removal, as Finish ends the
    // paragraph and closes the document.
    flushText();
    return writer.Finish();
}
