// Form scripts on the in-memory editor's JavaScript engine: a form of 1000
// fields (500 text fields, each with a check box whose onclick script writes
// into it) read into a window with a script engine. Timed: the copy of every
// control's value into the script (SetScriptFormElements over all fields)
// and one onclick round trip (values in, the script, values out, the
// location check), each also reported per field; beside them the reference
// of one QJSEngine evaluating the same 1000 value assignments as one program.

#include "TeskFormScripts.h"
#include "TeskFormTables.h"
#include "TeskGlobalMemory.h"
#include "TeskLibrary.h"
#include "ZHeadlessPrompt.h"
#include "ZKilnerDocumentModel.h"
#include "tesk.h"

#include <QByteArray>
#include <QJSEngine>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int FieldPairs = 500;
constexpr int Fields = 2 * FieldPairs;

QByteArray FormPage()
{
    QByteArray page = "<html><body><form name=f>\n";
    for (int i = 0; i < FieldPairs; ++i) {
        const QByteArray n = QByteArray::number(i);
        page += "<p><input name=t" + n + " value=\"value " + n + "\"> <input type=checkbox name=c" + n +
                " onclick=\"f.t" + n + ".value='clicked ' + f.t" + n + ".value.length\"></p>\n";
    }
    page += "</form></body></html>\n";
    return page;
}

// A library over the in-memory editor, one window read with the form.
struct FormWindow
{
    ZKilnerDocumentModel model;
    ZHeadlessPrompt prompt;
    KilnerWnd wnd = 0;
    TeskContext* context = nullptr;

    FormWindow()
    {
        TeskLibrary::Instance().ProcessStart();
        TeskLibrary::Instance().Attach(&model, &prompt);
        model.SetRecording(false);
        TeskSetFlags(0, 0, TeskLibrary::NoScriptsFlag);
        wnd = model.CreateEditorWindow();
        TeskInitialize(wnd, 0);
        model.KilnerSetFlags(wnd, 1, TeskLibrary::QuietErrorsFlag);
        const QByteArray page = FormPage();
        const TeskGlobalMemory::Handle block = TeskGlobalMemory::Alloc(page.size() + 1);
        std::memcpy(TeskGlobalMemory::Lock(block), page.constData(), std::size_t(page.size()));
        TeskGlobalMemory::Unlock(block);
        TeskRead(wnd, 1, nullptr, block, page.size(), nullptr);
        TeskGlobalMemory::Free(block);
        context = TeskLibrary::Instance().GetContext(wnd);
    }

    ~FormWindow()
    {
        model.DestroyWindow(wnd);
        TeskLibrary::Instance().Wep();
        TeskLibrary::Instance().Attach(nullptr, nullptr);
        TeskLibrary::Instance().ProcessStart();
    }
};

void BM_SetScriptFormElements(benchmark::State& state)
{
    FormWindow form;
    if (!form.context || form.context->fieldCount != Fields || !form.context->scriptObject) {
        state.SkipWithError("the form was not read with its script engine");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(TeskFormScripts::SetScriptFormElements(form.context, -1));
    state.counters["per_field"] = benchmark::Counter(
        double(Fields), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SetScriptFormElements)->Unit(benchmark::kMillisecond);

void BM_OnClickRoundTrip(benchmark::State& state)
{
    FormWindow form;
    if (!form.context || form.context->fieldCount != Fields) {
        state.SkipWithError("the form was not read");
        return;
    }
    const TeskFieldRecord* box = TeskFormTables::Field(form.context, 1);
    for (auto _ : state)
        KilnerCallback(form.wnd, KilnerMsgCommand, std::uintptr_t(box->controlId), 0);
    const QByteArray text = TeskFormTables::ControlText(form.context, TeskFormTables::Field(form.context, 0));
    if (!text.startsWith("clicked "))
        state.SkipWithError("the onclick script did not reach its field");
    state.counters["per_field"] = benchmark::Counter(
        double(Fields), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OnClickRoundTrip)->Unit(benchmark::kMillisecond);

// The reference: the same value assignments as one program of one engine.
void BM_BareEngineAssignments(benchmark::State& state)
{
    QJSEngine engine;
    engine.evaluate(
        QStringLiteral("var forms=[{elements:[]}];for(var i=0;i<1000;i++)forms[0].elements[i]={};"));
    QString program;
    for (int i = 0; i < Fields; ++i)
        program += QStringLiteral("form=forms[0]\r\nform.elements[%1].value='value %1'\r\n").arg(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.evaluate(program));
    state.counters["per_field"] = benchmark::Counter(
        double(Fields), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareEngineAssignments)->Unit(benchmark::kMillisecond);

} // namespace
