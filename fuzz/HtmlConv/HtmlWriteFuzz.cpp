// The XHTML writer over documents no reader makes: the input is a script
// (ByteScript) that builds an in-memory editor document call by call: runs
// of any bytes (the editor's control characters among them) and of UTF-16
// text in fonts of any face, size, style and character set, paragraph
// formats of any attributes (lists, headers, rules, borders, spacing),
// tables of cells nested and spanned, a selection; then the document is
// written to memory, whole or its selection only, under option bits the
// script picks. The write must succeed with output free of zero bytes, and
// what it wrote must read back and write again.
#include "KilnerEditorTypes.h"
#include "TeskGlobalMemory.h"
#include "TeskLibrary.h"
#include "ZHeadlessPrompt.h"
#include "ZKilnerDocumentModel.h"
#include "support/ByteScript.h"
#include "tesk.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Aborting, unlike assert, still fires in builds with NDEBUG, and it is what the fuzzer reports as
// a crash.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Entries here and in kCharSets are picked by remainder, so adding or reordering any changes what
// a saved input builds.
const char* const kFaces[] = {"Arial",           "Courier New", "Symbol", "Wingdings",
                              "Times New Roman", "MS Mincho",   ""};
const int kCharSets[] = {0, 1, 2, 128, 129, 134, 161, 162, 177, 178, 186, 204, 222, 238, 255};

// Writes the document to memory and returns its own copy of the output, so the library's block can
// be freed here on each call.
QByteArray Written(KilnerWnd wnd, int selectionOnly)
{
    std::uintptr_t block = 0;
    int size = 0;
    // A fragment of an empty selection may be nothing at all.
    Check(TeskWrite(wnd, 1, nullptr, &block, &size, selectionOnly) == 1 && size >= 0);
    const QByteArray html(TeskGlobalMemory::Lock(block), size);
    TeskGlobalMemory::Free(block);
    Check(!html.contains('\0'));
    return html;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ZKilnerDocumentModel model;
    static ZHeadlessPrompt prompt;
    model.SetRecording(false);
    TeskLibrary& library = TeskLibrary::Instance();
    library.Attach(&model, &prompt);
    // Nothing is fetched, no script runs.
    TeskSetFlags(0, 1, 0x4000);

    // The script's Byte() goes negative once the input is used up; the masks and std::max(0, ...)
    // below keep such a read within range.
    FuzzSupport::ByteScript script{data, size, 0};
    const KilnerWnd wnd = model.CreateEditorWindow();
    Check(TeskInitialize(wnd, 0) == 1);
    model.KilnerSetFlags(wnd, 1, TeskLibrary::QuietErrorsFlag);
    const unsigned low = unsigned(script.Word());
    // Fifteen bits at most, so the shift by 16 stays out of the sign bit: 0x7FFF becomes
    // 0x7FFF0000.
    const unsigned high = unsigned(script.Word()) & 0x7FFF;
    // Bit 0x4000 is held back from the script because it was set on purpose for window 0 above.
    TeskSetFlags(wnd, 1, int(low | high << 16) & ~0x4000);
    TeskSetFlags2(wnd, 1, script.Word() & ~0x80);

    // Each list starts with id 0, so the remainders below never divide by zero, and grows only by
    // ids the model has returned.
    std::vector<int> fonts{0};
    std::vector<int> paras{0};
    std::vector<int> cells{0};
    for (int steps = 0; steps < 200; ++steps) {
        const int op = script.Byte();
        if (op < 0)
            break;
        // Values 0 and 1 both append bytes, which makes plain text twice as likely as any other
        // step; 7 falls to the default, the selection.
        switch (op % 8) {
        case 0:
        case 1: {
            QByteArray run = script.Take(script.Byte() & 63);
            // The run is passed as a C string, so a zero byte inside it would cut it short.
            run.replace('\0', ' ');
            const int font = fonts[std::size_t(script.Byte() & 0xFF) % fonts.size()];
            const int para = paras[std::size_t(script.Byte() & 0xFF) % paras.size()];
            const int cell = cells[std::size_t(script.Byte() & 0xFF) % cells.size()];
            model.KilnerAppendText(wnd, run.constData(), font, para, cell, 0, 0, 0, 0);
            break;
        }
        case 2: {
            std::vector<std::uint16_t> wide;
            // Setting the lowest bit keeps every unit nonzero (0x0040 becomes 0x0041), so the zero
            // pushed after the loop is the only terminator. Nothing pairs surrogates, so lone ones
            // can occur.
            for (int n = script.Byte() & 15; n > 0; --n)
                wide.push_back(std::uint16_t(script.Word() | 1));
            wide.push_back(0);
            const int font = fonts[std::size_t(script.Byte() & 0xFF) % fonts.size()];
            const int para = paras[std::size_t(script.Byte() & 0xFF) % paras.size()];
            model.KilnerAppendTextW(wnd, wide.data(), font, para, 0, 0, 0, 0, 0);
            break;
        }
        case 3: {
            // The mask matters for an exhausted script: -1 becomes 255, and 255 % 7 picks entry 3,
            // where -1 % 7 would index before the array.
            const char* face = kFaces[(script.Byte() & 0xFF) % int(sizeof kFaces / sizeof kFaces[0])];
            const int points = script.Byte() & 0x7F;
            const int style = script.Word();
            // Read in a statement of its own, since the operands of | have no fixed order of
            // evaluation and one input could otherwise give different colours under different
            // compilers.
            const KilnerColor textLow = KilnerColor(script.Word());
            const KilnerColor text = textLow | KilnerColor(std::max(0, script.Byte())) << 16;
            const int charSet =
                kCharSets[(script.Byte() & 0xFF) % int(sizeof kCharSets / sizeof kCharSets[0])];
            const int font = model.KilnerSetFontEntry(wnd, -1, 1, face, points, style, text, 0xFFFFFF, 0, 0,
                                                      1, 0, 0, charSet);
            if (font >= 0)
                fonts.push_back(font);
            break;
        }
        case 4: {
            KilnerParaAttributes a;
            // The subtraction lets indents go negative: a word of 0 gives -16384.
            a.leftIndent = script.Word() - 0x4000;
            a.rightIndent = script.Word() & 0x3FFF;
            a.firstIndent = script.Word() - 0x4000;
            a.paraFlags = script.Word();
            a.shading = script.Word();
            a.paraFlags2 = script.Byte();
            a.spaceBefore = script.Word() & 0x3FFF;
            a.spaceAfter = script.Word() & 0x3FFF;
            a.lineSpacing = script.Byte();
            const int optionsLow = script.Word();
            // Four more option bits go in at 16 to 19: a byte of 0x25 adds 0x50000.
            a.paraOptions = optionsLow | ((std::max(0, script.Byte()) & 0xF) << 16);
            const KilnerColor background = (script.Byte() & 1) ? 0xFFFFFF : KilnerColor(script.Word());
            const int para = model.KilnerCreateParaId(wnd, -1, 1, a, 0, background);
            // Id 0 is already in the list, so only positive ids are added.
            if (para > 0)
                paras.push_back(para);
            break;
        }
        case 5: {
            const int newRow = script.Byte() & 1;
            // Previous and parent are drawn independently and may name the same cell, so nesting
            // need not make sense.
            const int previous = cells[std::size_t(script.Byte() & 0xFF) % cells.size()];
            const int parent = cells[std::size_t(script.Byte() & 0xFF) % cells.size()];
            const int width = script.Word() - 0x100;
            // A row span may be 0, while a column span runs from 1 to 4.
            const int rowSpan = script.Byte() & 3;
            const int columnSpan = (script.Byte() & 3) + 1;
            const int cellFlags = script.Word() << 4;
            const int cell = model.KilnerInsertTableCell(wnd, newRow, previous, 0, 0, 0, width, parent, 1, 1,
                                                         1, 1, rowSpan, columnSpan, cellFlags);
            if (cell > 0)
                cells.push_back(cell);
            break;
        }
        case 6: {
            const int cell = cells[std::size_t(script.Byte() & 0xFF) % cells.size()];
            model.KilnerEndTable(wnd, cell, script.Byte() & 31);
            break;
        }
        default: {
            // One more than the line count, so the divisor is never zero and a selection may name
            // the line just past the last. Columns are not fitted to the line, and the end may
            // come before the start.
            const int lines = model.LineCount(wnd) + 1;
            const int startLine = std::max(0, script.Byte()) % lines;
            const int startColumn = std::max(0, script.Byte());
            const int endLine = std::max(0, script.Byte()) % lines;
            const int endColumn = std::max(0, script.Byte());
            model.SetSelection(wnd, startLine, startColumn, endLine, endColumn);
            break;
        }
        }
    }

    // The selection's output is only checked, then dropped; the whole document is what gets read
    // back.
    Written(wnd, 1);
    const QByteArray html = Written(wnd, 0);
    // What was written reads back, and writes again.
    const KilnerWnd again = model.CreateEditorWindow();
    // This window gets none of the script's option bits, so the second pass runs without them.
    Check(TeskInitialize(again, 0) == 1);
    model.KilnerSetFlags(again, 1, TeskLibrary::QuietErrorsFlag);
    // The extra byte keeps the allocation nonzero when the output is empty; it is not counted in
    // the size given to TeskRead.
    const TeskGlobalMemory::Handle block = TeskGlobalMemory::Alloc(html.size() + 1);
    std::memcpy(TeskGlobalMemory::Lock(block), html.constData(), std::size_t(html.size()));
    Check(TeskRead(again, 1, nullptr, block, html.size(), nullptr) == 1);
    TeskGlobalMemory::Free(block);
    Written(again, 0);

    // The model and library outlive this input, so both windows are released here. The context is
    // looked up by window, hence before the window is destroyed.
    for (KilnerWnd w : {wnd, again}) {
        if (TeskContext* context = library.GetContext(w))
            library.ReleaseContextData(context);
        model.DestroyWindow(w);
    }
    // Takes back the setting made for window 0 at the start, which would otherwise last beyond
    // this input.
    TeskSetFlags(0, 0, 0x4000);
    prompt.Clear();
    return 0;
}
