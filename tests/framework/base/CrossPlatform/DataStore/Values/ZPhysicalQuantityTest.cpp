/*
 * Checks how ZPhysicalQuantity joins a ZDataValue with a unit code: when it counts as valid, what
 * it writes to and reads from a DOM element, and how it prints. Validity depends on the value,
 * which must be a real number, and on a separate flag that a copy carries along but Load does not
 * touch. ZDuration and SamplingRate are printed through base pointers, so the text forms of
 * derived classes are reached by virtual call.
 */
#include "DataStore/Values/ZPhysicalQuantity.h"
#include "DataStore/Values/SamplingRate.h"
#include "DataStore/Values/ZDuration.h"

#include <QDomDocument>
#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

TEST(ZPhysicalQuantity, ConstructionAndValidity)
{
    const ZPhysicalQuantity empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(0, empty.GetUnit());
    EXPECT_FALSE(empty.IsValid());

    // A number alone is not enough: the last case holds 1.0, but its flags carry 0x20000000, and
    // that mark makes the quantity invalid.
    struct Case
    {
        const char* name;
        ZPhysicalQuantity quantity;
        bool valid;
    } cases[] = {
        {"double", ZPhysicalQuantity(2.5, 256), true},
        {"integer", ZPhysicalQuantity(3, 1281), true},
        {"value", ZPhysicalQuantity(ZDataValue(0x800u, 1.0), 256), true},
        {"imaginary", ZPhysicalQuantity(ZDataValue::MakeImaginary(1.0), 256), false},
        {"nan", ZPhysicalQuantity(std::numeric_limits<double>::quiet_NaN(), 256), false},
        {"non-real mark", ZPhysicalQuantity(ZDataValue(0x20000000u, 1.0), 256), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, c.quantity.IsValid()) << c.name;

    ZPhysicalQuantity invalid(1.0, 256);
    invalid.SetValid(false);
    EXPECT_FALSE(invalid.IsValid());
    const ZPhysicalQuantity copy(invalid);
    EXPECT_FALSE(copy.IsValid());
    EXPECT_EQ(256, copy.GetUnit());
}

TEST(ZPhysicalQuantity, SaveAndLoadKeepValueFlagsAndUnit)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Rate"));
    // The constructor adds the real state 1 to the attribute bits, so 0x800 is stored as 0x801,
    // written in decimal as 2049.
    ZPhysicalQuantity(ZDataValue(0x800u, 0.1), 7937).Save(element);
    EXPECT_EQ(QStringLiteral("7937"), element.attribute(QStringLiteral("Units")));
    EXPECT_EQ(QStringLiteral("2049"), element.attribute(QStringLiteral("Attribute")));

    ZPhysicalQuantity back;
    back.SetValid(false);
    back.Load(element);
    EXPECT_EQ(0.1, back.GetRawValue());
    EXPECT_EQ(0x801u, back.GetFlags());
    EXPECT_EQ(7937, back.GetUnit());
    EXPECT_FALSE(back.IsValid()) << "loading leaves the valid flag alone";

    // Missing attributes do not keep old contents: 5.0 in unit 256 becomes an empty value with
    // unit 0.
    ZPhysicalQuantity missing(5.0, 256);
    missing.Load(document.createElement(QStringLiteral("Nothing")));
    EXPECT_EQ(0, missing.GetUnit());
    EXPECT_TRUE(missing.IsEmpty());
}

TEST(ZPhysicalQuantity, TextForms)
{
    struct Case
    {
        std::shared_ptr<ZPhysicalQuantity> quantity;
        const char* text;
        const char* debug;
    } cases[] = {
        {std::make_shared<ZPhysicalQuantity>(2.5, 256), "2.500000 Seconds", "{Value: 2.5, Units: 256}"},
        {std::make_shared<ZDuration>(-1.25, 1281), "-1.250000 cm", "{Value: -1.25, Units: 1281}"},
        {std::make_shared<ZPhysicalQuantity>(ZDataValue::MakeImaginary(2.0), 1285), "nan ***Bad value***",
         "{Value: nan, Units: 1285}"},
        {std::make_shared<SamplingRate>(0.05, 256), "0.050000 Seconds", "{Value: 0.05, UnitType: 256}"},
        {std::make_shared<SamplingRate>(20, 7936), "20.000000 Hertz", "{Value: 20, UnitType: 7936}"},
    };
    for (const Case& c : cases) {
        // The imaginary 2.0 must print as nan, not as its raw number.
        EXPECT_EQ(QString::fromLatin1(c.text), c.quantity->ToString());
        EXPECT_EQ(QString::fromLatin1(c.debug), c.quantity->DebugText());
    }
}

} // namespace
