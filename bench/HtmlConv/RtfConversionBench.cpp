// The RTF pass over a generated document of 10 000 paragraphs (headings,
// body text with bold, italic and coloured runs, list items, bordered rule
// paragraphs): the in-memory editor's RTF reader, the classification that
// turns it into HTML structure (its font reads per run of equal fonts are
// counted: one is the aim), and `unrtf --html` of the same file when unrtf
// is installed.

#include "TeskContext.h"
#include "TeskLibrary.h"
#include "ZHeadlessPrompt.h"
#include "ZKilnerDocumentModel.h"
#include "ZKilnerRtfReader.h"
#include "tesk.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Multiples of ten keep the mix exact, since Document() repeats its pattern every ten paragraphs.
constexpr int Paragraphs = 10000;

// Counts the font reads of the classification.
class CountingModel : public ZKilnerDocumentModel
{
public:
    // Counts each call that reaches the override, whoever makes it, so a benchmark zeroes it right
    // before the part it measures.
    long fontReads = 0;
    int KilnerGetFontInfo(KilnerWnd wnd, int font, char* typeface, int* points, int* styleBits) override
    {
        ++fontReads;
        return ZKilnerDocumentModel::KilnerGetFontInfo(wnd, font, typeface, points, styleBits);
    }
};

// The RTF source together with the run count that the per-run counters divide by, so the two must
// be built in step.
struct RtfDocument
{
    QByteArray text;
    long runs = 0; // runs of equal fonts within paragraphs, as the pass sees them
};

const RtfDocument& Document()
{
    // Built on the first call and shared by the benchmarks after that, so all of them work on
    // identical bytes.
    static const RtfDocument document = [] {
        RtfDocument d;
        // The colour table opens with an empty entry, the automatic colour at index 0, which makes
        // \cf1 the red one.
        d.text = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss "
                 "Arial;}}\n"
                 "{\\colortbl;\\red192\\green0\\blue0;}\n";
        // Ten paragraphs hold one heading, two list items, one rule and six of body text: 1 + 2 +
        // 0 + 6 * 9 = 57 runs, so 10 000 paragraphs give 57 000.
        for (int i = 0; i < Paragraphs; ++i) {
            switch (i % 10) {
            case 0:
                d.text += "\\pard\\fs36\\b Walking away from the sensor " + QByteArray::number(i) +
                          "\\b0\\fs24\\par\n";
                d.runs += 1;
                break;
            case 4:
            case 5:
                d.text += "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\pard\\li720\\fi-360 Keep "
                          "the pace "
                          "even and do not turn round.\\par\n";
                d.runs += 1;
                break;
            case 9:
                // Only a border and a blank, so it adds nothing to the run count.
                d.text += "\\pard\\brdrb\\brdrs\\brdrw10\\brsp20 \\par\n";
                break;
            default:
                d.text += "\\pard Stand {\\b still} for one second, then walk {\\i slowly} away; the "
                          "{\\cf1 position} graph rises in a straight line whose slope is your {\\f1 "
                          "velocity}.\\par\n";
                // Four formatted words split the sentence into five plain pieces, 4 + 5 = 9.
                // Changing the formatting above means changing this number, or the per-run
                // counters shift.
                d.runs += 9;
                break;
            }
        }
        d.text += "}\n";
        return d;
    }();
    return document;
}

// The file lives only as long as the folder, so the caller keeps the QTemporaryDir until the last
// read. The path comes back even when the file could not be opened.
QString DocumentFile(QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("walking.rtf"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(Document().text);
    // The QFile closes as it goes out of scope, which flushes the text before anyone opens the
    // path.
    return path;
}

void BM_RtfReadIntoModel(benchmark::State& state)
{
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(DocumentFile(folder));
    ZKilnerDocumentModel model;
    model.SetRecording(false);
    const KilnerWnd wnd = model.CreateEditorWindow();
    long lines = 0;
    for (auto _ : state) {
        if (!model.KilnerReadRtfFile(wnd, path.constData()))
            state.SkipWithError("the document was not read");
        lines = model.LineCount(wnd);
    }
    state.counters["lines"] = double(lines);
    state.counters["bytes"] = double(Document().text.size());
}
BENCHMARK(BM_RtfReadIntoModel)->Unit(benchmark::kMillisecond);

void BM_RtfReaderFontLookups(benchmark::State& state)
{
    ZKilnerDocumentModel model;
    model.SetRecording(false);
    const KilnerWnd wnd = model.CreateEditorWindow();
    int lookups = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model.DestroyWindow(wnd);
        const KilnerWnd fresh = model.CreateEditorWindow();
        state.ResumeTiming();
        // A new reader for each pass, so its lookup count covers one document and not the sum of
        // all iterations.
        ZKilnerRtfReader reader(model, fresh);
        reader.Read(Document().text);
        lookups = reader.FontLookups();
    }
    state.counters["font_lookups"] = lookups;
    state.counters["lookups_per_run"] = double(lookups) / double(Document().runs);
}
BENCHMARK(BM_RtfReaderFontLookups)->Unit(benchmark::kMillisecond);

void BM_RtfClassification(benchmark::State& state)
{
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(DocumentFile(folder));
    CountingModel model;
    model.SetRecording(false);
    ZHeadlessPrompt prompt;
    TeskLibrary& library = TeskLibrary::Instance();
    library.Attach(&model, &prompt);
    long reads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const KilnerWnd wnd = model.CreateEditorWindow();
        model.KilnerReadRtfFile(wnd, path.constData());
        TeskInitialize(wnd, 0);
        // Reading the file and initializing the window may ask for fonts too; zeroing here leaves
        // only the reads of TeskRtfToHtml.
        model.fontReads = 0;
        state.ResumeTiming();
        // A failure does not leave the loop body, so the context and window below are still
        // released.
        if (TeskRtfToHtml(wnd, 0) != 1)
            state.SkipWithError("the classification failed");
        // Taking down the window is kept out of the measured time.
        state.PauseTiming();
        reads = model.fontReads;
        // The context is looked up by its window, so it is released before the window is
        // destroyed.
        if (TeskContext* context = library.GetContext(wnd))
            library.ReleaseContextData(context);
        model.DestroyWindow(wnd);
        // The timer has to run again here because the next iteration starts by pausing it.
        state.ResumeTiming();
    }
    library.Wep();
    library.Attach(nullptr, nullptr);
    // With 57 000 runs, 57 001 reads come out as exactly 1 read per run below.
    state.counters["font_reads"] = double(reads);
    // The default font is read once more at the start.
    state.counters["reads_per_run"] = double(reads - 1) / double(Document().runs);
}
BENCHMARK(BM_RtfClassification)->Unit(benchmark::kMillisecond);

void BM_UnrtfHtml(benchmark::State& state)
{
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (unrtf.isEmpty()) {
        state.SkipWithError("unrtf is not installed");
        return;
    }
    QTemporaryDir folder;
    const QString path = DocumentFile(folder);
    for (auto _ : state) {
        // Each iteration starts a new process, so the time includes launching unrtf and collecting
        // its output, unlike the in-process benchmarks above.
        QProcess process;
        process.start(unrtf, {QStringLiteral("--html"), path});
        // -1 turns off the default timeout of 30 seconds, so a slow conversion is measured to its
        // end.
        process.waitForFinished(-1);
        benchmark::DoNotOptimize(process.readAllStandardOutput().size());
    }
}
BENCHMARK(BM_UnrtfHtml)->Unit(benchmark::kMillisecond);

} // namespace
