#pragma once

#include "Analysis/IDataCurveFitFunction.h"

// A new model for a fixed fit type (0-15, 17), with a term count of 0 and the
// weighted flag clear; null for USER (16, made with its expression service)
// and unknown codes. The caller owns it.
ZData::IDataCurveFitFunction* CreateCurveFitFunction(int type);

// The name of a fit type code ("POLYNOMIAL" ...); null for other codes.
const char* CurveFitTypeName(int type);
