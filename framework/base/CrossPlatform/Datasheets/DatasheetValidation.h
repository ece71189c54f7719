#pragma once

class DatasheetManager;
class ZHWResourceInfo;

// The datasheet manager's tools for the people who author the datasheet set:
// a check of the loaded set against itself and against the string tables
// (what is missing, what is unused), tab-separated dumps of all measurements
// and all unit groups, and the channel slot count of an interface. Findings
// go to the log, one line each. Reads the manager's document and the string
// tables only; the program itself never calls them.
class DatasheetValidation
{
public:
    DatasheetValidation(DatasheetManager& manager, ZHWResourceInfo& strings);

    // Each false, after the one line "Failed to load datasheet", without a
    // loaded set; otherwise true after all its lines.
    bool ValidateDatasheet() const;
    bool DumpMeasurementInfo() const;
    bool DumpUnitGroupInfo() const;
    // 4 x channels + 3 for an interface of group 1 (or type 1024) that the
    // set describes; 0 otherwise.
    int GetInterfaceChannelSlotCount(int interfaceType) const;

private:
    bool HasDocument() const;

    DatasheetManager& m_manager;
    ZHWResourceInfo& m_strings;
};
