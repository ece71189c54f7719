/*
 * Reads RTF in one pass and writes HTML paragraphs with bold, italic and underline. Convert walks
 * the bytes, keeping the current group's state in a local and the enclosing groups' states on a
 * stack. Characters go through the lambda put, which drops fall-back and skipped text and joins
 * surrogate pairs, and then to HtmlBuilder, which opens and closes tags as the format changes.
 * Damaged input ends the walk with a reason, and the HTML is handed over only when the walk
 * succeeds.
 */
#include "RtfToHtml.h"

#include "CharacterFormat.h"

#include <QTextCodec>

#include <charconv>
#include <utility>
#include <vector>

namespace {

// What a group inherits from its parent and loses at its closing brace. In {\b a{\i b}c} the c is
// bold but not italic, because the brace restores the state saved before \i.
struct GroupState
{
    CharacterFormat format;
    bool skipped = false; // a destination whose text is not document text
    int unicodeSkip = 1;  // fall-back characters after a \uN
};

// The match is exact and case-sensitive. A field's instruction is listed but its result is not, so
// the result's text is shown.
bool IsSkippedDestination(const QByteArray& word)
{
    static const char* const kDestinations[] = {
        "fonttbl",
        "colortbl",
        "stylesheet",
        "info",
        "pict",
        "header",
        "headerl",
        "headerr",
        "headerf",
        "footer",
        "footerl",
        "footerr",
        "footerf",
        "footnote",
        "object",
        "listtable",
        "listoverridetable",
        "revtbl",
        "rsidtbl",
        "generator",
        "xmlnstbl",
        "themedata",
        "colorschememapping",
        "latentstyles",
        "datastore",
        "fldinst",
        "filetbl",
        "pgdsctbl",
    };
    for (const char* destination : kDestinations) {
        if (word == destination)
            return true;
    }
    return false;
}

// The HTML written as the RTF is read: one buffer that each paragraph is
// appended to when it ends, so the HTML takes no more room than itself.
class HtmlBuilder
{
public:
    explicit HtmlBuilder(bool lineBreaks) : m_newline(lineBreaks ? "\n" : "")
    {
        m_html = "<html><body>" + m_newline;
    }

    // The paragraph must open before the run, so that the run's tags lie inside <p>.
    void Character(char32_t code, const CharacterFormat& format)
    {
        OpenParagraph();
        OpenRun(format);
        switch (code) {
        case '&':
            m_html += "&amp;";
            break;
        case '<':
            m_html += "&lt;";
            break;
        case '>':
            m_html += "&gt;";
            break;
        case '"':
            m_html += "&quot;";
            break;
        default:
            // Everything outside printable ASCII leaves as a decimal reference, which keeps the
            // HTML free of any encoding: U+00E9 becomes &#233; and a tab &#9;.
            if (code >= 0x20 && code < 0x7F) {
                m_html += char(code);
            } else {
                char reference[16] = {'&', '#'};
                // The limit passed to to_chars holds back one byte for the semicolon. No zero is
                // written, so the length comes from end.
                char* end = std::to_chars(reference + 2, reference + sizeof reference - 1, quint32(code)).ptr;
                *end++ = ';';
                m_html.append(reference, int(end - reference));
            }
        }
    }

    void LineBreak(const CharacterFormat& format)
    {
        OpenParagraph();
        OpenRun(format);
        m_html += "<br/>";
    }

    // Opens a paragraph if none is open, so that a \par with no text before it still yields an
    // empty <p></p>.
    void EndParagraph()
    {
        OpenParagraph();
        CloseRun();
        m_html += "</p>" + m_newline;
        m_paragraph = false;
    }

    // Closes a last paragraph that had no \par after it. The buffer is moved out, so the builder
    // must not be used afterwards.
    QByteArray Finish()
    {
        if (m_paragraph)
            EndParagraph();
        m_html += "</body></html>";
        return std::move(m_html);
    }

private:
    void OpenParagraph()
    {
        if (m_paragraph)
            return;
        m_html += "<p>";
        m_paragraph = true;
        m_open = false;
    }

    // Any change of format closes the whole run and starts another, so tags never overlap: a bold
    // a followed by a bold italic b gives <b>a</b><b><i>b</i></b>. A plain run counts as open too,
    // though it writes no tags.
    void OpenRun(const CharacterFormat& format)
    {
        if (m_open && format == m_runFormat)
            return;
        CloseRun();
        m_runFormat = format;
        if (format.bold)
            m_html += "<b>";
        if (format.italic)
            m_html += "<i>";
        if (format.underline)
            m_html += "<u>";
        m_open = true;
    }

    void CloseRun()
    {
        if (!m_open)
            return;
        // Closes in the reverse order of OpenRun, going by the format the run was opened with, not
        // the one that comes next.
        if (m_runFormat.underline)
            m_html += "</u>";
        if (m_runFormat.italic)
            m_html += "</i>";
        if (m_runFormat.bold)
            m_html += "</b>";
        m_runFormat = CharacterFormat();
        m_open = false;
    }

    QByteArray m_newline;
    QByteArray m_html;
    bool m_paragraph = false;
    bool m_open = false;
    CharacterFormat m_runFormat;
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool RtfToHtml::Convert(const QByteArray& rtf, bool lineBreaks, QByteArray* html, QString* reason)
{
    if (!rtf.startsWith("{\\rtf")) {
        *reason = QStringLiteral("The text is not an RTF document.");
        return false;
    }
    // \'hh names a byte of the document's code page: Windows-1252 here.
    QTextCodec* ansi = QTextCodec::codecForName("Windows-1252");
    // Holds the states of the enclosing groups; its size is the current nesting depth.
    std::vector<GroupState> groups;
    GroupState state;
    HtmlBuilder builder(lineBreaks);
    int pendingSkip = 0;
    bool closedOuter = false;

    const int size = int(rtf.size());
    int i = 0;
    char32_t highSurrogate = 0;
    const auto put = [&](char32_t code) {
        // Counted before the skipped test, so fall-back characters are used up inside skipped
        // groups as well.
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        // Control characters are no document text (a tab comes as \tab).
        if (state.skipped || (code < 0x20 && code != '\t') || code == 0x7F)
            return;
        // \u gives UTF-16 units: a pair makes one character, a lone half
        // is no character.
        if (code >= 0xD800 && code <= 0xDBFF) {
            // Two high halves in a row: the first has no partner and is shown as U+FFFD, while the
            // second waits for its own.
            if (highSurrogate != 0)
                builder.Character(0xFFFD, state.format);
            highSurrogate = code;
            return;
        }
        if (code >= 0xDC00 && code <= 0xDFFF) {
            code = highSurrogate != 0 ? 0x10000 + ((highSurrogate - 0xD800) << 10) + (code - 0xDC00) : 0xFFFD;
            highSurrogate = 0;
        } else if (highSurrogate != 0) {
            builder.Character(0xFFFD, state.format);
            highSurrogate = 0;
        }
        builder.Character(code, state.format);
    };
    while (i < size) {
        const char c = rtf[i];
        // After the outermost group only line ends, blanks and zero bytes are tolerated.
        if (closedOuter) {
            if (c != '\r' && c != '\n' && c != ' ' && c != '\0') {
                *reason = QStringLiteral("The RTF document has text after its end.");
                return false;
            }
            ++i;
            continue;
        }
        if (c == '{') {
            // Bounds the stack, whatever the input's nesting.
            if (int(groups.size()) >= kMaxDepth) {
                *reason = QStringLiteral("The RTF document nests its groups too deeply.");
                return false;
            }
            // state itself is left unchanged, which is how the new group inherits it. A brace also
            // ends any fall-back still due.
            groups.push_back(state);
            pendingSkip = 0;
            ++i;
            continue;
        }
        if (c == '}') {
            if (groups.empty()) {
                *reason = QStringLiteral("The RTF document closes a group it never opened.");
                return false;
            }
            state = groups.back();
            groups.pop_back();
            closedOuter = groups.empty();
            pendingSkip = 0;
            ++i;
            continue;
        }
        // Bare line ends only lay out the RTF source; they are not text and do not count as
        // fall-back.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            // The cast through uchar keeps bytes above 0x7F from turning negative and then into
            // huge codes.
            put(char32_t(uchar(c)));
            ++i;
            continue;
        }
        // A control symbol or a control word.
        ++i;
        if (i >= size)
            break;
        const char symbol = rtf[i];
        if (!((symbol >= 'a' && symbol <= 'z') || (symbol >= 'A' && symbol <= 'Z'))) {
            ++i;
            switch (symbol) {
            case '\\':
            case '{':
            case '}':
                put(char32_t(symbol));
                break;
            case '~':
                put(0xA0);
                break;
            case '*':
                // The group is skipped whatever word follows \*, even one this reader would
                // otherwise handle.
                state.skipped = true;
                break;
            case '\'': {
                // i already stands past the quote, and both digits are checked against the end.
                // \'e9 gives 14 * 16 + 9 = 233, which the codec turns into U+00E9.
                const int high = i < size ? HexDigit(rtf[i]) : -1;
                const int low = i + 1 < size ? HexDigit(rtf[i + 1]) : -1;
                if (high < 0 || low < 0) {
                    *reason = QStringLiteral("The RTF document has a damaged \\' escape.");
                    return false;
                }
                i += 2;
                const char byte = char(high * 16 + low);
                const QString decoded = ansi->toUnicode(&byte, 1);
                put(decoded.isEmpty() ? char32_t(0xFFFD) : char32_t(decoded.at(0).unicode()));
                break;
            }
            case '\r':
            case '\n':
                // A backslash before a line end acts as \par.
                if (!state.skipped && pendingSkip == 0)
                    builder.EndParagraph();
                break;
            default:
                break; // \- \_ \: and the like carry nothing to show.
            }
            continue;
        }
        int start = i;
        while (i < size && ((rtf[i] >= 'a' && rtf[i] <= 'z') || (rtf[i] >= 'A' && rtf[i] <= 'Z')) &&
               i - start < 32)
            ++i;
        const QByteArray word = rtf.mid(start, i - start);
        bool hasParameter = false;
        long long parameter = 0;
        bool negative = false;
        if (i < size && rtf[i] == '-') {
            negative = true;
            ++i;
        }
        int digits = 0;
        while (i < size && rtf[i] >= '0' && rtf[i] <= '9') {
            // Further digits are consumed but not added, so a long number cannot overflow and its
            // tail does not show up as text.
            if (digits < 10)
                parameter = parameter * 10 + (rtf[i] - '0');
            ++digits;
            ++i;
        }
        hasParameter = digits > 0;
        if (negative)
            parameter = -parameter;
        // One blank belongs to the control word as its delimiter; a second one is text.
        if (i < size && rtf[i] == ' ')
            ++i;

        // \b and \b1 switch on, \b0 switches off.
        const bool on = !hasParameter || parameter != 0;
        if (word == "b") {
            state.format.bold = on;
        } else if (word == "i") {
            state.format.italic = on;
        } else if (word == "ul") {
            state.format.underline = on;
        } else if (word == "ulnone") {
            state.format.underline = false;
        } else if (word == "plain") {
            state.format = CharacterFormat();
        } else if (word == "par") {
            if (!state.skipped)
                builder.EndParagraph();
        } else if (word == "line") {
            if (!state.skipped)
                builder.LineBreak(state.format);
        } else if (word == "tab") {
            put('\t');
        } else if (word == "uc") {
            state.unicodeSkip = int(qBound(0LL, parameter, 16LL));
        } else if (word == "u" && hasParameter) {
            // Negative values stand for the upper half of 16 bits.
            const char32_t code = char32_t(parameter < 0 ? parameter + 65536 : parameter) & 0xFFFF;
            put(code);
            pendingSkip = state.unicodeSkip;
        } else if (IsSkippedDestination(word)) {
            // Lasts until the group's closing brace and is inherited by the groups inside it.
            // Words not recognised here are passed over, and the text after them is kept.
            state.skipped = true;
        }
    }
    *html = builder.Finish();
    return true;
}
