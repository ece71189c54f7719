/*
 * Walks a loaded document paragraph by paragraph, averages the text size, reads the paragraph
 * attributes and packs a header level, list fields and a rule mark into the paragraph flags.
 * Convert runs this pass first and then the reformatter in g_reformatter, a pointer shared by all
 * windows. Without an editor the pass returns 0 and no reformat follows.
 */
#include "TeskRtfConversion.h"

#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskFileCommands.h"
#include "TeskLibrary.h"
#include "TeskParagraphCommands.h"
#include "TeskStyleFonts.h"

#include <vector>

namespace {

TeskRtfConversion::Reformatter g_reformatter = &TeskFileCommands::Reformat;

constexpr int RtfPassHiddenStyle = 0x40;
// One of these bits is enough to make a one-character paragraph a rule. The options
// TeskRuleCommands writes qualify, since 528 contains 0x10 and 32 is 0x20.
constexpr int RuleBorderOptions = 0x10 | 0x20 | 0x40 | 0x80 | 0x10000;

// Characters of the editor's text stream that carry no text.
bool IsControlChar(unsigned char c)
{
    return c == 12 || (c >= 15 && c <= 22);
}

bool IsStandaloneBreak(unsigned char c)
{
    return c == 20 || c == 22 || c == KilnerPageBreak;
}

} // namespace

void TeskRtfConversion::SetReformatter(Reformatter reformatter)
{
    // Null gives the library's own reformat back.
    g_reformatter = reformatter ? reformatter : &TeskFileCommands::Reformat;
}

int TeskRtfConversion::Reformat(KilnerWnd wnd)
{
    return g_reformatter(wnd);
}

bool TeskRtfConversion::IsHangingListLine(KilnerWnd wnd, int line)
{
    KilnerParaAttributes a;
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    return editor && editor->KilnerGetParaAttribs(wnd, line, &a) &&
           (a.paraOptions & TeskParagraphCommands::ListItemOption) && a.firstIndent < 0;
}

int TeskRtfConversion::Classify(TeskContext* context, KilnerWnd wnd, int options)
{
    TeskLibrary& library = TeskLibrary::Instance();
    IKilnerEditor* editor = library.Editor();
    if (!editor)
        return 0;
    IKilnerPrompt* prompt = library.Prompt();
    if (prompt)
        prompt->SetCursor(IKilnerPrompt::Wait);
    KilnerEditState state;
    editor->KilnerGetEditState(wnd, state.Data());
    const int lineCount = state.GetInt(KilnerEditState::LineCount);
    const int currentFormat = state.GetInt(KilnerEditState::ParaId);

    context->pictFileCount = 0;
    int defaultSize = 0;
    editor->KilnerGetFontInfo(wnd, 0, nullptr, &defaultSize);
    const int bodySize = context->styleFonts[0].points;

    std::vector<char> text;
    std::vector<std::uint16_t> fonts;
    int first = 0;
    int last = -1;
    while (TeskParagraphCommands::GetParaRange(context, last + 1, &first, &last)) {
        long long sum = 0;
        int count = 0;
        int previousFont = -1;
        int previousSize = 0;
        int lastCount = 0;
        for (int line = first; line <= last; ++line) {
            // Two-byte font ids: a document may hold more than 256 fonts.
            const int n = editor->KilnerGetLineText(wnd, line, nullptr, nullptr);
            lastCount = n;
            if (n <= 0)
                continue;
            text.resize(size_t(n) + 1);
            fonts.resize(size_t(n));
            editor->KilnerGetLineText(wnd, line, text.data(), fonts.data());
            // A break alone in its paragraph becomes a line break unless a hanging list item
            // follows, in which case it stays as it is. Either way it adds nothing to the average.
            if (n == 1 && first == last && IsStandaloneBreak(static_cast<unsigned char>(text[0]))) {
                if (!IsHangingListLine(wnd, line + 1)) {
                    text[0] = char(KilnerLineBreak);
                    editor->KilnerSetLineText(wnd, line, text.data(), fonts.data());
                    if (line + 1 < lineCount)
                        editor->KilnerSetParaId(wnd, line, line, currentFormat);
                }
                continue;
            }
            for (int i = 0; i < n; ++i) {
                if (IsControlChar(static_cast<unsigned char>(text[size_t(i)])))
                    continue;
                const int font = fonts[size_t(i)];
                // Runs of one font reuse the size already fetched. Hidden fonts are not
                // remembered, so their characters are looked up and skipped one at a time.
                if (font == previousFont) {
                    sum += previousSize;
                    ++count;
                    continue;
                }
                int size = 0;
                int style = 0;
                if (!editor->KilnerGetFontInfo(wnd, font, nullptr, &size, &style))
                    break; // the rest of the line is not counted
                if (style & RtfPassHiddenStyle)
                    continue;
                previousFont = font;
                previousSize = size;
                sum += size;
                ++count;
            }
        }
        // The division drops the fraction: one character of size 12 and one of size 13 average 12,
        // which does not exceed a default of 12.
        const int average = count ? int(sum / count) : defaultSize;
        int flags = 0;
        if (average > defaultSize && !(options & KeepSizesOption)) {
            // The average is shifted by the gap between the body font and the document's default,
            // then the first level it reaches wins. Average 18, default 12 and body 10 give 16,
            // which under heading sizes of 24, 18 and 14 is level 3.
            const int b = average + bodySize - defaultSize;
            for (int k = 1; k <= 7; ++k) {
                if (b >= context->styleFonts[k].points) {
                    TeskStyleFonts::SetParaHeaderLevel(flags, k);
                    break;
                }
            }
        }
        KilnerParaAttributes a;
        int existing = 0;
        if (editor->KilnerGetParaAttribs(wnd, last, &a)) {
            existing = a.paraFlags;
            if ((a.paraOptions & TeskParagraphCommands::ListItemOption) && a.firstIndent < 0) {
                // A left indent of 1440 with a first indent of -360 starts the item at 1080, and
                // 1080 / 720 + 1 gives level 2. The clamp keeps the level within its 3-bit field.
                int level = (a.leftIndent + a.firstIndent) / 720 + 1;
                level = level < 1 ? 1 : level > 7 ? 7 : level;
                // Without numbering data a list paragraph counts as bulleted.
                const bool numbered =
                    editor->KilnerGetParaNumbering(wnd, 0, last, 0, nullptr, 0, nullptr, 0) != 0;
                TeskStyleFonts::SetParaListType(flags, numbered ? 1 : 2);
                TeskStyleFonts::SetParaListLevel(flags, level);
                flags |= TeskParagraphCommands::ListSetFlag;
            }
            if ((a.paraOptions & RuleBorderOptions) && first == last && lastCount == 1)
                TeskStyleFonts::SetParaMiscType(flags, TeskParagraphCommands::RuleMiscType);
        }
        // Paragraphs that already carry flags keep them, and the computed ones are dropped.
        if (existing == 0)
            editor->KilnerSetParaFlags(wnd, first, last, flags);
    }
    if (prompt)
        prompt->SetCursor(IKilnerPrompt::Arrow);
    editor->KilnerSetModified(wnd, 0);
    return 1;
}

int TeskRtfConversion::Convert(TeskContext* context, KilnerWnd wnd, int options)
{
    if (!Classify(context, wnd, options))
        return 0;
    // While oneShot is set, PointsToHtmlSize returns a size code even for text at its element's
    // own size, so it has to be on during the reformat and off again afterwards.
    context->oneShot = 1;
    const int result = g_reformatter(wnd);
    context->oneShot = 0;
    return result;
}
