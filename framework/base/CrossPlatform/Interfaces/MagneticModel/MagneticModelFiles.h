#pragma once

#include "Interfaces/MagneticModel/MagneticModelRecords.h"

// The World Magnetic Model's coefficient files, in the classic "WMM.COF"
// layout and the SHDF layout, read into models this side allocates and
// frees. No lock: every call works on the records it is given.

// A model whose arrays hold (N+1)(N+2)/2 entries, zero-filled; null for a
// degree outside 0..MAG_MAX_DEGREE or when the memory cannot be had.
MAGtype_MagneticModel* MAG_AllocateModelMemory(int degree);
bool MAG_FreeModelMemory(MAGtype_MagneticModel* model);

// Fills slot 0 (of count) with a newly allocated model from the file.
bool MAG_LoadModelFile(const char* path, MAGtype_MagneticModel** models, int count);
bool MAG_ReadModelCoefficients(const char* path, MAGtype_MagneticModel* model);
// The number of models read, -1 when the file does not open, -2 when a
// coefficient comes before any degree, -3 when a degree is no number in
// 0..MAG_MAX_DEGREE, count + 1 for too many models.
int MAG_ReadModelsSHDF(const char* path, MAGtype_MagneticModel** models, int count);
