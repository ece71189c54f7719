// The World Magnetic Model over synthetic coefficient files: dates, the
// geoid grid's corners, the pole, and the field of a dipole whose
// declination is known in closed form.
#include "MagneticModelFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The elements at a geodetic position on the ellipsoid with the model as it is.
MAGtype_GeoMagneticElements MagElements(const MAGtype_MagneticModel& model, double latitude, double longitude)
{
    MAGtype_Ellipsoid ellipsoid;
    MAGtype_Geoid geoid;
    MAG_InitEllipsoidAndGeoid(&ellipsoid, &geoid);
    MAGtype_CoordGeodetic geodetic;
    geodetic.phi = latitude;
    geodetic.lambda = longitude;
    MAGtype_CoordSpherical spherical;
    MAG_GeodeticToGeocentric(ellipsoid, geodetic, &spherical);
    MAGtype_GeoMagneticElements elements;
    EXPECT_TRUE(MAG_SynthesizeElements(ellipsoid, spherical, geodetic, model, &elements));
    return elements;
}

} // namespace

struct MagDateCase
{
    const char* name;
    int year;
    int month;
    int day;
    bool valid;
    double decimal;
};

class MagneticDateTest : public ::testing::TestWithParam<MagDateCase>
{
};

TEST_P(MagneticDateTest, DecimalYearCountsTheDayOfTheYear)
{
    MAGtype_Date date;
    date.Year = GetParam().year;
    date.Month = GetParam().month;
    date.Day = GetParam().day;
    std::string error;
    EXPECT_EQ(MAG_DecimalYearFromDate(&date, &error), GetParam().valid);
    if (GetParam().valid)
        EXPECT_DOUBLE_EQ(date.DecimalYear, GetParam().decimal);
    else
        EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(Dates, MagneticDateTest,
                         ::testing::Values(MagDateCase{"LeapMarch", 2016, 3, 1, true, 2016 + 60.0 / 366},
                                           MagDateCase{"March", 2017, 3, 1, true, 2017 + 59.0 / 365},
                                           MagDateCase{"MonthZero", 2017, 0, 9, true, 2017.0},
                                           MagDateCase{"CenturyNoLeap", 2100, 3, 1, true, 2100 + 59.0 / 365},
                                           MagDateCase{"Month13", 2017, 13, 1, false, 0.0},
                                           MagDateCase{"April31", 2017, 4, 31, false, 0.0},
                                           MagDateCase{"February29", 2017, 2, 29, false, 0.0}),
                         [](const ::testing::TestParamInfo<MagDateCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(MagneticModelTest, GeoidCornersStayOnTheGrid)
{
    // Each height tells its cell: column + 2000 x row.
    std::vector<float> grid(size_t(1441 * 721));
    for (int r = 0; r < 721; ++r)
        for (int c = 0; c < 1441; ++c)
            grid[size_t(r * 1441 + c)] = float(c + 2000 * r);
    MAGtype_Ellipsoid ellipsoid;
    MAGtype_Geoid geoid;
    MAG_InitEllipsoidAndGeoid(&ellipsoid, &geoid);
    geoid.GeoidHeightBuffer = grid.data();
    geoid.Geoid_Initialized = 1;
    double height = -1.0;
    ASSERT_TRUE(MAG_GetGeoidHeight(0.0, 360.0, &height, &geoid));
    EXPECT_DOUBLE_EQ(height, 1440 + 2000 * 360) << "columns 1439 and 1440";
    ASSERT_TRUE(MAG_GetGeoidHeight(0.0, -180.0, &height, &geoid));
    EXPECT_DOUBLE_EQ(height, 720 + 2000 * 360) << "columns 720 and 721";
    ASSERT_TRUE(MAG_GetGeoidHeight(-90.0, 0.125, &height, &geoid));
    EXPECT_DOUBLE_EQ(height, 0.5 + 2000 * 720) << "the last two rows";
    // Outside the ranges, or not a number: refused, the height written as 0.
    EXPECT_FALSE(MAG_GetGeoidHeight(91.0, 0.0, &height, &geoid));
    EXPECT_DOUBLE_EQ(height, 0.0);
    EXPECT_FALSE(MAG_GetGeoidHeight(std::nan(""), 0.0, &height, &geoid));

    MAGtype_CoordGeodetic position;
    position.phi = 0.0;
    position.lambda = 360.0;
    position.HeightAboveGeoid = 1.0;
    ASSERT_TRUE(MAG_GeoidToEllipsoidHeight(&position, &geoid));
    EXPECT_DOUBLE_EQ(position.HeightAboveEllipsoid, 1.0 + (1440 + 2000 * 360) / 1000.0);
}

TEST(MagneticModelTest, DipoleDeclinationMatchesItsClosedForm)
{
    // Degree 1: at the equator X = -g10 (r cancels) and Y = g11 sin(lambda)
    // - h11 cos(lambda).
    MAGtype_MagneticModel* made = MAG_AllocateModelMemory(1);
    ASSERT_NE(made, nullptr);
    MagModel model(made);
    model->nMax = 1;
    model->nMaxSecVar = 1;
    model->Main_Field_Coeff_G[1] = -30000.0;
    model->Main_Field_Coeff_G[2] = -2000.0;
    model->Main_Field_Coeff_H[2] = 5000.0;
    const double degrees = 180.0 / std::acos(-1.0);
    for (double longitude : {0.0, 30.0, 90.0, 200.0}) {
        const double l = longitude / degrees;
        const double expected = std::atan2(-2000.0 * std::sin(l) - 5000.0 * std::cos(l), 30000.0) * degrees;
        EXPECT_NEAR(MagElements(*model, 0.0, longitude).Decl, expected, 1e-9) << longitude;
    }
    // An axial dipole points north everywhere off the poles.
    model->Main_Field_Coeff_G[2] = 0.0;
    model->Main_Field_Coeff_H[2] = 0.0;
    EXPECT_NEAR(MagElements(*model, 47.0, 13.0).Decl, 0.0, 1e-12);
}

TEST(MagneticModelTest, PoleUsesTheLowRecursionAndTheSpecialSum)
{
    MagFile file(MagClassicFile(12));
    MagModel model = MagLoad(file);
    ASSERT_TRUE(model);
    const MAGtype_GeoMagneticElements pole = MagElements(*model, 90.0, 0.0);
    EXPECT_TRUE(MAG_LastSynthesisTrace().usedSummationSpecial);
    EXPECT_FALSE(MAG_LastSynthesisTrace().usedPcupHigh);
    EXPECT_TRUE(std::isfinite(pole.Decl));
    // Just off the pole the ordinary sum agrees with the special one.
    const MAGtype_GeoMagneticElements near = MagElements(*model, 90.0 - 1e-4, 0.0);
    EXPECT_FALSE(MAG_LastSynthesisTrace().usedSummationSpecial);
    EXPECT_NEAR(near.Y, pole.Y, 1e-3 * std::fabs(pole.Y) + 1e-6);
}

TEST(MagneticModelTest, HighRecursionAgreesWithTheLowOne)
{
    const int degree = 24;
    for (double x : {-0.7, 0.05, 0.3, 0.95}) {
        std::vector<double> lowP(400), lowDP(400), highP(400), highDP(400);
        ASSERT_TRUE(MAG_PcupLow(lowP, lowDP, x, degree));
        ASSERT_TRUE(MAG_PcupHigh(highP, highDP, x, degree));
        for (int k = 0; k < degree * (degree + 1) / 2 + degree + 1; ++k) {
            EXPECT_NEAR(highP[size_t(k)], lowP[size_t(k)], 1e-9 * (1 + std::fabs(lowP[size_t(k)])))
                << x << " " << k;
            EXPECT_NEAR(highDP[size_t(k)], lowDP[size_t(k)], 1e-8 * (1 + std::fabs(lowDP[size_t(k)])))
                << x << " " << k;
        }
    }
    std::vector<double> P(400), dP(400);
    EXPECT_FALSE(MAG_PcupHigh(P, dP, 1.0, degree)) << "no derivative at the poles";
}

TEST(MagneticModelTest, DeclinationAtAPositionAdvancesTheModelAndRefusesBadInput)
{
    MagFile file(MagClassicFile(12, QByteArray(), 2020.0));
    MAG_DeclinationResult inside =
        MAG_DeclinationAt(file.Path().constData(), 10.0, 50.0, 0.3, 2022, 6, 1, nullptr);
    EXPECT_TRUE(inside.fileLoaded);
    EXPECT_TRUE(inside.modelAllocated);
    EXPECT_FALSE(inside.outsideModelYears);
    EXPECT_TRUE(std::isfinite(inside.declination));
    // The same date computed by hand: the coefficients advanced by their rates.
    MagModel model = MagLoad(file);
    ASSERT_TRUE(model);
    MAGtype_Date date;
    date.Year = 2022;
    date.Month = 6;
    date.Day = 1;
    ASSERT_TRUE(MAG_DecimalYearFromDate(&date, nullptr));
    MagModel timed(MAG_AllocateModelMemory(12));
    ASSERT_TRUE(MAG_AdvanceModelToDate(date, *model, timed.get()));
    EXPECT_DOUBLE_EQ(timed->Main_Field_Coeff_G[1], 1000.0 + (date.DecimalYear - 2020.0));
    EXPECT_DOUBLE_EQ(timed->Main_Field_Coeff_H[2], 100.0 - (date.DecimalYear - 2020.0));

    EXPECT_TRUE(
        MAG_DeclinationAt(file.Path().constData(), 10.0, 50.0, 0.3, 2031, 1, 1, nullptr).outsideModelYears);
    EXPECT_FALSE(MAG_DeclinationAt(file.Path().constData(), std::nan(""), 50.0, 0, 2022, 1, 1, nullptr)
                     .modelAllocated);
    EXPECT_FALSE(
        MAG_DeclinationAt(file.Path().constData(), 10.0, 95.0, 0, 2022, 1, 1, nullptr).modelAllocated);
    EXPECT_FALSE(MAG_DeclinationAt("/nonexistent/WMM.COF", 10.0, 50.0, 0, 2022, 1, 1, nullptr).fileLoaded);
}
