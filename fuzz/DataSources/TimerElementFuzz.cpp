// Loads one "DataSource" element of arbitrary text, with its sample files in
// the staging folder (see support/StagedInput.h), as a clock timer column and
// as the experiment's data timer, uses each as the program would (its period,
// its data sets and their reads, a new timer data set), saves it, drops it
// with its files and loads it again from its save. Checks: no crash, no file
// outside the staging folder touched, the listings agree with the counts, and
// the reloaded timer holds as many data sets and the same period.
#include "DataSources/Timers/ZClockTimerMeasurement.h"
#include "DataSources/Timers/ZDataTimer.h"
#include "DataStore/DataSet/IDataRead.h"
#include "support/StagedInput.h"
#include "support/XmlMutator.h"

#include <QDomDocument>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

struct Held
{
    int sets = 0;
    double period = 0.0;
};

Held Use(ZData::IDataMeasurement& measurement, double period)
{
    QList<QUuid> ids;
    measurement.GetDataSetIDs(ids, ZData::IDataMeasurement::AllDataSets);
    if (ids.size() != measurement.CountDataSets(ZData::IDataMeasurement::AllDataSets))
        std::abort();
    for (const QUuid& id : ids) {
        ZData::IDataRead* read = measurement.GetDataRead(id);
        if (!read)
            continue;
        const uint32_t count = read->GetDataCount();
        ZDataValue value;
        if (count > 0 && read->GetDataAtIndex(count - 1, value) != ZData::DataError::NoError)
            std::abort();
        if (read->GetDataAtIndex(count, value) == ZData::DataError::NoError)
            std::abort();
        uint32_t wanted = std::min<uint32_t>(count, 4096);
        QVector<ZDataValue> values;
        read->GetDataAtIndices(0, wanted, values);
    }
    return Held{int(ids.size()), period};
}

bool SamePeriod(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

template <class Timer, class Make> void RoundTrip(const QDomElement& root, Make make)
{
    std::unique_ptr<Timer> timer = make();
    timer->Load(root);
    const Held first = Use(*timer, timer->GetPeriod());

    QDomDocument saved;
    QDomElement element = saved.createElement(QStringLiteral("DataSource"));
    saved.appendChild(element);
    timer->Save(element);

    FuzzSupport::ScratchStaging& staging = FuzzSupport::ProcessStaging();
    const FuzzSupport::StagedInput files = staging.Capture();
    timer.reset();
    staging.Refill(files);

    std::unique_ptr<Timer> reloaded = make();
    reloaded->Load(element);
    const Held second = Use(*reloaded, reloaded->GetPeriod());
    if (second.sets != first.sets || !SamePeriod(second.period, first.period))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::OutsideCheck outside;
    QDomDocument document;
    if (!FuzzSupport::StageAndParse(data, size, document))
        return 0;
    const QDomElement root = document.documentElement();
    RoundTrip<ZClockTimerMeasurement>(root, [] { return std::make_unique<ZClockTimerMeasurement>(); });
    RoundTrip<ZDataTimer>(root, [] { return std::make_unique<ZDataTimer>(QUuid()); });
    return 0;
}
