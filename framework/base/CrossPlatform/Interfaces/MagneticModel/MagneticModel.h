#pragma once

#include <string>
#include <vector>

// The World Magnetic Model: its coefficient files (the classic "WMM.COF"
// layout and the SHDF layout), the position and date conversions, the
// height correction by the geoid and the synthesis of the field by
// spherical harmonics. Plain records and plain functions, in the manner of
// the model's reference software; degrees, kilometres, nanotesla and
// decimal years. No lock: every call works on the records it is given.

struct MAGtype_MagneticModel
{
    double EditionDate = 0.0;
    double epoch = 0.0;
    char ModelName[32] = {};
    // Indexed by n(n+1)/2 + m, 0 <= m <= n <= nMax.
    std::vector<double> Main_Field_Coeff_G;
    std::vector<double> Main_Field_Coeff_H;
    std::vector<double> Secular_Var_Coeff_G;
    std::vector<double> Secular_Var_Coeff_H;
    int nMax = 0;
    int nMaxSecVar = 0;
    int SecularVariationUsed = 0;
    double CoefficientFileEndDate = 0.0;
};

struct MAGtype_Ellipsoid
{
    double a = 0.0;
    double b = 0.0;
    double fla = 0.0;
    double epssq = 0.0;
    double eps = 0.0;
    double re = 0.0;
};

struct MAGtype_Geoid
{
    int NumbGeoidCols = 0;
    int NumbGeoidRows = 0;
    int NumbHeaderItems = 0;
    int ScaleFactor = 0;
    // Row by row from the north-west corner, NumbGeoidElevs of them (metres).
    const float* GeoidHeightBuffer = nullptr;
    int NumbGeoidElevs = 0;
    int Geoid_Initialized = 0;
    int UseGeoid = 0;
};

struct MAGtype_Date
{
    int Year = 0;
    int Month = 0;
    int Day = 0;
    double DecimalYear = 0.0;
};

struct MAGtype_CoordGeodetic
{
    double lambda = 0.0; // longitude
    double phi = 0.0;    // geodetic latitude
    double HeightAboveEllipsoid = 0.0;
    double HeightAboveGeoid = 0.0;
    int UseGeoid = 0;
};

struct MAGtype_CoordSpherical
{
    double lambda = 0.0;
    double phig = 0.0; // geocentric latitude
    double r = 0.0;
};

struct MAGtype_GeoMagneticElements
{
    double Decl = 0.0, Incl = 0.0, F = 0.0, H = 0.0, X = 0.0, Y = 0.0, Z = 0.0, GV = 0.0;
    double Decldot = 0.0, Incldot = 0.0, Fdot = 0.0, Hdot = 0.0, Xdot = 0.0, Ydot = 0.0, Zdot = 0.0,
           GVdot = 0.0;
};

// The largest degree a coefficient file may declare: beyond it the arrays
// could not be indexed.
constexpr int MAG_MAX_DEGREE = 720;

// A model whose arrays hold (N+1)(N+2)/2 entries, zero-filled; null for a
// degree outside 0..MAG_MAX_DEGREE or when the memory cannot be had.
MAGtype_MagneticModel* MAG_AllocateModelMemory(int degree);
bool MAG_FreeModelMemory(MAGtype_MagneticModel* model);

// Fills slot 0 (of count) with a newly allocated model from the file.
bool MAG_LoadModelFile(const char* path, MAGtype_MagneticModel** models, int count);
bool MAG_ReadModelCoefficients(const char* path, MAGtype_MagneticModel* model);
// The number of models read, -1 when the file does not open, -2 when a
// coefficient comes before any degree, count + 1 for too many models.
int MAG_ReadModelsSHDF(const char* path, MAGtype_MagneticModel** models, int count);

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
MAG_DeclinationResult MAG_DeclinationAt(const char* cofPath, double longitude, double latitude, double heightKm,
                                        int year, int month, int day, const float* geoidHeights);
