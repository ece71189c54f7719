// Loads one "DataSource" element of arbitrary text into a calculated column,
// as a document's columns are read: its attribute records of computed data
// sets (with or without their edits) and its stored data sets. Saves it, loads
// the save into a second column and saves that again. Checks: no crash, no
// undefined behaviour; the reloaded column holds the same data sets, each with
// its run number and data group; and a column saves the same text twice.
#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "support/StandInSources.h"
#include "support/XmlMutator.h"

#include <QDomDocument>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}
#define CHECK(condition) Check((condition), #condition)

QByteArray SaveOf(ZCalculationMeasurement& column)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    document.appendChild(element);
    column.Save(element);
    return document.toByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        qInstallMessageHandler(&Quiet);
        FuzzSupport::StandInRepository();
        return true;
    }();
    (void)ready;
    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(data), int(size))))
        return 0;

    ZCalculationMeasurement column;
    column.Load(document.documentElement());
    const QByteArray saved = SaveOf(column);

    QDomDocument again;
    CHECK(again.setContent(saved));
    ZCalculationMeasurement reloaded;
    reloaded.Load(again.documentElement());
    const QList<QUuid> ids = column.ListDataSetIDs(ZData::IDataMeasurement::AllDataSets);
    CHECK(reloaded.ListDataSetIDs(ZData::IDataMeasurement::AllDataSets).size() == ids.size());
    for (const QUuid& id : ids) {
        const ZDataSet* first = column.GetDataSet(id);
        const ZDataSet* second = reloaded.GetDataSet(id);
        CHECK(first && second);
        CHECK(first->GetDataGroup() == second->GetDataGroup());
        CHECK(first->GetDataGroupNumber() == second->GetDataGroupNumber());
    }
    CHECK(SaveOf(reloaded) == saved);
    return 0;
}
