#pragma once

#include <QList>
#include <QString>

class ZDataRepository;
class ZDataSummary;
class ZDataSummaryDefinition;
class ZRepositorySourceList;

namespace Zuzer {
class ISensor;
}

// Fills the data summaries pickers list (trees of sensors, columns and runs)
// from the repository's sources, in the shape of a summary definition. GUI
// thread.
class ZDataSummaryBuilder
{
public:
    // What a summary admits: filter 0 the visible sources, 1 the hidden ones,
    // 2 both, 3 hidden (internal) ones too; dataSetFilter 1 only the data
    // sets that hold samples; genericType and unit -1 for any; excludedTypes the
    // generic types left out.
    struct Filters
    {
        int filter;
        int dataSetFilter;
        int genericType;
        int unit;
        QList<int> excludedTypes;
    };

    ZDataSummaryBuilder(const ZDataRepository& repository, const ZRepositorySourceList& sources);

    // Clears the summary and fills it as the definition's children ask.
    void Fill(ZDataSummary& summary, const ZDataSummaryDefinition& definition, const Filters& filters) const;
    // The shape of the usual picker.
    static void BuildDefaultDefinition(ZDataSummaryDefinition& definition);

private:
    void ConstructGroup(ZDataSummary& summary, const ZDataSummaryDefinition& definition,
                        const Filters& filters) const;
    // Whether a sensor is listed: always-listed or holding runs, with a
    // column of the wanted generic type and unit.
    bool IsSensorAdmitted(Zuzer::ISensor& sensor, const Filters& filters) const;
    void AddColumns(ZDataSummary& summary, const ZDataSummaryDefinition& definition,
                    const Filters& filters) const;
    // The video groups of the video-analysis heading: one per video of its listed columns.
    void AddVideoGroups(ZDataSummary& heading, const ZDataSummaryDefinition& definition,
                        const Filters& filters) const;
    // The text of a heading kind (13 to 23).
    QString HeadingOf(int kind) const;

    const ZDataRepository& m_repository;
    const ZRepositorySourceList& m_sources;
};
