#pragma once

#include "Plot/ZDataSelectorGraphicsItem.h"

// The popup menus of a measurement label: what a click offers and what a
// pick makes the label ask of its owner. GUI thread only.
class ZDataSelectorGraphicsItemMenus
{
public:
    explicit ZDataSelectorGraphicsItemMenus(ZDataSelectorGraphicsItem& owner);
    ZDataSelectorGraphicsItemMenus(const ZDataSelectorGraphicsItemMenus&) = delete;
    ZDataSelectorGraphicsItemMenus& operator=(const ZDataSelectorGraphicsItemMenus&) = delete;

    // The summary the menus list; false (summary untouched) without a definition.
    bool BuildSummary(ZDataSummary& summary) const;
    // The menus, filled for the current zone on every click.
    void PopulateMenu();
    void PopulateMeasurementMenu();
    void PopulateMenuWithRuns();
    // Inserts the add-measurement submenu into the main menu; an owner
    // connects AboutToShowMenu here to offer it.
    void AddExtraMenuOptions();
    void PopulateAddMeasurementMenu();
    void AddMeasurementMenuItem(ZData::IDataSource* current, ZData::IDataSource* candidate,
                                const ZDataToken& token, bool allowUnitNameMatch);
    QAction* CreateMeasurementAction(ZData::IDataSource* measurement, const ZDataToken& token,
                                     bool withChannelIDName, bool isSensor, QWidget* parent);
    void SlotChangeMeasurement(const QString& measurementID);
    void SlotChangeDataSet(const QString& datasetID);
    void SlotAddMeasurement(const QString& measurementID);

private:
    ZDataSelectorGraphicsItem& m_label;
};
