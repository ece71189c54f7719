/*
 * Computes the Earth's magnetic field, above all its declination, from a spherical-harmonic
 * coefficient model at a place, height and date. MAG_DeclinationAt runs the whole chain: load the
 * model, turn the height and the date into model terms, convert geodetic to geocentric
 * coordinates, advance the coefficients to the date, then synthesize the field. The synthesis
 * fills Legendre tables by one of two recursions, sums them with the coefficients, and rotates the
 * result back to the geodetic frame. Coefficient and Legendre arrays share one triangular layout
 * in which degree n and order m sit at Terms(n) + m. Lengths are in kilometres and angles in
 * degrees at the interfaces. A per-thread trace records which special paths the last synthesis
 * took.
 */
#include "Interfaces/MagneticModel/MagneticModel.h"


#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

const double kPi = 2.0 * std::acos(0.0);

// MAG_SynthesizeElements clears it on entry and the branches taken set its flags, so it describes
// the calling thread's latest synthesis only.
thread_local MAGtype_SynthesisTrace t_trace;

double Radians(double degrees)
{
    return degrees * kPi / 180.0;
}

double Degrees(double radians)
{
    return radians * 180.0 / kPi;
}

// Index of the first entry (order 0) of degree n in the triangular arrays; degree 3, order 2 is at
// 6 + 2 = 8. Terms(nMax + 1) is therefore also the number of entries for degrees 0 to nMax, 91 for
// degree 12.
int Terms(int n)
{
    return n * (n + 1) / 2;
}

// Legendre storage with one spare entry, as the synthesis indexes it.
bool LegendreMemory(int nMax, std::vector<double>& P, std::vector<double>& dP)
{
    try {
        P.assign(size_t(Terms(nMax + 1) + 1), 0.0);
        dP.assign(size_t(Terms(nMax + 1) + 1), 0.0);
    } catch (const std::bad_alloc&) {
        std::printf("\nError allocating in MAG_LegendreFunctionMemory.\n");
        return false;
    }
    return true;
}

// Factors that depend on the point but not on the coefficients, computed once and used for both
// the main field and its yearly change. The first array is indexed by degree, the other two by
// order, each from 0 to nMax.
struct Harmonics
{
    std::vector<double> relativeRadiusPower;
    std::vector<double> cosMLambda;
    std::vector<double> sinMLambda;
};

void HarmonicTerms(const MAGtype_Ellipsoid& ellipsoid, const MAGtype_CoordSpherical& spherical, int nMax,
                   Harmonics& harmonics)
{
    harmonics.relativeRadiusPower.assign(size_t(nMax + 1), 0.0);
    harmonics.cosMLambda.assign(size_t(nMax + 1), 0.0);
    harmonics.sinMLambda.assign(size_t(nMax + 1), 0.0);
    const double q = ellipsoid.re / spherical.r;
    // Starting from the square makes entry n hold (re / r) to the power n + 2, the radial fall-off
    // of a degree n field term.
    harmonics.relativeRadiusPower[0] = q * q;
    for (int n = 1; n <= nMax; ++n)
        harmonics.relativeRadiusPower[size_t(n)] = harmonics.relativeRadiusPower[size_t(n - 1)] * q;
    const double lambda = Radians(spherical.lambda);
    harmonics.cosMLambda[0] = 1.0;
    harmonics.sinMLambda[0] = 0.0;
    // With degree 0 the arrays have a single entry, so index 1 must not be touched.
    if (nMax < 1)
        return;
    harmonics.cosMLambda[1] = std::cos(lambda);
    harmonics.sinMLambda[1] = std::sin(lambda);
    // The angle-addition formulas build the sine and cosine of each multiple of the longitude from
    // the previous one, so the library functions are called once each. Both arrays must advance
    // together, since each new entry needs both old ones.
    for (int m = 2; m <= nMax; ++m) {
        harmonics.cosMLambda[size_t(m)] = harmonics.cosMLambda[size_t(m - 1)] * harmonics.cosMLambda[1] -
                                          harmonics.sinMLambda[size_t(m - 1)] * harmonics.sinMLambda[1];
        harmonics.sinMLambda[size_t(m)] = harmonics.cosMLambda[size_t(m - 1)] * harmonics.sinMLambda[1] +
                                          harmonics.sinMLambda[size_t(m - 1)] * harmonics.cosMLambda[1];
    }
}

// By at a geographic pole, where the sum's 1/cos(latitude) is undefined.
double SummationSpecial(const std::vector<double>& g, const std::vector<double>& h, int nMax,
                        const Harmonics& harmonics, const MAGtype_CoordSpherical& spherical)
{
    // Ps holds the order 1 Legendre functions with their factor cos(latitude) already divided out,
    // which keeps them finite at the pole. It follows the same recursion as MAG_PcupLow, starting
    // from 1 at degree 1.
    std::vector<double> Ps(size_t(nMax + 1), 0.0);
    Ps[0] = 1.0;
    if (nMax >= 1)
        Ps[1] = Ps[0];
    double schmidt1 = 1.0;
    double by = 0.0;
    const double sinPhi = std::sin(Radians(spherical.phig));
    for (int n = 1; n <= nMax; ++n) {
        // Order 1 alone is summed: higher orders keep a factor cos(latitude) after the division
        // and vanish at the pole, and order 0 adds nothing to the east component.
        const int index = Terms(n) + 1;
        // schmidt1 is the running normalization for order 0 and schmidt2 the one for order 1
        // derived from it. For n = 2 they are 1.5 and 1.5 * sqrt(4 / 3) = 1.732, the same factors
        // MAG_PcupLow applies.
        schmidt1 = schmidt1 * double(2 * n - 1) / double(n);
        const double schmidt2 = schmidt1 * std::sqrt(double(2 * n) / double(n + 1));
        if (n > 1) {
            // For n = 2 this is 0, so Ps[2] is just sinPhi; for n = 3 it is 3 / 15 = 0.2, which
            // gives 1 - 0.2 = 0.8 at either pole.
            const double k = double((n - 1) * (n - 1) - 1) / double((2 * n - 1) * (2 * n - 3));
            Ps[size_t(n)] = sinPhi * Ps[size_t(n - 1)] - k * Ps[size_t(n - 2)];
        }
        by += harmonics.relativeRadiusPower[size_t(n)] *
              (g[size_t(index)] * harmonics.sinMLambda[1] - h[size_t(index)] * harmonics.cosMLambda[1]) *
              Ps[size_t(n)] * schmidt2;
    }
    return by;
}

// The three components of the sum of the coefficients g, h up to degree n.
void SumField(const std::vector<double>& g, const std::vector<double>& h, int nMax, const Harmonics& harmonics,
              const std::vector<double>& P, const std::vector<double>& dP, const MAGtype_CoordSpherical& spherical,
              double& bx, double& by, double& bz)
{
    // Degree 0 is left out of the sum. nMax may be lower than the degree the harmonics and
    // Legendre tables were built for, but never higher.
    bx = by = bz = 0.0;
    for (int n = 1; n <= nMax; ++n) {
        for (int m = 0; m <= n; ++m) {
            const size_t k = size_t(Terms(n) + m);
            const double r = harmonics.relativeRadiusPower[size_t(n)];
            const double cm = harmonics.cosMLambda[size_t(m)];
            const double sm = harmonics.sinMLambda[size_t(m)];
            // The factor n + 1 comes from differentiating the radial power, the factor m in by
            // from differentiating by longitude, and dP in bx is the derivative by latitude. For m
            // = 0 the sine and the factor m are both zero, so h has no influence there.
            bz -= r * (g[k] * cm + h[k] * sm) * double(n + 1) * P[k];
            by += r * (g[k] * sm - h[k] * cm) * double(m) * P[k];
            bx -= r * (g[k] * cm + h[k] * sm) * dP[k];
        }
    }
    // The east component still lacks its division by cos(latitude). Below the threshold the sum
    // gathered above is discarded and replaced by the polar form, and the trace notes it.
    const double cosPhi = std::cos(Radians(spherical.phig));
    if (std::fabs(cosPhi) > 1.0e-10) {
        by /= cosPhi;
    } else {
        t_trace.usedSummationSpecial = true;
        by = SummationSpecial(g, h, nMax, harmonics, spherical);
    }
}

} // namespace

MAGtype_SynthesisTrace MAG_LastSynthesisTrace()
{
    return t_trace;
}

bool MAG_InitEllipsoidAndGeoid(MAGtype_Ellipsoid* ellipsoid, MAGtype_Geoid* geoid)
{
    // The axes and re are in kilometres, so heights combined with them must be too. re is the
    // reference radius of the coefficients, not an axis of the ellipsoid.
    ellipsoid->a = 6378.137;
    ellipsoid->b = 6356.7523142;
    ellipsoid->fla = 1.0 / 298.257223563;
    ellipsoid->eps = std::sqrt(0.006694380004260592);
    ellipsoid->epssq = ellipsoid->eps * ellipsoid->eps;
    ellipsoid->re = 6371.2;
    // The grid has four cells per degree with both edges included: 360 * 4 + 1 columns and 180 * 4
    // + 1 rows. It starts out marked as wanted but not initialized, so a caller must supply the
    // buffer and set the flag, or clear UseGeoid, before a height conversion.
    geoid->NumbGeoidCols = 1441;
    geoid->NumbGeoidRows = 721;
    geoid->NumbHeaderItems = 6;
    geoid->ScaleFactor = 4;
    geoid->NumbGeoidElevs = 1441 * 721;
    geoid->Geoid_Initialized = 0;
    geoid->UseGeoid = 1;
    return true;
}

// Interpolates bilinearly between the four grid points around the position; the result is in
// metres. height may be null, and is set to 0 first so that a failed lookup leaves a neutral
// value.
bool MAG_GetGeoidHeight(double latitude, double longitude, double* height, const MAGtype_Geoid* geoid)
{
    if (height)
        *height = 0.0;
    if (!geoid->Geoid_Initialized || !geoid->GeoidHeightBuffer) {
        std::printf("\nError initializing Geoid.\n");
        return false;
    }
    // Written as negated range tests so that a NaN, for which each comparison is false, is refused
    // as well and never becomes an index.
    if (!(latitude >= -90.0 && latitude <= 90.0) || !(longitude >= -180.0 && longitude <= 360.0)) {
        std::printf("\nError: Latitude OR Longitude out of range in MAG_GetGeoidHeight\n");
        return false;
    }
    // Columns run east from longitude 0 and rows run south from the north pole: longitude -90
    // becomes 270 and column 1080, latitude 45 becomes row 180.
    const double x = (longitude < 0.0 ? longitude + 360.0 : longitude) * geoid->ScaleFactor;
    const double y = (90.0 - latitude) * geoid->ScaleFactor;
    int cx = int(std::floor(x));
    // On the last column or row there is no neighbour beyond, so the cell before it is used with a
    // fraction of 1. Longitude 360 gives x = 1440, cx = 1439 and thus exactly the edge value;
    // latitude -90 does the same with row 719.
    if (cx + 1 >= geoid->NumbGeoidCols)
        cx = geoid->NumbGeoidCols - 2;
    int ry = int(std::floor(y));
    if (ry + 1 >= geoid->NumbGeoidRows)
        ry = geoid->NumbGeoidRows - 2;
    const float* table = geoid->GeoidHeightBuffer;
    const int cols = geoid->NumbGeoidCols;
    const double nw = table[ry * cols + cx];
    const double ne = table[ry * cols + cx + 1];
    const double sw = table[(ry + 1) * cols + cx];
    const double se = table[(ry + 1) * cols + cx + 1];
    const double upper = nw + (x - cx) * (ne - nw);
    const double lower = sw + (x - cx) * (se - sw);
    if (height)
        *height = upper + (y - ry) * (lower - upper);
    return true;
}

bool MAG_GeoidToEllipsoidHeight(MAGtype_CoordGeodetic* position, const MAGtype_Geoid* geoid)
{
    // Without a geoid the height passes through unchanged and no grid is needed, so this counts as
    // success.
    if (geoid->UseGeoid != 1) {
        position->HeightAboveEllipsoid = position->HeightAboveGeoid;
        return true;
    }
    double longitude = position->lambda;
    double colatitude = std::fabs(90.0 - position->phi);
    while (colatitude > 360.0)
        colatitude -= 360.0;
    if (colatitude > 180.0) {
        colatitude -= 180.0;
        longitude += 180.0;
    }
    const double latitude = 90.0 - colatitude;
    // At most one turn is corrected each way: 400 becomes 40, but 800 becomes 440, which the
    // lookup refuses.
    if (longitude > 360.0)
        longitude -= 360.0;
    if (longitude < -180.0)
        longitude += 360.0;
    double deltaHeight = 0.0;
    const bool found = MAG_GetGeoidHeight(latitude, longitude, &deltaHeight, geoid);
    // The grid is in metres and the position in kilometres. After a failed lookup deltaHeight is
    // 0, so the height is still set, to the one above the geoid, while the return value reports
    // the failure.
    position->HeightAboveEllipsoid = position->HeightAboveGeoid + deltaHeight / 1000.0;
    return found;
}

// Month 0 means that DecimalYear is taken from Year directly, without looking at Day. On an
// invalid month or day DecimalYear is left as it was; error may be null.
bool MAG_DecimalYearFromDate(MAGtype_Date* date, std::string* error)
{
    if (date->Month == 0) {
        date->DecimalYear = date->Year;
        return true;
    }
    const int year = date->Year;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Entry 0 is a filler so that months 1 to 12 index the table directly.
    int monthDays[13] = {0, 31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (date->Month < 1 || date->Month > 12) {
        if (error)
            *error = "\nError: The Month entered is invalid, valid months are '1 to 12'\n";
        return false;
    }
    if (date->Day < 1 || date->Day > monthDays[date->Month]) {
        std::printf("\nThe number of days in month %d is %d\n", date->Month, monthDays[date->Month]);
        if (error)
            *error = "\nError: The day entered is invalid\n";
        return false;
    }
    int dayOfYear = 0;
    for (int month = 1; month < date->Month; ++month)
        dayOfYear += monthDays[month];
    dayOfYear += date->Day;
    // Subtracting 1 makes 1 January the exact start of the year and keeps 31 December below the
    // next one. For 2 July of a common year dayOfYear is 183, which gives 182 / 365 = 0.499.
    date->DecimalYear = date->Year + double(dayOfYear - 1) / (leap ? 366.0 : 365.0);
    return true;
}

bool MAG_GeodeticToGeocentric(const MAGtype_Ellipsoid& ellipsoid, const MAGtype_CoordGeodetic& geodetic,
                              MAGtype_CoordSpherical* spherical)
{
    const double s = std::sin(Radians(geodetic.phi));
    const double c = std::cos(Radians(geodetic.phi));
    // rc is the ellipsoid's radius of curvature across the meridian. xp is then the distance from
    // the Earth's axis and zp the height over the equatorial plane; the factor 1 - epssq in zp is
    // the flattening, which brings r at a pole to the shorter semi-axis b.
    const double rc = ellipsoid.a / std::sqrt(1.0 - ellipsoid.epssq * s * s);
    const double xp = (rc + geodetic.HeightAboveEllipsoid) * c;
    const double zp = (rc * (1.0 - ellipsoid.epssq) + geodetic.HeightAboveEllipsoid) * s;
    spherical->r = std::sqrt(xp * xp + zp * zp);
    // The geocentric latitude lies nearer the equator than the geodetic one, about 44.81 for 45
    // degrees at height 0. Longitude is the same in both systems because they share the axis.
    spherical->phig = Degrees(std::asin(zp / spherical->r));
    spherical->lambda = geodetic.lambda;
    return true;
}

// Moves the coefficients linearly from the model's epoch to the date, at their yearly rates. timed
// must already have its arrays; when they or the model's are too short for the degree, false is
// returned and timed is left partly filled.
bool MAG_AdvanceModelToDate(const MAGtype_Date& date, const MAGtype_MagneticModel& model,
                            MAGtype_MagneticModel* timed)
{
    timed->EditionDate = model.EditionDate;
    timed->epoch = model.epoch;
    timed->nMax = model.nMax;
    timed->nMaxSecVar = model.nMaxSecVar;
    std::memcpy(timed->ModelName, model.ModelName, sizeof timed->ModelName);
    // Index of the last coefficient that has a yearly rate, 78 + 12 = 90 for degree 12. Main field
    // terms beyond it are copied unchanged.
    const int secVarTerms = Terms(model.nMaxSecVar) + model.nMaxSecVar;
    const size_t size = std::min(model.Main_Field_Coeff_G.size(), timed->Main_Field_Coeff_G.size());
    for (int n = 1; n <= model.nMax; ++n) {
        for (int m = 0; m <= n; ++m) {
            const int k = Terms(n) + m;
            if (size_t(k) >= size)
                return false;
            if (k <= secVarTerms) {
                // In years, and negative for a date before the epoch, which carries the
                // coefficients backwards.
                const double dt = date.DecimalYear - model.epoch;
                timed->Main_Field_Coeff_G[size_t(k)] = model.Main_Field_Coeff_G[size_t(k)] + dt * model.Secular_Var_Coeff_G[size_t(k)];
                timed->Main_Field_Coeff_H[size_t(k)] = model.Main_Field_Coeff_H[size_t(k)] + dt * model.Secular_Var_Coeff_H[size_t(k)];
                timed->Secular_Var_Coeff_G[size_t(k)] = model.Secular_Var_Coeff_G[size_t(k)];
                timed->Secular_Var_Coeff_H[size_t(k)] = model.Secular_Var_Coeff_H[size_t(k)];
            } else {
                timed->Main_Field_Coeff_G[size_t(k)] = model.Main_Field_Coeff_G[size_t(k)];
                timed->Main_Field_Coeff_H[size_t(k)] = model.Main_Field_Coeff_H[size_t(k)];
            }
        }
    }
    return true;
}

// Fills P with the Schmidt semi-normalized Legendre functions of x, the sine of the geocentric
// latitude, and dP with their derivatives by latitude. The recursion runs unnormalized first and
// is scaled afterwards. It never divides by z, so it also works at the poles.
bool MAG_PcupLow(std::vector<double>& P, std::vector<double>& dP, double x, int nMax)
{
    const size_t terms = size_t(Terms(nMax + 1));
    if (P.size() < terms || dP.size() < terms)
        return false;
    std::vector<double> schmidt;
    try {
        schmidt.assign(terms, 0.0);
    } catch (const std::bad_alloc&) {
        std::printf("\nError allocating in MAG_PcupLow\n");
        return false;
    }
    // The product form keeps its precision when x is close to 1 or -1, where 1 - x * x would
    // cancel. z is the cosine of the latitude.
    const double z = std::sqrt((1.0 - x) * (1.0 + x));
    P[0] = 1.0;
    dP[0] = 0.0;
    // Degrees must rise, as each one is built from the two before it; the diagonal m = n comes
    // from the diagonal entry of the previous degree.
    for (int n = 1; n <= nMax; ++n) {
        for (int m = 0; m <= n; ++m) {
            const size_t k = size_t(Terms(n) + m);
            if (n == m) {
                const size_t k1 = size_t(Terms(n - 1) + m - 1);
                P[k] = z * P[k1];
                dP[k] = z * dP[k1] + x * P[k1];
            } else if (n == 1 && m == 0) {
                P[k] = x * P[0];
                dP[k] = x * dP[0] - z * P[0];
            } else if (n > 1 && n != m) {
                const size_t k1 = size_t(Terms(n - 1) + m);
                // For m = n - 1 degree n - 2 has no entry of this order, and Terms(n - 2) + m
                // would land in another degree. The coefficient K would be 0 there anyway.
                if (m > n - 2) {
                    P[k] = x * P[k1];
                    dP[k] = x * dP[k1] - z * P[k1];
                } else {
                    const size_t k2 = size_t(Terms(n - 2) + m);
                    const double K = double((n - 1) * (n - 1) - m * m) / double((2 * n - 1) * (2 * n - 3));
                    P[k] = x * P[k1] - K * P[k2];
                    dP[k] = x * dP[k1] - z * P[k1] - K * dP[k2];
                }
            }
        }
    }
    schmidt[0] = 1.0;
    for (int n = 1; n <= nMax; ++n) {
        const size_t k = size_t(Terms(n));
        const size_t k1 = size_t(Terms(n - 1));
        // Order 0 of each degree follows from order 0 of the previous one, and the orders then
        // follow from each other along the degree. The factor 2 enters once, at m = 1, and is
        // carried on: degree 2 gives 1.5, 1.732 and 0.866.
        schmidt[k] = schmidt[k1] * double(2 * n - 1) / double(n);
        for (int m = 1; m <= n; ++m) {
            const size_t km = k + size_t(m);
            schmidt[km] = schmidt[km - 1] * std::sqrt(double((n - m + 1) * (m == 1 ? 2 : 1)) / double(n + m));
        }
    }
    for (int n = 1; n <= nMax; ++n) {
        for (int m = 0; m <= n; ++m) {
            const size_t k = size_t(Terms(n) + m);
            P[k] *= schmidt[k];
            // The recursion differentiates by colatitude; the minus sign turns that into latitude.
            // For degree 1, order 0 it changes -z into z, the derivative of the sine of the
            // latitude.
            dP[k] = -dP[k] * schmidt[k];
        }
    }
    return true;
}

// Yields the same functions as MAG_PcupLow but normalizes inside the recursion and scales it, so
// that high degrees do not underflow. The derivatives divide by z, hence the refusal at the poles;
// degree 0 also returns false.
bool MAG_PcupHigh(std::vector<double>& P, std::vector<double>& dP, double x, int nMax)
{
    if (std::fabs(x) == 1.0) {
        std::printf("Error in PcupHigh: derivative cannot be calculated at poles\n");
        return false;
    }
    const size_t terms = size_t(Terms(nMax + 1));
    if (P.size() < terms || dP.size() < terms)
        return false;
    std::vector<double> f1, f2, preSqr;
    try {
        f1.assign(terms, 0.0);
        f2.assign(terms, 0.0);
        preSqr.assign(size_t(2 * nMax + 2), 0.0);
    } catch (const std::bad_alloc&) {
        std::printf("\nError allocating in MAG_PcupHigh\n");
        return false;
    }
    const double scalef = 1.0e-280;
    // Square roots of the integers up to 2 * nMax + 1, looked up below in place of repeated sqrt
    // calls.
    for (int i = 0; i <= 2 * nMax + 1; ++i)
        preSqr[size_t(i)] = std::sqrt(double(i));
    // Multipliers of the recursion in n. Orders n - 1 and n get none, because the column loop
    // below computes these two starting values directly.
    for (int n = 2; n <= nMax; ++n) {
        size_t k = size_t(Terms(n));
        f1[k] = double(2 * n - 1) / double(n);
        f2[k] = double(n - 1) / double(n);
        for (int m = 1; m <= n - 2; ++m) {
            k = size_t(Terms(n) + m);
            f1[k] = double(2 * n - 1) / preSqr[size_t(n + m)] / preSqr[size_t(n - m)];
            f2[k] = preSqr[size_t(n - m - 1)] * preSqr[size_t(n + m - 1)] / preSqr[size_t(n + m)] / preSqr[size_t(n - m)];
        }
    }
    const double z = std::sqrt((1.0 - x) * (1.0 + x));
    P[0] = 1.0;
    dP[0] = 0.0;
    if (nMax == 0)
        return false;
    P[1] = x;
    dP[1] = z;
    // The order 0 column needs no scaling and is done apart. Degree 2 gives 1.5 * x * x - 0.5,
    // with the derivative 3 * x * z.
    for (int n = 2; n <= nMax; ++n) {
        const size_t k = size_t(Terms(n));
        P[k] = f1[k] * x * P[size_t(Terms(n - 1))] - f2[k] * P[size_t(Terms(n - 2))];
        dP[k] = double(n) * (P[size_t(Terms(n - 1))] - x * P[k]) / z;
    }
    // pmm carries the tiny factor scalef and rescalem its inverse times z to the power m.
    // Multiplying the two restores the true value, while the recursion itself never handles the
    // very small power of z.
    double pmm = preSqr[2] * scalef;
    double rescalem = 1.0 / scalef;
    size_t kstart = 0;
    for (int m = 1; m <= nMax - 1; ++m) {
        rescalem *= z;
        // Steps from one diagonal entry to the next: 2 for m = 1, 5 for m = 2.
        kstart += size_t(m + 1);
        pmm = pmm * preSqr[size_t(2 * m + 1)] / preSqr[size_t(2 * m)];
        P[kstart] = pmm * rescalem / preSqr[size_t(2 * m + 1)];
        dP[kstart] = -(double(m) * x * P[kstart] / z);
        const double pm1 = pmm / preSqr[size_t(2 * m + 1)];
        size_t k = kstart + size_t(m + 1);
        P[k] = x * preSqr[size_t(2 * m + 1)] * pm1 * rescalem;
        dP[k] = ((pm1 * rescalem) * preSqr[size_t(2 * m + 1)] - x * double(m + 1) * P[k]) / z;
        // The two previous values stay in scaled form; only what is stored in P and dP is
        // multiplied by rescalem. Mixing the two forms would break the recursion.
        double pmPrev2 = pm1;
        double pmPrev1 = x * preSqr[size_t(2 * m + 1)] * pm1;
        for (int n = m + 2; n <= nMax; ++n) {
            // The same order one degree further on lies n entries later, since degree n - 1 has n
            // entries.
            k += size_t(n);
            const double pmn = x * f1[k] * pmPrev1 - f2[k] * pmPrev2;
            P[k] = pmn * rescalem;
            dP[k] = (preSqr[size_t(n + m)] * preSqr[size_t(n - m)] * pmPrev1 * rescalem - double(n) * x * P[k]) / z;
            pmPrev2 = pmPrev1;
            pmPrev1 = pmn;
        }
    }
    // The last diagonal entry, m = nMax, has no higher degree above it, so it is finished outside
    // the loop from the pmm left by the last pass.
    rescalem *= z;
    kstart += size_t(nMax + 1);
    pmm = pmm / preSqr[size_t(2 * nMax)];
    P[kstart] = pmm * rescalem;
    dP[kstart] = -(double(nMax) * x * P[kstart] / z);
    return true;
}

bool MAG_SynthesizeElements(const MAGtype_Ellipsoid& ellipsoid, const MAGtype_CoordSpherical& spherical,
                            const MAGtype_CoordGeodetic& geodetic, const MAGtype_MagneticModel& timed,
                            MAGtype_GeoMagneticElements* elements)
{
    // Cleared before any check, so a call that fails early does not leave the flags of the
    // previous one.
    t_trace = MAGtype_SynthesisTrace();
    const int nMax = std::max(timed.nMax, 0);
    // Arrays shorter than the degree says are not read past their end.
    if (size_t(Terms(nMax) + nMax + 1) > timed.Main_Field_Coeff_G.size() ||
        timed.Secular_Var_Coeff_G.size() < timed.Main_Field_Coeff_G.size())
        return false;
    std::vector<double> P, dP;
    if (!LegendreMemory(nMax, P, dP))
        return false;
    Harmonics harmonics;
    HarmonicTerms(ellipsoid, spherical, nMax, harmonics);
    const double x = std::sin(Radians(spherical.phig));
    // The scaled recursion serves degrees above 16, except close to a pole, where its division by
    // z loses accuracy. This limit is wider than the one in SumField, so a point may use the low
    // recursion and still have its east component divided by cos(latitude) as usual.
    if (nMax <= 16 || 1.0 - std::fabs(x) < 1.0e-10) {
        if (!MAG_PcupLow(P, dP, x, nMax))
            return false;
    } else {
        t_trace.usedPcupHigh = true;
        if (!MAG_PcupHigh(P, dP, x, nMax))
            return false;
    }
    double bx = 0.0, by = 0.0, bz = 0.0;
    SumField(timed.Main_Field_Coeff_G, timed.Main_Field_Coeff_H, nMax, harmonics, P, dP, spherical, bx, by, bz);
    double bxDot = 0.0, byDot = 0.0, bzDot = 0.0;
    // The rates may stop at a lower degree than the main field; the cap keeps the second sum
    // inside the tables built for nMax.
    const int nSv = std::min(std::max(timed.nMaxSecVar, 0), nMax);
    SumField(timed.Secular_Var_Coeff_G, timed.Secular_Var_Coeff_H, nSv, harmonics, P, dP, spherical, bxDot, byDot,
             bzDot);
    // The sums are along the geocentric axes. Turning them about the east axis by the difference
    // of the two latitudes gives north and down relative to the ellipsoid; east stays as it is.
    const double psi = Radians(spherical.phig - geodetic.phi);
    const double X = bx * std::cos(psi) - bz * std::sin(psi);
    const double Y = by;
    const double Z = bx * std::sin(psi) + bz * std::cos(psi);
    const double Xdot = bxDot * std::cos(psi) - bzDot * std::sin(psi);
    const double Ydot = byDot;
    const double Zdot = bxDot * std::sin(psi) + bzDot * std::cos(psi);
    elements->X = X;
    elements->Y = Y;
    elements->Z = Z;
    elements->H = std::sqrt(X * X + Y * Y);
    elements->F = std::sqrt(elements->H * elements->H + Z * Z);
    // atan2 keeps the quadrant, so declination covers -180 to 180 and is positive towards the
    // east.
    elements->Decl = Degrees(std::atan2(Y, X));
    elements->Incl = Degrees(std::atan2(Z, elements->H));
    elements->Xdot = Xdot;
    elements->Ydot = Ydot;
    elements->Zdot = Zdot;
    // The rates are the time derivatives of the formulas above, set to 0 where H or F is 0 and
    // they would divide by zero. With X = 3, Y = 4, Xdot = 1 and Ydot = 0, Hdot is 3 / 5 = 0.6.
    elements->Hdot = elements->H > 0.0 ? (X * Xdot + Y * Ydot) / elements->H : 0.0;
    elements->Fdot = elements->F > 0.0 ? (X * Xdot + Y * Ydot + Z * Zdot) / elements->F : 0.0;
    elements->Decldot = elements->H > 0.0 ? 180.0 / kPi * (X * Ydot - Y * Xdot) / (elements->H * elements->H) : 0.0;
    elements->Incldot = elements->F > 0.0
                            ? 180.0 / kPi * (elements->H * Zdot - Z * elements->Hdot) / (elements->F * elements->F)
                            : 0.0;
    elements->GVdot = elements->Decldot;
    return true;
}

// The null result can be passed straight to MAG_DeclinationAt, which then works without a geoid.
const float* MAG_InstalledGeoidHeights()
{
    // The EGM96 grid is not shipped with the program.
    return nullptr;
}

// The result's flags tell how far the calculation came: fileLoaded after reading the file,
// modelAllocated once the working copy exists. declination is filled in only when both the date
// step and the synthesis succeed.
MAG_DeclinationResult MAG_DeclinationAt(const char* cofPath, double longitude, double latitude, double heightKm,
                                        int year, int month, int day, const float* geoidHeights)
{
    MAG_DeclinationResult result;
    MAGtype_MagneticModel* models[1] = {nullptr};
    if (!MAG_LoadModelFile(cofPath, models, 1))
        return result;
    result.fileLoaded = true;
    MAGtype_MagneticModel* model = models[0];
    if (!model || !std::isfinite(longitude) || !std::isfinite(latitude) || !std::isfinite(heightKm) ||
        latitude < -90.0 || latitude > 90.0) {
        MAG_FreeModelMemory(model);
        return result;
    }
    MAGtype_MagneticModel* timed = MAG_AllocateModelMemory(std::max(model->nMax, 0));
    if (!timed) {
        MAG_FreeModelMemory(model);
        return result;
    }
    result.modelAllocated = true;
    MAGtype_Ellipsoid ellipsoid;
    MAGtype_Geoid geoid;
    MAG_InitEllipsoidAndGeoid(&ellipsoid, &geoid);
    // Must follow MAG_InitEllipsoidAndGeoid, which resets both flags and would undo these
    // settings.
    geoid.GeoidHeightBuffer = geoidHeights;
    geoid.Geoid_Initialized = geoidHeights ? 1 : 0;
    // Without a grid the height above sea level stands for the ellipsoid's.
    geoid.UseGeoid = geoidHeights ? 1 : 0;
    MAGtype_CoordGeodetic geodetic;
    geodetic.lambda = longitude;
    geodetic.phi = latitude;
    geodetic.HeightAboveGeoid = heightKm;
    MAG_GeoidToEllipsoidHeight(&geodetic, &geoid);
    MAGtype_Date date;
    date.Year = year;
    date.Month = month;
    date.Day = day;
    MAG_DecimalYearFromDate(&date, nullptr);
    // A date outside the range is reported but not refused; the declination is still extrapolated
    // with the yearly rates.
    if (date.DecimalYear < model->epoch || date.DecimalYear > model->CoefficientFileEndDate) {
        result.outsideModelYears = true;
        std::printf("Warning: the date %.3f lies outside the model's years %.1f to %.1f\n", date.DecimalYear,
                    model->epoch, model->CoefficientFileEndDate);
    }
    MAGtype_CoordSpherical spherical;
    MAG_GeodeticToGeocentric(ellipsoid, geodetic, &spherical);
    MAGtype_GeoMagneticElements elements;
    // The order matters: the synthesis reads the coefficients that the first call writes into
    // timed. A failure of either is reported by taking modelAllocated back.
    if (MAG_AdvanceModelToDate(date, *model, timed) &&
        MAG_SynthesizeElements(ellipsoid, spherical, geodetic, *timed, &elements))
        result.declination = elements.Decl;
    else
        result.modelAllocated = false;
    MAG_FreeModelMemory(timed);
    MAG_FreeModelMemory(model);
    return result;
}
