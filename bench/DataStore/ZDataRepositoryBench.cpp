// Saving and loading a repository of 20 columns x 50 runs x 1,000 samples
// held as they are in a document: real data sets whose samples live in the
// sample stores of the staging folder (the last four columns hold texts), each
// run with a recorded deletion and exclusion, saved whole with its
// transactions. Beside them the plain floor of the same work: the same
// elements and attributes written by a stream writer, and read back by a stream
// reader that maps every sample file the document names.
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Storage/ZStringCache.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Xml/ZDomWriter.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "fakes/PlainDataSource.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <memory>
#include <vector>

namespace {

constexpr int32_t kRunColumnType = 1007;
constexpr int kColumns = 20;
constexpr int kTextColumns = 4;
constexpr int kRuns = 50;
constexpr uint32_t kValues = 1000;

const QString kRunElement = QStringLiteral("DataSet");
const QString kTransactionsElement = QStringLiteral("DataSetTransactions");

// A column that keeps its runs as data sets and saves each one whole: a
// "DataSet" element with its segments and stores, and its edit transactions
// in a "DataSetTransactions" child. It stands in for the measurement kinds,
// which save their runs so.
class RunColumn : public PlainDataSource
{
public:
    explicit RunColumn(const QUuid& euid) : PlainDataSource(kRunColumnType, euid, 1) {}

    void Save(QDomElement& element) override
    {
        element.setAttribute(QStringLiteral("EUID"), m_euid.toString());
        element.setAttribute(QStringLiteral("LongName"), m_name);
        for (const auto& run : m_runs) {
            QDomElement child = CreateChildElement(element, kRunElement);
            run->Save(child);
            QDomElement transactions = CreateChildElement(child, kTransactionsElement);
            run->SaveTransactions(transactions);
        }
    }
    void Load(const QDomElement& element) override
    {
        m_euid = QUuid(element.attribute(QStringLiteral("EUID")));
        m_name = element.attribute(QStringLiteral("LongName"));
        m_runs.clear();
        for (QDomElement child = element.firstChildElement(kRunElement); !child.isNull();
             child = child.nextSiblingElement(kRunElement)) {
            auto run = std::make_unique<ZDataSet>(nullptr);
            run->Load(child);
            const QDomElement transactions = child.firstChildElement(kTransactionsElement);
            if (!transactions.isNull())
                run->LoadTransactions(transactions);
            m_runs.push_back(std::move(run));
        }
    }

    std::vector<std::unique_ptr<ZDataSet>> m_runs;
};

std::unique_ptr<IDataStorage> Numbers(double start, double step)
{
    auto store = std::make_unique<ZDataCache>();
    store->SetEpsilon(1e-9);
    store->Reserve(kValues);
    std::vector<double> values(kValues);
    for (uint32_t i = 0; i < kValues; ++i)
        values[i] = start + i * step;
    store->AppendDoubles(values.data(), values.data() + kValues, kValues, 1, 0);
    return store;
}

std::unique_ptr<IDataStorage> Texts(int run)
{
    auto store = std::make_unique<ZStringCache>();
    QVector<ZStringValue> texts;
    texts.reserve(int(kValues));
    for (uint32_t i = 0; i < kValues; ++i)
        texts.append(ZStringValue(QStringLiteral("Trial %1.%2").arg(run).arg(i)));
    store->AppendStringValues(texts);
    return store;
}

// A run of kValues samples with a recorded deletion and exclusion.
std::unique_ptr<ZDataSet> MakeRun(int column, int run)
{
    std::unique_ptr<IDataStorage> readings =
        column < kColumns - kTextColumns ? Numbers(column * 0.5 + run * 0.01, 0.001234) : Texts(run);
    auto dataSet =
        std::make_unique<ZDataSet>(QUuid::createUuid(), uint32_t(run + 1), 1, false, ZDataSet::TimeVariable,
                                   Numbers(0.0, 0.05), std::move(readings), nullptr);
    QUuid id;
    dataSet->DeleteDataRangeAtIndex(id, 10, 14, true);
    dataSet->ExcludeDataRangeAtIndex(id, 100, 109);
    return dataSet;
}

// Element names and attributes of a saved tree in document order, with an
// empty name for each end of an element: what the stream writer writes.
struct FlatNode
{
    QString name;
    QXmlStreamAttributes attributes;
};

void Flatten(const QDomElement& element, std::vector<FlatNode>& nodes)
{
    FlatNode node{element.tagName(), {}};
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        node.attributes.append(attribute.name(), attribute.value());
    }
    nodes.push_back(node);
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        Flatten(child, nodes);
    nodes.push_back(FlatNode());
}

QString StreamDump(const std::vector<FlatNode>& nodes)
{
    QString text;
    QXmlStreamWriter writer(&text);
    for (const FlatNode& node : nodes) {
        if (node.name.isEmpty()) {
            writer.writeEndElement();
            continue;
        }
        writer.writeStartElement(node.name);
        writer.writeAttributes(node.attributes);
    }
    return text;
}

// Every file of one folder copied into another.
bool CopyFiles(const QString& from, const QString& to)
{
    const QDir source(from);
    for (const QString& name : source.entryList(QDir::Files)) {
        QFile::remove(to + QLatin1Char('/') + name);
        if (!QFile::copy(source.filePath(name), to + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

// The repository under test, its columns registered for loading; a second
// staging folder for the loads, whose sample files are put back from a
// pristine copy before each load (a loaded store deletes its file at its end).
struct Fixture
{
    Fixture()
    {
        SetExperimentStagingPath(QDir(saving.path()));
        CreateStagingSubfolders();
        ZDataSourceFactory::Register(kRunColumnType, [](const ZDataSourceFactory::Args& args) {
            return std::unique_ptr<ZData::IDataSource>(std::make_unique<RunColumn>(args.euid));
        });
        for (int c = 0; c < kColumns; ++c) {
            auto column = std::make_unique<RunColumn>(QUuid::createUuid());
            column->m_name = QStringLiteral("Column %1").arg(c);
            for (int r = 0; r < kRuns; ++r)
                column->m_runs.push_back(MakeRun(c, r));
            repository.AddDataSource(std::move(column));
        }
    }
    ~Fixture() { ZDataSourceFactory::Unregister(kRunColumnType); }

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

    // Keeps a copy of the saved sample files and makes the load folder the staging folder.
    bool PrepareLoads()
    {
        const QString saved = QDir(saving.path()).filePath(QStringLiteral("data"));
        SetExperimentStagingPath(QDir(loading.path()));
        return CreateStagingSubfolders() && CopyFiles(saved, pristine.path());
    }
    bool RestoreLoadFiles()
    {
        return CopyFiles(pristine.path(), QDir(loading.path()).filePath(QStringLiteral("data")));
    }

    QTemporaryDir saving;
    QTemporaryDir loading;
    QTemporaryDir pristine;
    ZDataRepository repository;
};

constexpr int64_t kSamples = int64_t(kColumns) * kRuns * kValues;

void BM_RepositorySave(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state) {
        QString text = fixture.SaveText();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_RepositorySave)->Unit(benchmark::kMillisecond);

void BM_RepositorySaveTreeOnly(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state) {
        QDomDocument document;
        fixture.SaveTree(document);
        benchmark::DoNotOptimize(document);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_RepositorySaveTreeOnly)->Unit(benchmark::kMillisecond);

// Reference: the same elements and attributes written straight to a stream.
void BM_StreamWriterDump(benchmark::State& state)
{
    Fixture fixture;
    QDomDocument document;
    fixture.SaveTree(document);
    std::vector<FlatNode> nodes;
    Flatten(document.documentElement(), nodes);
    for (auto _ : state) {
        QString text = StreamDump(nodes);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_StreamWriterDump)->Unit(benchmark::kMillisecond);

void BM_RepositoryLoad(benchmark::State& state)
{
    Fixture fixture;
    const QString text = fixture.SaveText();
    if (!fixture.PrepareLoads())
        state.SkipWithError("no staging folder for the loads");
    for (auto _ : state) {
        state.PauseTiming();
        fixture.RestoreLoadFiles();
        state.ResumeTiming();
        auto loaded = std::make_unique<ZDataRepository>();
        QDomDocument document;
        document.setContent(text);
        loaded->Load(document.documentElement());
        state.PauseTiming();
        int runs = 0;
        for (int i = 0; i < loaded->GetSourceCount(); ++i)
            if (auto* column = dynamic_cast<RunColumn*>(loaded->GetSourceAt(i)))
                for (const auto& run : column->m_runs)
                    runs += run->GetDataCount() == kValues - 5 && run->GetTransactionCount() == 2 ? 1 : 0;
        if (runs != kColumns * kRuns)
            state.SkipWithError("the runs did not come back whole");
        loaded.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_RepositoryLoad)->Unit(benchmark::kMillisecond);

// Reference: the same text read by a stream reader that keeps every attribute
// and maps every sample file the document names (relative to the staging
// folder, as the stores name them).
void BM_StreamReaderLoad(benchmark::State& state)
{
    Fixture fixture;
    const QString text = fixture.SaveText();
    const QString staging = fixture.saving.path() + QLatin1Char('/');
    for (auto _ : state) {
        std::vector<QXmlStreamAttributes> elements;
        int named = 0;
        int mapped = 0;
        QXmlStreamReader reader(text);
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            elements.push_back(reader.attributes());
            const QStringRef fileName = elements.back().value(QLatin1String("FileName"));
            if (fileName.isEmpty())
                continue;
            ++named;
            QFile file(staging + fileName.toString().replace(QLatin1Char('\\'), QLatin1Char('/')));
            if (file.open(QIODevice::ReadWrite) && file.map(0, file.size()) != nullptr)
                ++mapped;
        }
        // Each run names its two stores and the two that keep its deleted samples.
        if (named != kColumns * kRuns * 4 || mapped != named)
            state.SkipWithError("the sample files were not all mapped");
        benchmark::DoNotOptimize(elements.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_StreamReaderLoad)->Unit(benchmark::kMillisecond);

} // namespace
