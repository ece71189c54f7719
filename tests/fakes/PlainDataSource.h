#pragma once

#include "fakes/StubDataSource.h"

// A data source that keeps only what it is given and saves nothing.
// Benchmarks and fuzz targets derive their columns from it and add what they
// save and load.
class PlainDataSource : public StubDataSource<ZData::IDataSource>
{
public:
    using StubDataSource::StubDataSource;
};
