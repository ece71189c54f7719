#pragma once

#include "Interfaces/MagneticModel/MagneticModelFiles.h"
#include "Interfaces/MagneticModel/MagneticModelRecords.h"

#include <string>
#include <vector>

// The World Magnetic Model: the position and date conversions, the height
// correction by the geoid and the synthesis of the field by spherical
// harmonics, over the records of MagneticModelRecords.h and the models its
// coefficient files give (MagneticModelFiles.h, included here). Plain
// functions, in the manner of the model's reference software; degrees,
// kilometres, nanotesla and decimal years. No lock: every call works on the
// records it is given.

bool MAG_InitEllipsoidAndGeoid(MAGtype_Ellipsoid* ellipsoid, MAGtype_Geoid* geoid);
bool MAG_GeoidToEllipsoidHeight(MAGtype_CoordGeodetic* position, const MAGtype_Geoid* geoid);
bool MAG_GetGeoidHeight(double latitude, double longitude, double* height, const MAGtype_Geoid* geoid);
// error: the message of a bad date, or null for none.
bool MAG_DecimalYearFromDate(MAGtype_Date* date, std::string* error);
bool MAG_GeodeticToGeocentric(const MAGtype_Ellipsoid& ellipsoid, const MAGtype_CoordGeodetic& geodetic,
                              MAGtype_CoordSpherical* spherical);
bool MAG_AdvanceModelToDate(const MAGtype_Date& date, const MAGtype_MagneticModel& model,
                            MAGtype_MagneticModel* timed);
bool MAG_SynthesizeElements(const MAGtype_Ellipsoid& ellipsoid, const MAGtype_CoordSpherical& spherical,
                            const MAGtype_CoordGeodetic& geodetic, const MAGtype_MagneticModel& timed,
                            MAGtype_GeoMagneticElements* elements);

// The Legendre functions and their derivatives (Schmidt semi-normalised,
// derivative by latitude) at x = sin(geocentric latitude); the arrays hold
// (N+1)(N+2)/2 entries.
bool MAG_PcupLow(std::vector<double>& P, std::vector<double>& dP, double x, int nMax);
bool MAG_PcupHigh(std::vector<double>& P, std::vector<double>& dP, double x, int nMax);

// What the synthesis used for its last call on this thread: the high-degree
// Legendre recursion, and the pole's special sums.
struct MAGtype_SynthesisTrace
{
    bool usedPcupHigh = false;
    bool usedSummationSpecial = false;
};
MAGtype_SynthesisTrace MAG_LastSynthesisTrace();

// The geoid heights installed with the program (the EGM96 grid at 15
// minutes), or null when none is installed: the height correction is then 0.
const float* MAG_InstalledGeoidHeights();

// The declination in degrees (east positive) at a position (degrees; height
// above mean sea level in km) on a date, from the coefficient file; false
// when the file cannot be loaded (notLoaded) or the model not allocated.
struct MAG_DeclinationResult
{
    bool fileLoaded = false;
    bool modelAllocated = false;
    double declination = 0.0;
    // The date lies outside the model's years.
    bool outsideModelYears = false;
};
MAG_DeclinationResult MAG_DeclinationAt(const char* cofPath, double longitude, double latitude,
                                        double heightKm, int year, int month, int day,
                                        const float* geoidHeights);
