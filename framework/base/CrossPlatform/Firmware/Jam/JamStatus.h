#pragma once

// The status codes of the JAM player's interpreter (0 success) and the value
// types of its expressions. A status is what every interpreter operation
// returns; the host prints its message and turns it into a result.
enum JamStatus
{
    kJamSuccess = 0,
    kJamOutOfMemory = 1,
    kJamFileAccess = 2,
    kJamSyntax = 3,
    kJamEndOfFile = 4,
    kJamUndefinedSymbol = 5,
    kJamRedefinedSymbol = 6,
    kJamIntegerOverflow = 7,
    kJamDivideByZero = 8,
    kJamCrcMismatch = 9,
    kJamInternal = 10,
    kJamBounds = 11,
    kJamTypeMismatch = 12,
    kJamConstantAssignment = 13,
    kJamUnexpectedNext = 14,
    kJamUnexpectedPop = 15,
    kJamUnexpectedReturn = 16,
    kJamIllegalName = 17,
    kJamVectorSignal = 18,
    kJamPhaseError = 19,
    kJamScopeError = 20,
    kJamActionNotFound = 21,
    // Not a program error: the host lost the device, so the run stops.
    kJamHostFailure = -1,
};

// Value types: the literals 0 and 1 are "either", usable as integer or Boolean.
enum JamType
{
    kJamTypeNone = 0,
    kJamTypeInteger = 1,
    kJamTypeBoolean = 2,
    kJamTypeEither = 3,
};

inline bool JamIsIntegerLike(int type)
{
    return type == kJamTypeInteger || type == kJamTypeEither;
}
inline bool JamIsBooleanLike(int type)
{
    return type == kJamTypeBoolean || type == kJamTypeEither;
}
