// The World Magnetic Model over synthetic coefficient files: reading the
// classic and the SHDF layouts (with absurd degrees and lines past them),
// dates, the geoid grid's corners, the pole, and the field of a dipole
// whose declination is known in closed form.
#include "Interfaces/MagneticModel/MagneticModel.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

// A classic coefficient file of the degree: g = 1000 n, h = 100 m, gdot 1,
// hdot -1 for every (n, m), and the lines given after them.
QByteArray MagClassicFile(int degree, const QByteArray& extra = QByteArray(), double epoch = 2015.0)
{
    QByteArray text = QByteArray::number(epoch, 'f', 1) + "            WMM-TEST        12/15/2014\n";
    for (int n = 1; n <= degree; ++n) {
        for (int m = 0; m <= n; ++m)
            text += QByteArray::number(n) + " " + QByteArray::number(m) + " " + QByteArray::number(1000 * n) +
                    " " + QByteArray::number(100.0 * m) + " 1.0 -1.0\n";
    }
    return text + extra + "999999999999999999999999999999999999999999999999\n";
}

struct MagFile
{
    explicit MagFile(const QByteArray& text)
    {
        path = dir.path() + QStringLiteral("/WMM.COF");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    QByteArray Path() const { return QFile::encodeName(path); }
    QTemporaryDir dir;
    QString path;
};

struct ModelDeleter
{
    void operator()(MAGtype_MagneticModel* model) const { MAG_FreeModelMemory(model); }
};
using MagModel = std::unique_ptr<MAGtype_MagneticModel, ModelDeleter>;

MagModel MagLoad(const MagFile& file)
{
    MAGtype_MagneticModel* models[1] = {nullptr};
    if (!MAG_LoadModelFile(file.Path().constData(), models, 1))
        return nullptr;
    return MagModel(models[0]);
}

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

TEST(MagneticModelTest, ClassicFileOfDegreeTwelveFillsItsArrays)
{
    MagFile file(MagClassicFile(12));
    MagModel model = MagLoad(file);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->nMax, 12);
    EXPECT_EQ(model->nMaxSecVar, 12);
    EXPECT_EQ(model->Main_Field_Coeff_G.size(), 91u);
    EXPECT_DOUBLE_EQ(model->epoch, 2015.0);
    EXPECT_DOUBLE_EQ(model->CoefficientFileEndDate, 2020.0);
    EXPECT_STREQ(model->ModelName, "WMM-TEST");
    // (n, m) = (12, 12) is the last entry; entry 0 stays 0.
    EXPECT_DOUBLE_EQ(model->Main_Field_Coeff_G[90], 12000.0);
    EXPECT_DOUBLE_EQ(model->Main_Field_Coeff_H[90], 1200.0);
    EXPECT_DOUBLE_EQ(model->Main_Field_Coeff_G[0], 0.0);
}

TEST(MagneticModelTest, AbsurdDegreesAndStrayLinesNeverReachPastTheArrays)
{
    // A declared degree whose index would overflow is refused.
    MagFile huge(MagClassicFile(2, "99998 0 1.0 0 0 0\n"));
    EXPECT_FALSE(MagLoad(huge));
    // Orders above their degree or below 0 are skipped.
    MagFile stray(MagClassicFile(3, "2 5 7.0 7.0 0 0\n3 -1 7.0 7.0 0 0\n"));
    MagModel model = MagLoad(stray);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->nMax, 3);
    EXPECT_EQ(model->Main_Field_Coeff_G.size(), 10u);
    // An SHDF model whose lines pass its declared degree keeps to its arrays.
    MagFile shdf("%SHDF 12 data\n%ModelName: SHDF-TEST\n%ModelStartYear: 2020.0\n%ModelEndYear: 2025.0\n"
                 "%IntStaticDeg: 2\n%IntSecVarDeg: 2\n# comment\n"
                 "I,1,0,-29000.0,,10.0,\nI,1,1,-1500.0,4700.0,8.0,-25.0\nI,2,2,1600.0,-600.0,3.0,-20.0\n"
                 "I,9,9,5.0,5.0,0,0\nI,3,1,5.0,5.0,0,0\n");
    MagModel shdfModel = MagLoad(shdf);
    ASSERT_TRUE(shdfModel);
    EXPECT_EQ(shdfModel->nMax, 2);
    EXPECT_EQ(shdfModel->Main_Field_Coeff_G.size(), 6u);
    EXPECT_DOUBLE_EQ(shdfModel->Main_Field_Coeff_G[1], -29000.0);
    EXPECT_DOUBLE_EQ(shdfModel->Secular_Var_Coeff_G[1], 10.0);
    EXPECT_DOUBLE_EQ(shdfModel->Main_Field_Coeff_H[2], 4700.0);
    EXPECT_DOUBLE_EQ(shdfModel->CoefficientFileEndDate, 2025.0);
    EXPECT_STREQ(shdfModel->ModelName, "SHDF-TEST");
    MagFile noDegree("%SHDF 12 data\nI,1,0,-29000.0,,10.0,\n");
    EXPECT_FALSE(MagLoad(noDegree));
}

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
                         [](const ::testing::TestParamInfo<MagDateCase>& info) { return std::string(info.param.name); });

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
            EXPECT_NEAR(highP[size_t(k)], lowP[size_t(k)], 1e-9 * (1 + std::fabs(lowP[size_t(k)]))) << x << " " << k;
            EXPECT_NEAR(highDP[size_t(k)], lowDP[size_t(k)], 1e-8 * (1 + std::fabs(lowDP[size_t(k)]))) << x << " " << k;
        }
    }
    std::vector<double> P(400), dP(400);
    EXPECT_FALSE(MAG_PcupHigh(P, dP, 1.0, degree)) << "no derivative at the poles";
}

TEST(MagneticModelTest, DeclinationAtAPositionAdvancesTheModelAndRefusesBadInput)
{
    MagFile file(MagClassicFile(12, QByteArray(), 2020.0));
    MAG_DeclinationResult inside = MAG_DeclinationAt(file.Path().constData(), 10.0, 50.0, 0.3, 2022, 6, 1, nullptr);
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

    EXPECT_TRUE(MAG_DeclinationAt(file.Path().constData(), 10.0, 50.0, 0.3, 2031, 1, 1, nullptr).outsideModelYears);
    EXPECT_FALSE(MAG_DeclinationAt(file.Path().constData(), std::nan(""), 50.0, 0, 2022, 1, 1, nullptr).modelAllocated);
    EXPECT_FALSE(MAG_DeclinationAt(file.Path().constData(), 10.0, 95.0, 0, 2022, 1, 1, nullptr).modelAllocated);
    EXPECT_FALSE(MAG_DeclinationAt("/nonexistent/WMM.COF", 10.0, 50.0, 0, 2022, 1, 1, nullptr).fileLoaded);
}
