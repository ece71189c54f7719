/*
 * Maps a curve-fit type code to a new model object or to its text name. The two lookups are
 * independent: a switch picks the class to construct, while a table indexed by the code gives the
 * name. A fixed fit type therefore has to appear in both, and in the enumeration. They agree on
 * every code but USER, which has a name here and no model.
 */
#include "Analysis/CreateCurveFitFunction.h"

#include "Analysis/CosineSquaredFunc.h"
#include "Analysis/ExponentialBase10Func.h"
#include "Analysis/ExponentialFunc.h"
#include "Analysis/ExponentialNaturalFunc.h"
#include "Analysis/GausianNormalizedFunc.h"
#include "Analysis/GaussianFunc.h"
#include "Analysis/InverseExponentialFunc.h"
#include "Analysis/InverseFunc.h"
#include "Analysis/InverseNthFunc.h"
#include "Analysis/InverseSquareFunc.h"
#include "Analysis/LogBase10Func.h"
#include "Analysis/LogFunc.h"
#include "Analysis/LogNaturalFunc.h"
#include "Analysis/PolynomialFunc.h"
#include "Analysis/PowerFunc.h"
#include "Analysis/SineDampedFunc.h"
#include "Analysis/SineFunc.h"

// A model comes from plain new, which throws on exhausted memory, so a null result means the code
// has no model here. The caller must test for null before using the result and delete the object
// through the interface, whose destructor is virtual.
ZData::IDataCurveFitFunction* CreateCurveFitFunction(int type)
{
    switch (type) {
    case ZData::POLYNOMIAL:
        return new PolynomialFunc;
    case ZData::POWER:
        return new PowerFunc;
    case ZData::INVERSE:
        return new InverseFunc;
    case ZData::INVERSE_SQUARE:
        return new InverseSquareFunc;
    case ZData::INVERSE_NTH:
        return new InverseNthFunc;
    case ZData::EXPONENTIAL:
        return new ExponentialFunc;
    case ZData::EXPONENTIAL_BASE_10:
        return new ExponentialBase10Func;
    case ZData::EXPONENTIAL_NATURAL:
        return new ExponentialNaturalFunc;
    case ZData::INVERSE_EXPONENTIAL:
        return new InverseExponentialFunc;
    case ZData::LOG:
        return new LogFunc;
    case ZData::LOG_BASE_10:
        return new LogBase10Func;
    case ZData::LOG_NATURAL:
        return new LogNaturalFunc;
    case ZData::SINE:
        return new SineFunc;
    case ZData::GAUSSIAN:
        return new GaussianFunc;
    case ZData::GAUSSIAN_NORMALIZED:
        return new GausianNormalizedFunc;
    case ZData::SINE_DAMPED:
        return new SineDampedFunc;
    case ZData::COSINE_SQUARED:
        return new CosineSquaredFunc;
    // USER lands here along with negative and too large codes, so null alone does not tell a user
    // formula from a bad code.
    default:
        return nullptr;
    }
}

const char* CurveFitTypeName(int type)
{
    // The position of a string is its code, so the order must follow the enumeration: USER fills
    // index 16 to keep COSINE_SQUARED at 17. If the count grows without a new string, the last
    // entries become null pointers.
    static const char* const kNames[ZData::CurveFitTypeCount] = {"POLYNOMIAL",
                                                                 "POWER",
                                                                 "INVERSE",
                                                                 "INVERSE_SQUARE",
                                                                 "INVERSE_NTH",
                                                                 "EXPONENTIAL",
                                                                 "EXPONENTIAL_BASE_10",
                                                                 "EXPONENTIAL_NATURAL",
                                                                 "INVERSE_EXPONENTIAL",
                                                                 "LOG",
                                                                 "LOG_BASE_10",
                                                                 "LOG_NATURAL",
                                                                 "SINE",
                                                                 "GAUSSIAN",
                                                                 "GAUSSIAN_NORMALIZED",
                                                                 "SINE_DAMPED",
                                                                 "USER",
                                                                 "COSINE_SQUARED"};
    // The check admits 0 to 17; -1 and 18 both give null instead of reading outside the table.
    if (type < 0 || type >= ZData::CurveFitTypeCount)
        return nullptr;
    return kNames[type];
}
