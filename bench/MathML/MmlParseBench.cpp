// Parsing and building a 200-node formula beside Qt's DOM reader alone on
// the same text (the builder's overhead), and operator look-ups in the
// dictionary beside a QHash look-up of the same texts.

#include "MmlBenchFormulas.h"

#include "MmlDocument.h"
#include "MmlNode.h"
#include "MmlOperatorDictionary.h"

#include <QDomDocument>
#include <QHash>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

QString prefixed(const QString& text)
{
    return QStringLiteral("<?xml version=\"2.0\"?>\n") + MmlDocument::entityDoctype() + text;
}

// Reference: Qt's DOM reader alone.
void BM_Mml_DomSetContent200(benchmark::State& state)
{
    const QString text = prefixed(mmlbench::formula200());
    for (auto _ : state) {
        QDomDocument dom;
        benchmark::DoNotOptimize(dom.setContent(text, false));
    }
}
BENCHMARK(BM_Mml_DomSetContent200);

// The DOM reader and the builder: the parse of setContent without layout.
void BM_Mml_ParseAndBuild200(benchmark::State& state)
{
    const QString text = prefixed(mmlbench::formula200());
    MmlDocument document;
    for (auto _ : state) {
        QDomDocument dom;
        dom.setContent(text, false);
        bool ok = false;
        std::unique_ptr<MmlNode> root = document.buildNode(dom, 0, ok, nullptr);
        benchmark::DoNotOptimize(root.get());
    }
}
BENCHMARK(BM_Mml_ParseAndBuild200);

const QStringList& operatorTexts()
{
    static const QStringList texts = {
        QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("="),    QStringLiteral("("),
        QStringLiteral(")"), QStringLiteral(","), QString(QChar(0x2264)), QStringLiteral("lim"),
        QStringLiteral("*"), QStringLiteral("!"), QStringLiteral("|"),    QStringLiteral("xyz"),
    };
    return texts;
}

void BM_Mml_FindOperator(benchmark::State& state)
{
    const QStringList& texts = operatorTexts();
    for (auto _ : state) {
        for (const QString& text : texts)
            benchmark::DoNotOptimize(MmlOperatorDictionary::findOperator(text, Mml::InfixForm));
    }
    state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_Mml_FindOperator);

// Reference: a QHash look-up of the same texts.
void BM_Mml_QHashLookUp(benchmark::State& state)
{
    const QStringList& texts = operatorTexts();
    QHash<QString, int> hash;
    for (int i = 0; i < MmlOperatorDictionary::entryCount(); ++i)
        hash.insert(QString::fromLatin1(MmlOperatorDictionary::entries()[i].name), i);
    for (auto _ : state) {
        for (const QString& text : texts)
            benchmark::DoNotOptimize(hash.value(text, -1));
    }
    state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_Mml_QHashLookUp);

} // namespace
