#pragma once

#include "DataStore/Contracts/ZDatasheetLookup.h"

// Registers a datasheet lookup with the data store for the life of the object,
// then puts the previous one back.
class ScopedDatasheetLookup
{
public:
    explicit ScopedDatasheetLookup(ZData::IDatasheetLookup* lookup)
        : m_previous(ZDatasheetLookup::Register(lookup))
    {
    }
    ~ScopedDatasheetLookup() { ZDatasheetLookup::Register(m_previous); }
    ScopedDatasheetLookup(const ScopedDatasheetLookup&) = delete;
    ScopedDatasheetLookup& operator=(const ScopedDatasheetLookup&) = delete;

private:
    ZData::IDatasheetLookup* m_previous;
};
