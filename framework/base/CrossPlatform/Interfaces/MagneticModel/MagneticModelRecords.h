#pragma once

#include <vector>

// The records of the World Magnetic Model: the model's coefficients, the
// ellipsoid, the geoid grid, a date, positions on the ellipsoid and on the
// sphere, and the field's elements. Plain records, in the manner of the
// model's reference software; degrees, kilometres, nanotesla and decimal
// years.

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
