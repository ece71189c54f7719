// Saving and loading a repository of 20 columns x 50 runs x 1,000 values
// through the document tree, beside a plain stream dump and read of the same
// elements and attributes: the cost the repository and the tree add.
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "Foundation/ZDomWriter.h"
#include "Foundation/ZXmlHelpers.h"
#include "fakes/PlainDataSource.h"

#include <benchmark/benchmark.h>

#include <QDomDocument>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

constexpr int kColumns = 20;
constexpr int kRuns = 50;
constexpr int kValues = 1000;

struct Run
{
    QUuid id;
    QVector<double> values;
};

QString JoinValues(const QVector<double>& values)
{
    QString text;
    text.reserve(values.size() * 8);
    for (int i = 0; i < values.size(); ++i) {
        if (i)
            text += QLatin1Char(' ');
        text += DoubleToStoredText(values[i]);
    }
    return text;
}

QVector<double> SplitValues(const QString& text)
{
    QVector<double> values;
    values.reserve(kValues);
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        double value = 0;
        StoredTextToDouble(part, value);
        values.append(value);
    }
    return values;
}

// A calculated column holding its runs in plain vectors; it saves each run
// as a "DataSet" element with its id, group number and values.
class BenchColumn : public PlainDataSource
{
public:
    explicit BenchColumn(const QUuid& euid) : PlainDataSource(1007, euid, 1) {}

    void Save(QDomElement& element) override
    {
        element.setAttribute(QStringLiteral("EUID"), m_euid.toString());
        element.setAttribute(QStringLiteral("LongName"), m_name);
        for (int r = 0; r < m_runs.size(); ++r) {
            QDomElement run = CreateChildElement(element, QStringLiteral("DataSet"));
            run.setAttribute(QStringLiteral("DataSetID"), m_runs[r].id.toString());
            WriteIntAttribute(run, QStringLiteral("DataGroupNumber"), r + 1);
            run.setAttribute(QStringLiteral("Values"), JoinValues(m_runs[r].values));
        }
    }
    void Load(const QDomElement& element) override
    {
        m_euid = QUuid(element.attribute(QStringLiteral("EUID")));
        m_name = element.attribute(QStringLiteral("LongName"));
        m_runs.clear();
        for (QDomElement run = element.firstChildElement(QStringLiteral("DataSet")); !run.isNull();
             run = run.nextSiblingElement(QStringLiteral("DataSet"))) {
            m_runs.append({QUuid(run.attribute(QStringLiteral("DataSetID"))),
                           SplitValues(run.attribute(QStringLiteral("Values")))});
        }
    }

    QVector<Run> m_runs;
};

QVector<Run> MakeRuns(int column)
{
    QVector<Run> runs;
    for (int r = 0; r < kRuns; ++r) {
        Run run{QUuid::createUuid(), {}};
        run.values.reserve(kValues);
        for (int i = 0; i < kValues; ++i)
            run.values.append(column * 0.5 + r * 0.01 + i * 0.001234);
        runs.append(run);
    }
    return runs;
}

// The repository under test: the columns are its only non-built-in sources.
struct Fixture
{
    Fixture()
    {
        ZDataSourceFactory::Register(1007, [](const ZDataSourceFactory::Args& args) {
            return std::unique_ptr<ZData::IDataSource>(std::make_unique<BenchColumn>(args.euid));
        });
        for (int c = 0; c < kColumns; ++c) {
            auto column = std::make_unique<BenchColumn>(QUuid::createUuid());
            column->m_name = QStringLiteral("Column %1").arg(c);
            column->m_runs = MakeRuns(c);
            columns.append(column.get());
            repository.AddDataSource(std::move(column));
        }
    }
    ~Fixture() { ZDataSourceFactory::Unregister(1007); }

    // The repository's share of saving: the tree of its element.
    void SaveTree(QDomDocument& document)
    {
        QDomElement element = document.createElement(QStringLiteral("DataRepository"));
        document.appendChild(element);
        repository.Save(element);
    }
    QString SaveText()
    {
        QDomDocument document;
        SaveTree(document);
        return ZDomWriter::ToString(document);
    }
    QString SaveTextThroughQDom()
    {
        QDomDocument document;
        SaveTree(document);
        return document.toString(-1);
    }

    ZDataRepository repository;
    QList<BenchColumn*> columns;
};

// The same elements and attributes written straight to a stream.
QString StreamDump(const QList<BenchColumn*>& columns)
{
    QString text;
    QXmlStreamWriter writer(&text);
    writer.writeStartElement(QStringLiteral("DataRepository"));
    for (const BenchColumn* column : columns) {
        writer.writeStartElement(QStringLiteral("DataSource"));
        writer.writeAttribute(QStringLiteral("DataMeasSourceType"), QStringLiteral("1007"));
        writer.writeAttribute(QStringLiteral("MeasurementIsVirtual"), QStringLiteral("FALSE"));
        writer.writeAttribute(QStringLiteral("EUID"), column->m_euid.toString());
        writer.writeAttribute(QStringLiteral("LongName"), column->m_name);
        for (int r = 0; r < column->m_runs.size(); ++r) {
            writer.writeStartElement(QStringLiteral("DataSet"));
            writer.writeAttribute(QStringLiteral("DataSetID"), column->m_runs[r].id.toString());
            writer.writeAttribute(QStringLiteral("DataGroupNumber"), QString::number(r + 1));
            writer.writeAttribute(QStringLiteral("Values"), JoinValues(column->m_runs[r].values));
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
    return text;
}

void BM_RepositorySave(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state) {
        QString text = fixture.SaveText();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kColumns * kRuns * kValues);
}
BENCHMARK(BM_RepositorySave)->Unit(benchmark::kMillisecond);

// For comparison: the same tree written by QDomDocument::toString.
void BM_RepositorySaveThroughQDomToString(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state) {
        QString text = fixture.SaveTextThroughQDom();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kColumns * kRuns * kValues);
}
BENCHMARK(BM_RepositorySaveThroughQDomToString)->Unit(benchmark::kMillisecond);

void BM_RepositorySaveTreeOnly(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state) {
        QDomDocument document;
        fixture.SaveTree(document);
        benchmark::DoNotOptimize(document);
    }
    state.SetItemsProcessed(state.iterations() * kColumns * kRuns * kValues);
}
BENCHMARK(BM_RepositorySaveTreeOnly)->Unit(benchmark::kMillisecond);

void BM_StreamWriterDump(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state) {
        QString text = StreamDump(fixture.columns);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kColumns * kRuns * kValues);
}
BENCHMARK(BM_StreamWriterDump)->Unit(benchmark::kMillisecond);

void BM_RepositoryLoad(benchmark::State& state)
{
    Fixture fixture;
    const QString text = fixture.SaveText();
    for (auto _ : state) {
        QDomDocument document;
        document.setContent(text);
        ZDataRepository loaded;
        loaded.Load(document.documentElement());
        if (loaded.GetSourceCount() != kColumns)
            state.SkipWithError("columns were not loaded");
    }
    state.SetItemsProcessed(state.iterations() * kColumns * kRuns * kValues);
}
BENCHMARK(BM_RepositoryLoad)->Unit(benchmark::kMillisecond);

void BM_StreamReaderLoad(benchmark::State& state)
{
    Fixture fixture;
    const QString text = StreamDump(fixture.columns);
    for (auto _ : state) {
        std::vector<std::unique_ptr<BenchColumn>> owned;
        QXmlStreamReader reader(text);
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes attributes = reader.attributes();
            if (reader.name() == QLatin1String("DataSource")) {
                owned.push_back(
                    std::make_unique<BenchColumn>(QUuid(attributes.value(QLatin1String("EUID")).toString())));
                owned.back()->m_name = attributes.value(QLatin1String("LongName")).toString();
            } else if (reader.name() == QLatin1String("DataSet") && !owned.empty()) {
                owned.back()->m_runs.append(
                    {QUuid(attributes.value(QLatin1String("DataSetID")).toString()),
                     SplitValues(attributes.value(QLatin1String("Values")).toString())});
            }
        }
        if (owned.size() != size_t(kColumns))
            state.SkipWithError("columns were not read");
    }
    state.SetItemsProcessed(state.iterations() * kColumns * kRuns * kValues);
}
BENCHMARK(BM_StreamReaderLoad)->Unit(benchmark::kMillisecond);

} // namespace
