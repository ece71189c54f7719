// The binary datasheet: reading an 8 KB datasheet (32 measurements with long
// texts) beside a hand-written cursor walk over the same fields, the raw
// import of the same bytes beside the read alone, unit-text lookups beside a
// QHash of the same texts, and the .sds build of the shipped datasheet set.
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/RawDatasheetText.h"
#include "Datasheets/SdsDatasheet.h"
#include "Foundation/Bytes/ZByteCursor.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Times the reading, importing and building of binary datasheets, with hand-written references for
// the read and the unit lookup. One synthetic datasheet is written through SdsDatasheet itself,
// kept in a static, and handed as the same bytes to the read, the cursor walk and the import. The
// set builds work on files instead: they copy a datasheet set into a temporary folder, give file
// names to sensors that lack them, load the copy, and time the build alone. Message output is
// silenced for the import and the builds, so logging does not weigh on their figures.
void QuietSdsBench(QtMsgType, const QMessageLogContext&, const QString&) {}

// 32 measurements whose names fill the datasheet to just under 8 KB.
QByteArray LargeDatasheet()
{
    SdsDatasheet sheet;
    sheet.id = 4321;
    sheet.maxDatasheet = SdsDatasheet::kMaxBytes;
    // Copies three characters without a terminating zero; whatever follows them in the field stays
    // as the constructor left it.
    std::memcpy(sheet.version, "1.5", 3);
    sheet.model = QStringLiteral("BENCH-8K");
    sheet.name = QStringLiteral("Benchmark probe");
    for (int i = 0; i < SdsDatasheet::kMaxMeasurements; ++i) {
        SdsMeasurement* measurement = sheet.AddMeasurement(i);
        // The prefix has 14 characters for i below 10 and 15 from there on, so a name is 194 or
        // 195 long. Over 32 measurements that makes 10 * 194 + 22 * 195 = 6230 characters, the
        // bulk of the datasheet.
        measurement->name = QStringLiteral("Measurement %1 ").arg(i) + QString(180, QLatin1Char('n'));
        measurement->units = QStringLiteral("m/s");
        measurement->accuracy = 0.01;
        measurement->maximum = 10;
        SdsMacro& macro = measurement->GetMacro();
        // The first measurement is raw and two bytes wide; the other 31 are calibrations that name
        // 0 as their input, so the reader meets two kinds of macro.
        if (i == 0) {
            macro.kind = SdsMacro::RawAnalog;
            macro.dataSize = 2;
        } else {
            macro.kind = SdsMacro::FactoryCal;
            macro.inputs = {0};
            macro.params = {1.5, 0.001, 0, 0};
        }
    }
    QByteArray bytes;
    // Stops the whole run, since the benchmarks would otherwise time a datasheet that was not
    // written.
    if (!sheet.WriteToBytes(bytes))
        qFatal("the benchmark datasheet does not write");
    return bytes;
}

const QByteArray& Bytes()
{
    // Written on the first call and kept, so callers that fetch the bytes before their loop leave
    // the writing out of the time.
    static const QByteArray bytes = LargeDatasheet();
    return bytes;
}

void BM_SdsReadFromBytes(benchmark::State& state)
{
    const QByteArray& bytes = Bytes();
    for (auto _ : state) {
        // A new sheet for each pass, so its construction and destruction are part of the time.
        SdsDatasheet sheet;
        benchmark::DoNotOptimize(sheet.ReadFromBytes(bytes));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_SdsReadFromBytes);

// The reference: the same fields read by hand with the same cursor, into
// locals, with the texts decoded and the checksum taken.
void BM_SdsHandWrittenCursorWalk(benchmark::State& state)
{
    const QByteArray& bytes = Bytes();
    for (auto _ : state) {
        // The cast is there because the bytes are shared and const; the walk must stay read-only,
        // as later benchmarks use the same buffer.
        ZByteCursor cursor(const_cast<char*>(bytes.constData()), bytes.size());
        // Steps over the first 24 bytes in one go. The model text is their last part, 14 + 10 =
        // 24, so it is copied straight from the buffer; the eleventh byte of the local array stays
        // zero and ends the text.
        cursor.ReadSpan(24);
        char model[11] = {};
        std::memcpy(model, bytes.constData() + 14, 10);
        const int count = cursor.ReadUInt16();
        cursor.ReadSpan(32);
        QString text;
        cursor.ReadCString(text);
        for (int i = 0; i < 5; ++i)
            benchmark::DoNotOptimize(cursor.ReadInt32());
        // Collects the numbers read, so that the compiler cannot drop the reads as unused.
        double sum = 0;
        for (int m = 0; m < count; ++m) {
            sum += cursor.ReadUInt16();
            cursor.ReadCString(text);
            cursor.ReadCString(text);
            cursor.ReadInt8();
            // The body is preceded by its length, which lets the walk pass over a macro of either
            // kind without decoding it. Each read moves the cursor, so the calls have to stay in
            // the order of the fields.
            const int length = cursor.ReadInt8();
            const uchar* body = cursor.ReadSpan(length);
            benchmark::DoNotOptimize(body);
            cursor.ReadInt8();
            sum += cursor.ReadFixed16_16();
            cursor.ReadInt8();
            cursor.ReadInt8();
            for (int v = 0; v < 4; ++v)
                sum += cursor.ReadFixed16_16();
        }
        // Taken before the stored checksum is read: the sum covers the bytes from 0 up to this
        // offset, and the four bytes after it hold the value to compare.
        const qint64 end = cursor.GetOffset();
        benchmark::DoNotOptimize(
            SdsDatasheet::SdsChecksum(reinterpret_cast<const uchar*>(bytes.constData()), end) ==
            quint32(cursor.ReadInt32()));
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_SdsHandWrittenCursorWalk);

void BM_ImportRawDS(benchmark::State& state)
{
    qInstallMessageHandler(&QuietSdsBench);
    const QByteArray& bytes = Bytes();
    for (auto _ : state) {
        // A new document for each pass, so nothing the import adds under the sensor carries over
        // to the next. Making and freeing the document is timed too.
        QDomDocument document;
        QDomElement sensor = document.createElement(QStringLiteral("Sensor"));
        document.appendChild(sensor);
        benchmark::DoNotOptimize(DatasheetManager::ImportRawDS(QString(), bytes, sensor));
    }
}
BENCHMARK(BM_ImportRawDS);

const QStringList& UnitTexts()
{
    static const QStringList texts = {QStringLiteral(""),       QStringLiteral("m/s"),
                                      QStringLiteral("volts"),  QStringLiteral("\u00B0C"),
                                      QStringLiteral("W/m^2"),  QStringLiteral("furlong"),
                                      QStringLiteral("torr"),   QStringLiteral("respirations/min")};
    return texts;
}

void BM_LookupUnitTag(benchmark::State& state)
{
    for (auto _ : state) {
        for (const QString& text : UnitTexts())
            benchmark::DoNotOptimize(LookupUnitTag(text));
    }
    // One pass looks up the whole list, so eight texts count as eight items.
    state.SetItemsProcessed(state.iterations() * UnitTexts().size());
}
BENCHMARK(BM_LookupUnitTag);

// The reference: a hash of the same texts (folded), answering the same tags.
void BM_UnitTagHash(benchmark::State& state)
{
    // Filled from LookupUnitTag itself, so both benchmarks give the same answers. Keys are folded
    // on insertion and again inside the timed loop, because a caller of the hash would have to
    // fold its text as well.
    QHash<QString, QString> table;
    for (const QString& text : UnitTexts())
        table.insert(text.toCaseFolded(), LookupUnitTag(text));
    for (auto _ : state) {
        for (const QString& text : UnitTexts())
            benchmark::DoNotOptimize(table.value(text.toCaseFolded()));
    }
    state.SetItemsProcessed(state.iterations() * UnitTexts().size());
}
BENCHMARK(BM_UnitTagHash);

// Every sensor of a datasheet set named with a file, built into a folder.
void BuildSdsFilesOfSet(benchmark::State& state, const QString& setFolder)
{
    qInstallMessageHandler(&QuietSdsBench);
    QTemporaryDir folder;
    QFile source(QDir(setFolder).filePath(QStringLiteral("datasheets.xml")));
    if (!source.open(QIODevice::ReadOnly))
        qFatal("no datasheet set in %s", qPrintable(setFolder));
    QString xml = QString::fromUtf8(source.readAll());
    // Give every sensor that names no file one, with a capacity.
    const QRegularExpression sensorTag(QStringLiteral("<Sensor\\b([^>]*)>"));
    QString named;
    int last = 0;
    int files = 0;
    // The word boundary in the pattern keeps <Sensors> and <SensorGroups> out, as a letter follows
    // Sensor there.
    for (auto it = sensorTag.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch tag = it.next();
        // Copies the text between the previous tag and this one unchanged; last marks how far the
        // source has been copied.
        named += xml.midRef(last, tag.capturedStart() - last);
        // The counter goes up only for tags without a file name. The first such tag, <Sensor
        // ID="1">, becomes <Sensor MaxDatasheet="8192" FileName="s1.sds" ID="1">. The number is
        // filled in before the old attributes are appended, so a percent sign in them is left
        // alone.
        named += tag.captured(1).contains(QStringLiteral("FileName="))
                     ? tag.captured(0)
                     : QStringLiteral("<Sensor MaxDatasheet=\"8192\" FileName=\"s%1.sds\"").arg(++files) +
                           tag.captured(1) + QLatin1Char('>');
        last = tag.capturedEnd();
    }
    named += xml.midRef(last);
    xml = named;
    QFile target(QDir(folder.path()).filePath(QStringLiteral("datasheets.xml")));
    if (!target.open(QIODevice::WriteOnly))
        qFatal("no folder");
    target.write(xml.toUtf8());
    // Flushes the text to disk before the manager reads the file.
    target.close();
    QFile::copy(QDir(setFolder).filePath(QStringLiteral("DatasheetStrings_enu.txt")),
                QDir(folder.path()).filePath(QStringLiteral("DatasheetStrings_enu.txt")));
    DatasheetManager manager;
    manager.SetDatasheetFolder(folder.path());
    manager.SummarizeSensors();
    const QString output = QDir(folder.path()).filePath(QStringLiteral("out"));
    QDir().mkpath(output);
    // All passes write into the same folder, so the counter below gives the files of one build,
    // not the total over the passes.
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.BuildSdsFilesFromXmlFile(output));
    state.counters["files"] = double(QDir(output).entryList(QDir::Files).size());
}

void BM_BuildShippedSdsFiles(benchmark::State& state)
{
    BuildSdsFilesOfSet(state, QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR));
}
// Wall time, because waiting on files does not show up as CPU time.
BENCHMARK(BM_BuildShippedSdsFiles)->UseRealTime();

// The test fixtures' set: sensors with several measurement kinds, calibrations
// and equations the shipped set does not hold.
void BM_BuildFixtureSdsFiles(benchmark::State& state)
{
    BuildSdsFilesOfSet(state, QStringLiteral(KINETRA_FIXTURES_DIR "/Datasheets"));
}
BENCHMARK(BM_BuildFixtureSdsFiles)->UseRealTime();

} // namespace
