/*
 * Saves and restores a calculated column's outputs according to the kind recorded for each in
 * m_calcDataTypes. Load makes two passes, first over the computed data sets and then over those
 * saved whole, and records the kinds that the next Save reads. Edits found in the element are not
 * applied at once but parked in m_pendingEdits, from where the column replays them when enough
 * rows are computed. In between, FollowEdit moves a data set between Computed and ComputedEdited
 * as edits are made or undone.
 */
#include "DataSources/Calculated/ZCalcSavedOutputs.h"
#include "DataSources/Calculated/ZCalculationMeasurement_p.h"

#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"

#include <QDebug>
#include <QDomElement>

void ZCalcSavedOutputs::Save(QDomElement& element) const
{
    ZCalculationMeasurement& column = m_column;
    QDomDocument document = element.ownerDocument();
    for (const QUuid& id : column.ListDataSetIDs(ZData::IDataMeasurement::AllDataSets)) {
        ZDataSet* dataSet = column.GetDataSet(id);
        if (!dataSet || column.IsUnsaved(*dataSet))
            continue;
        // A data set without a recorded kind counts as Computed, so only its attributes are
        // written.
        const int32_t type = column.m_calcDataTypes.value(id, ZCalculationMeasurement::Computed);
        if (type == ZCalculationMeasurement::Stored) {
            QDomElement child = document.createElement(QStringLiteral("DataSet"));
            element.appendChild(child);
            dataSet->Save(child);
            child.setAttribute(QStringLiteral("CalcDataType"), QStringLiteral("2"));
        } else if (type == ZCalculationMeasurement::Computed ||
                   type == ZCalculationMeasurement::ComputedEdited) {
            QDomElement child = document.createElement(QStringLiteral("DataSetAttributes"));
            element.appendChild(child);
            dataSet->SaveAttributes(child);
            if (type == ZCalculationMeasurement::ComputedEdited) {
                QDomElement transactions = document.createElement(QStringLiteral("DataSetTransactions"));
                child.appendChild(transactions);
                dataSet->SaveTransactions(transactions);
            }
        }
    }
}

void ZCalcSavedOutputs::Load(const QDomElement& element)
{
    ZCalculationMeasurement& column = m_column;
    // A computed data set's record needs the repository's caches to hold its
    // values.
    ZDataRepository* repository = ZCalcMeasurementDetail::Repository();
    if (!repository && !element.firstChildElement(QStringLiteral("DataSetAttributes")).isNull())
        qWarning() << "ZCalculationMeasurement::Load: no data repository, computed data sets left out";
    for (QDomElement child = element.firstChildElement(QStringLiteral("DataSetAttributes"));
         repository && !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("DataSetAttributes"))) {
        const double tolerance = ZCalcMeasurementDetail::StorageTolerance;
        auto dataSet =
            std::make_unique<ZDataSet>(QUuid(), 0, column.GetDataGroup(), true, column.m_indVarType,
                                       repository->CreateDataCache(1, 0, tolerance, true, true),
                                       repository->CreateDataCache(1, 0, tolerance, true, true), &column);
        dataSet->LoadAttributes(child);
        const QDomElement transactions = child.firstChildElement(QStringLiteral("DataSetTransactions"));
        if (!transactions.isNull())
            dataSet->LoadTransactions(transactions);
        // The edits refer to rows that are not computed yet, so they are moved out of the data set
        // into a list of their own. An empty list counts as no edits, and the data set comes back
        // as plain Computed.
        auto list = std::make_unique<ZDataSetTransactionList>();
        const bool hasEdits =
            !transactions.isNull() && dataSet->TakeTransactions(*list) && list->GetCount() > 0;
        // The pointer and the id are taken before the move below, which leaves dataSet empty.
        ZDataSet* added = dataSet.get();
        const QUuid id = added->GetDataSetID();
        // When the column refuses the data set, it gets no subscription and no kind, and its edits
        // are dropped with the list.
        if (!column.ZDataMeasurement::AddDataSet(std::move(dataSet)))
            continue;
        // Subscribed only now, so changes made while the element is read do not reach FollowEdit.
        column.SubscribeDataSet(added, true);
        column.m_calcDataTypes[id] =
            hasEdits ? ZCalculationMeasurement::ComputedEdited : ZCalculationMeasurement::Computed;
        if (hasEdits) {
            if (!column.m_pendingEdits)
                column.m_pendingEdits = std::make_unique<ZCalcPendingEdits>();
            column.m_pendingEdits->transactions[id] = std::move(list);
        }
    }
    for (QDomElement child = element.firstChildElement(QStringLiteral("DataSet")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("DataSet"))) {
        auto dataSet = std::make_unique<ZDataSet>(&column);
        dataSet->Load(child);
        // A data set saved whole holds values of its own: without the
        // attribute it is still stored, or the next save would drop them.
        bool ok = false;
        const int type = child.attribute(QStringLiteral("CalcDataType"), QStringLiteral("2")).toInt(&ok);
        ZDataSet* added = dataSet.get();
        const QUuid id = added->GetDataSetID();
        if (!column.ZDataMeasurement::AddDataSet(std::move(dataSet)))
            continue;
        column.SubscribeDataSet(added, true);
        // A readable number is kept as it is, while text such as abc gives ok as false and falls
        // back to Stored.
        column.m_calcDataTypes[id] = ok ? type : int32_t(ZCalculationMeasurement::Stored);
    }
}

void ZCalcSavedOutputs::FollowEdit(ZDataSet& dataSet)
{
    ZCalculationMeasurement& column = m_column;
    // A change without transactions leaves the kind alone, so a ComputedEdited mark survives the
    // arrival of plain computed rows.
    if (dataSet.GetTransactionCount() == 0)
        return;
    const QUuid id = dataSet.GetDataSetID();
    const int32_t type = column.m_calcDataTypes.value(id, ZCalculationMeasurement::Computed);
    if (type == ZCalculationMeasurement::Stored || type == ZCalculationMeasurement::NeverSaved)
        return;
    // The transaction count alone does not decide: with nothing excluded, nothing deleted and no
    // top transaction the data set goes back to Computed.
    const bool edited =
        dataSet.HasExcludedData() || dataSet.HasDataBeenDeleted() || dataSet.GetTopTransaction();
    column.m_calcDataTypes[id] =
        edited ? ZCalculationMeasurement::ComputedEdited : ZCalculationMeasurement::Computed;
}
