// A spectrum's saved settings: written in the C locale whatever the user's,
// read back exactly, and read as 0 where a number is missing or unreadable.
#include "DataBundles/ZFFTProperties.h"

#include <QDomDocument>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Runs each test under a German default locale, where the decimal sign is a comma, so that
// settings code using the user's locale would fail here.
class SpectrumPropertiesTest : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    // The default locale is shared by the whole process, so it is set to C again for tests that
    // run later.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(SpectrumPropertiesTest, WhatIsWrittenReadsBackExactlyInTheCLocale)
{
    ZFFTProperties saved;
    saved.normalization = true;
    saved.idealSampleRequired = 2048;
    saved.currentSampleRequired = 64;
    // Larger than 2147483647, so it survives only if it is written and read as unsigned.
    saved.buffPosSize = 4000000000u;
    saved.lastBuffPos = 17;
    // The sum is not exactly -0.3 in binary. It takes 17 significant digits to read back the same
    // double, which the text check below spells out.
    saved.minimumXAxis = -0.1 - 0.2;
    saved.maximumXAxis = 1234.5678901234567;
    saved.samplingFrequency = 1.0 / 3.0;
    saved.maximumSampleSize = 4096;
    saved.unitType = 0x1F02;

    QDomDocument document;
    const QDomElement element = saved.Write(document);
    EXPECT_EQ(QStringLiteral("BundleFFTProperties"), element.tagName());
    EXPECT_EQ(QStringLiteral("-0.30000000000000004"),
              element.attribute(QStringLiteral("BundleFFTMinimumXAxis")));
    EXPECT_EQ(QStringLiteral("1"), element.attribute(QStringLiteral("BundleFFTNormalization")));

    const ZFFTProperties read = ZFFTProperties::Read(element);
    EXPECT_TRUE(read.normalization);
    EXPECT_EQ(2048u, read.idealSampleRequired);
    EXPECT_EQ(64u, read.currentSampleRequired);
    EXPECT_EQ(4000000000u, read.buffPosSize);
    EXPECT_EQ(17u, read.lastBuffPos);
    // Compared with EXPECT_EQ and no tolerance, because the text must give back the very same
    // double.
    EXPECT_EQ(saved.minimumXAxis, read.minimumXAxis);
    EXPECT_EQ(saved.maximumXAxis, read.maximumXAxis);
    EXPECT_EQ(saved.samplingFrequency, read.samplingFrequency);
    EXPECT_EQ(4096u, read.maximumSampleSize);
    EXPECT_TRUE(read.hasUnitType);
    EXPECT_EQ(0x1F02, read.unitType);
}

TEST_F(SpectrumPropertiesTest, MissingOrUnreadableNumbersReadZero)
{
    QDomDocument document;
    QDomElement element = document.createElement(ZFFTProperties::ElementName());
    // Written as a German user would type it; the reader expects a point and gives 0 instead of
    // stopping at 1.
    element.setAttribute(QStringLiteral("BundleFFTSamplingFrequency"), QStringLiteral("1,5"));
    // A negative text for an unsigned field gives 0; it must not wrap round to 4294966784.
    element.setAttribute(QStringLiteral("BundleFFTIdealSampleRequired"), QStringLiteral("-512"));
    element.setAttribute(QStringLiteral("BundleFFTMaximumXAxis"), QStringLiteral("50"));
    // Only a bad flag text is tried here: yes reads as false, while the writer stores true as 1.
    element.setAttribute(QStringLiteral("BundleFFTNormalization"), QStringLiteral("yes"));

    const ZFFTProperties read = ZFFTProperties::Read(element);
    EXPECT_EQ(0.0, read.samplingFrequency) << "a decimal comma is not a number here";
    EXPECT_EQ(0u, read.idealSampleRequired);
    EXPECT_EQ(50.0, read.maximumXAxis);
    EXPECT_FALSE(read.normalization);
    EXPECT_EQ(0u, read.maximumSampleSize);
    EXPECT_FALSE(read.hasUnitType) << "without the attribute the unit stays the bundle's";
    // A missing attribute is not damage: hasUnitType is false in both cases, and this flag tells
    // them apart.
    EXPECT_FALSE(read.unitTypeDamaged);
}

// An attribute that is present but rejected sets unitTypeDamaged and leaves hasUnitType false, so
// a caller can tell it from a missing one. The texts cover negative numbers, numbers that are too
// large, and hexadecimal or decimal-point spellings.
TEST_F(SpectrumPropertiesTest, AUnitTypeThatIsNoUnitCodeIsDamaged)
{
    for (const char* text : {"-2147483648", "-2", "33024", "4294967295", "0x1F00", "7936.0", ""}) {
        QDomDocument document;
        QDomElement element = document.createElement(ZFFTProperties::ElementName());
        element.setAttribute(QStringLiteral("BundleFFTIndependentAxisUnitType"), QString::fromLatin1(text));
        const ZFFTProperties read = ZFFTProperties::Read(element);
        EXPECT_FALSE(read.hasUnitType) << text;
        EXPECT_TRUE(read.unitTypeDamaged) << text;
    }
}

} // namespace
