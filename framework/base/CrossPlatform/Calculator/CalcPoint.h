#pragma once

// The calculator's points are those of the calculation contract.
#include "DataStore/Contracts/CalcPoint.h"
