#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Values/ZRunSelector.h"

#include <QString>
#include <QUuid>

class ZDataSet;
class ZRepositorySourceList;

// The repository's tokens: made for its sources and the data sets of their
// runs, compared by the repository's rules (independent columns by their
// kind), and resolved back to runs and data sets. It reads only the source
// list and the run parameters: the GUI thread uses it freely, the selection
// thread under the list's lock (ZRepositoryTokenServices).
class ZRepositoryTokens
{
public:
    explicit ZRepositoryTokens(const ZRepositorySourceList& sources);

    // The token of the column's data set of that run, with the unit type; the
    // default token when the EUID is the placeholder, names no run-tracking
    // column, or the column has no such data set.
    ZDataToken MakeRunToken(const QUuid& euid, const ZData::ZRunSelector& run, int unitType) const;
    ZDataToken MakeTokenWithUnit(const QUuid& euid, const QUuid& dataSetId, int unitType) const;
    ZDataToken MakeToken(const QUuid& euid, const QUuid& dataSetId) const;
    // Token of a built-in independent column: 1 time, 2 date and time, 3 index, 4 wavelength.
    ZDataToken MakeDataToken(int kind) const;
    // The token that CompareTokens matches with any source.
    static ZDataToken GetAnySourceToken();
    static ZDataToken SetTokenUnit(ZDataToken token, int unitType);
    // flags: IRepository::CompareFlag values.
    bool CompareTokens(const ZDataToken& a, const ZDataToken& b, int flags) const;

    QUuid GetDataSetIdOfRun(const QUuid& euid, int dataGroup, int groupNumber) const;
    void GetRunOfToken(const ZDataToken& token, int& dataGroup, int& groupNumber) const;
    ZDataSet* GetDataSetOfToken(const ZDataToken& token) const;
    static QUuid GetMonitoringRunId();
    bool GetRunName(QString& name, const ZDataToken& token) const;
    // Index of the value in a run-tracking column's data set, found at or
    // after it; -1 when the column, the data set or the value is not found.
    int IndexAtValueInDataSet(const QUuid& euid, const QUuid& dataSetId, double value) const;
    int IndexAfterValueInDataSet(const QUuid& euid, const QUuid& dataSetId, double value) const;

private:
    ZDataSet* RunDataSetOf(const QUuid& euid, const QUuid& dataSetId) const;

    const ZRepositorySourceList& m_sources;
};
