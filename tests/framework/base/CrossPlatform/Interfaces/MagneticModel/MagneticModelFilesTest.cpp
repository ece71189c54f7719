// The World Magnetic Model's coefficient files: the classic and the SHDF
// layouts (with absurd degrees and lines past them), the models' sizes, and
// what a file that cannot be read answers.
#include "MagneticModelFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ModelSizeCase
{
    const char* name;
    int degree;
    bool allocated;
};

class MagneticModelSizeTest : public ::testing::TestWithParam<ModelSizeCase>
{
};

TEST_P(MagneticModelSizeTest, AModelHoldsEveryCoefficientUpToItsDegreeOrIsRefused)
{
    const ModelSizeCase& c = GetParam();
    MagModel model(MAG_AllocateModelMemory(c.degree));
    ASSERT_EQ(model != nullptr, c.allocated);
    if (!model)
        return;
    const size_t entries = size_t((c.degree + 1) * (c.degree + 2) / 2);
    EXPECT_EQ(model->Main_Field_Coeff_G.size(), entries);
    EXPECT_EQ(model->Main_Field_Coeff_H.size(), entries);
    EXPECT_EQ(model->Secular_Var_Coeff_G.size(), entries);
    EXPECT_EQ(model->Secular_Var_Coeff_H.size(), entries);
    EXPECT_DOUBLE_EQ(model->Main_Field_Coeff_G.back(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Degrees, MagneticModelSizeTest,
                         ::testing::Values(ModelSizeCase{"Negative", -1, false},
                                           ModelSizeCase{"Zero", 0, true}, ModelSizeCase{"Twelve", 12, true},
                                           ModelSizeCase{"TheLargest", MAG_MAX_DEGREE, true},
                                           ModelSizeCase{"PastTheLargest", MAG_MAX_DEGREE + 1, false}),
                         [](const ::testing::TestParamInfo<ModelSizeCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

TEST(MagneticModelFiles, AFileThatIsNotThereLoadsNothing)
{
    QTemporaryDir dir;
    const QByteArray missing = QFile::encodeName(dir.path() + QStringLiteral("/none.COF"));
    MAGtype_MagneticModel* models[1] = {nullptr};
    EXPECT_FALSE(MAG_LoadModelFile(missing.constData(), models, 1));
    EXPECT_EQ(models[0], nullptr);
    EXPECT_EQ(MAG_ReadModelsSHDF(missing.constData(), models, 1), -1);
    MagModel model(MAG_AllocateModelMemory(2));
    ASSERT_TRUE(model);
    EXPECT_FALSE(MAG_ReadModelCoefficients(missing.constData(), model.get()));
}

TEST(MagneticModelFiles, ClassicFileOfDegreeTwelveFillsItsArrays)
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

TEST(MagneticModelFiles, AbsurdDegreesAndStrayLinesNeverReachPastTheArrays)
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
    // A model whose degree says more than its arrays hold reads no record
    // past them.
    MagFile deeper(MagClassicFile(4));
    MagModel small(MAG_AllocateModelMemory(2));
    ASSERT_TRUE(small);
    small->nMax = 4;
    EXPECT_TRUE(MAG_ReadModelCoefficients(deeper.Path().constData(), small.get()));
    EXPECT_EQ(small->Main_Field_Coeff_G.size(), 6u);
    EXPECT_DOUBLE_EQ(small->Main_Field_Coeff_G[5], 2000.0);
    EXPECT_DOUBLE_EQ(small->Main_Field_Coeff_H[5], 200.0);
}

// A degree that is no number between 0 and the largest model's, in any model
// of the file, refuses the whole file: a model of negative or wrapped degree
// would give a declination from no coefficients at all.
TEST(MagneticModelFiles, AnSHDFDegreeOutsideTheModelsRangeRefusesTheFile)
{
    const QByteArray body = "I,1,0,-29000.0,,10.0,\nI,1,1,-1500.0,4700.0,8.0,-25.0\n";
    struct Case
    {
        const char* header;
        int models;
    } cases[] = {
        {"%IntStaticDeg: 2\n%IntSecVarDeg: 2\n", 1},
        {"%IntStaticDeg: +2 # two\n%IntSecVarDeg: 0\n", 1},
        {"%IntStaticDeg: 2\xff\xff\n%IntStaticDeg: 2222222222 # c\n", -3},
        {"%IntStaticDeg: 2\n%IntStaticDeg: -2072745074\n", -3},
        {"%IntStaticDeg: -1\n%ExtStaticDeg: 2\n", -3},
        {"%IntStaticDeg: 2\n%IntSecVarDeg: -3\n", -3},
        {"%IntStaticDeg: 721\n", -3},
        {"%ExtStaticDeg: 99999999999999999999\n", -3},
        {"%IntStaticDeg: twelve\n", -3},
        {"%IntStaticDeg: # none\n", -3},
    };
    for (const Case& c : cases) {
        MagFile file(QByteArray("%SHDF 12 data\n") + c.header + body);
        MAGtype_MagneticModel* models[1] = {nullptr};
        EXPECT_EQ(c.models, MAG_ReadModelsSHDF(file.Path().constData(), models, 1)) << c.header;
        MAG_FreeModelMemory(models[0]);
        MagModel model = MagLoad(file);
        EXPECT_EQ(c.models > 0, model != nullptr) << c.header;
        if (model) {
            EXPECT_GE(model->nMax, 0);
            EXPECT_LE(model->nMaxSecVar, model->nMax);
        }
    }
    // The second model of a file is held to the same bounds.
    MagFile second(QByteArray("%SHDF 12 data\n%IntStaticDeg: 2\n") + body + "%IntStaticDeg: 2222222222\n" +
                   body);
    MAGtype_MagneticModel* models[2] = {nullptr, nullptr};
    EXPECT_EQ(-3, MAG_ReadModelsSHDF(second.Path().constData(), models, 2));
    MAG_FreeModelMemory(models[0]);
    MAG_FreeModelMemory(models[1]);
}
