/*
 * Checks the measurement object around a macro: the names, units and hints read from the
 * datasheet, the events it raises, how it is saved and loaded, and where constants keep their
 * values. The tests create fake sensors from XML snippets and take measurements from them by ID;
 * decoded bytes then travel through the macro to the NewData handlers, where NewDataListener
 * records them. Constants may live in the measurement, in a calibration's parameters or in the
 * sensor device, and fake devices record what is written. Some settings are static or belong to a
 * singleton, so the tests that change them set them back.
 */
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Hardware/Macros/LinearCalibration.h"
#include "MeasurementFixture.h"
#include "support/MessageCapture.h"

#include <QtEndian>

#include <functional>

namespace {

// Records of 8-byte doubles, one per value.
QByteArray Doubles(std::initializer_list<double> values)
{
    QByteArray bytes;
    for (const double value : values) {
        char field[8];
        // Writing little-endian explicitly keeps the records the same on a host of either byte
        // order.
        qToLittleEndian<double>(value, field);
        bytes.append(field, 8);
    }
    return bytes;
}

// Gives the four little-endian bytes of a float, used both as the expected write to the device
// memory and as the answer the fake device returns.
QByteArray FloatBytes(float value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<float>(value, bytes.data());
    return bytes;
}

// Counts what a measurement raises.
struct NewDataListener : ZEventHandlerHost
{
    // The records are one flat array of pairs, with the time at 2i and the value at 2i+1. The
    // sender is stored once per call, not per record, so the number of senders tells how many
    // times the event was raised.
    void OnNewData(Zuzer::IDataStreamProvider& sender, Zuzer::ZNewDataEventArgs& args)
    {
        senders.push_back(&sender);
        for (int i = 0; i < args.GetRecordCount(); ++i) {
            times.push_back(args.GetRecords()[2 * i]);
            values.push_back(args.GetRecords()[2 * i + 1]);
        }
    }
    void OnNameChanged(Zuzer::IZuzer&, Zuzer::MeasurementEventArgs& args)
    {
        renamed.push_back(args.GetMeasurement());
    }
    void OnDigits(Zuzer::IMeasurement&, Zuzer::MeasurementNumFmtDigitsCountChangedEventArgs& args)
    {
        digits.push_back(args.GetDigitCount());
    }
    void OnColor(Zuzer::IMeasurement&, Zuzer::MeasurementPreferredColorChangedEventArgs& args)
    {
        colors.push_back(
            {args.GetOldHasColor(), args.GetNewHasColor(), args.GetOldColor(), args.GetNewColor()});
    }
    // Keeps both sides of a change, so a test can see that one part moved while the other stayed.
    struct Color
    {
        bool oldHas;
        bool newHas;
        qint32 oldColor;
        qint32 newColor;
    };
    std::vector<Zuzer::IDataStreamProvider*> senders;
    std::vector<double> times;
    std::vector<double> values;
    std::vector<Zuzer::IMeasurement*> renamed;
    std::vector<int> digits;
    std::vector<Color> colors;
};

// Reads the 8-byte records that Doubles makes, so the values a test decodes come out as they were
// put in.
const QString kReader = QStringLiteral("<Measurement ID=\"1\" Type=\"RawDigital\" DataSize=\"8\"/>");

TEST_F(MeasurementTest, TheDatasheetElementGivesNamesUnitsTypesAndDisplayHints)
{
    // The ordinal 2 is added to the looked-up texts, with a space in "Probe 2" and without one in
    // "P2" and "T2". Visible and Hidden are both set, to show that they are two separate flags.
    // Minimum and TypicalMin are left out on purpose, so the checks below can show what an absent
    // attribute reads as.
    NorvaMeasurement& m = Single(QStringLiteral(
        "<Measurement ID=\"3\" NameTag=\"Probe\" ShortNameTag=\"Pr\" SymbolTag=\"T\" Description=\"Probe\" "
        "Ordinal=\"2\" Type=\"RawDigital\" DataSize=\"2\" UnitType=\"cm\" UnitGroup=\"Short\" "
        "MeasType=\"Temperature\" IndMeasType=\"Wavelength\" Visible=\"1\" Hidden=\"1\" Maximum=\"9\" "
        "TypicalMax=\"7\" Accuracy=\"0.5\" Precision=\"4\" OutputFormatMode=\"2\" ConstType=\"SpeedOfSound\" "
        "HasCustom=\"1\" CustomNameTag=\"Custom\" IsDefaultMeas=\"1\"/>"));
    EXPECT_EQ(m.GetID(), 3);
    EXPECT_EQ(m.GetName(), QStringLiteral("Probe 2"));
    EXPECT_EQ(m.GetShortName(), QStringLiteral("P2"));
    EXPECT_EQ(m.GetSymbol(), QStringLiteral("T2"));
    EXPECT_EQ(m.GetDescription(), QStringLiteral("A temperature probe."));
    EXPECT_EQ(m.GetDisplayName(), QStringLiteral("My measurement"));
    EXPECT_EQ(m.GetChannelLabel(), QStringLiteral("CH3"));
    EXPECT_EQ(m.GetUnitType(), 0x501);
    EXPECT_EQ(m.GetIndUnitType(), 0x100) << "the independent unit is seconds unless named";
    // The list is returned through the argument. The default unit is a different one from the
    // measurement's own unit type, 0x502 against 0x501.
    QVector<int> units;
    ASSERT_TRUE(m.GetUnitList(units));
    EXPECT_EQ(units, QVector<int>({0x501, 0x502}));
    EXPECT_EQ(m.GetDefaultUnit(), 0x502);
    EXPECT_EQ(m.GetMeasType(), 20);
    EXPECT_EQ(m.GetMeasTypeName(), QStringLiteral("Temperature"));
    EXPECT_EQ(m.GetIndependentKind(), 6);
    EXPECT_TRUE(m.IsVisible());
    EXPECT_TRUE(m.IsHidden());
    EXPECT_TRUE(m.IsDefaultMeas());
    EXPECT_FALSE(m.IsPreferredMeas());
    EXPECT_EQ(m.GetMinimum(), 0.0) << "an absent minimum is 0, not the default -10";
    EXPECT_EQ(m.GetMaximum(), 9.0);
    EXPECT_EQ(m.GetTypicalMin(), 0.0);
    EXPECT_EQ(m.GetTypicalMax(), 7.0);
    EXPECT_EQ(m.GetAccuracy(), 0.5);
    EXPECT_EQ(m.GetPrecision(), 4.0);
    EXPECT_EQ(m.GetOutputFormatMode(), 2);
    EXPECT_EQ(m.GetConstType(), NorvaMeasurement::ConstSpeedOfSound);
    EXPECT_EQ(m.GetMacroKind(), 2);
    EXPECT_EQ(m.GetEpsilon(), 1e-6);
    EXPECT_FALSE(m.GetEUID().isNull());
}

TEST_F(MeasurementTest, UnknownUnitTagsAndNumbersThatAreNoneReadAsNoUnitAndZero)
{
    // Unreadable text has two outcomes: tags for units and measurement types become -1, while
    // numbers become 0. Number reading is strict, so "0x1" is not taken as 1, and 1e400 is refused
    // because it exceeds the range of a double.
    NorvaMeasurement& m = Single(QStringLiteral(
        "<Measurement ID=\"1\" UnitType=\"parsec\" IndUnitType=\"fortnight\" DefaultUnit=\"furlong\" "
        "Minimum=\"low\" Maximum=\"1e400\" Precision=\"many\" Accuracy=\"0x1\" MeasType=\"Mood\" "
        "Ordinal=\"two\" ConstType=\"speedofsound\"/>"));
    EXPECT_EQ(m.GetUnitType(), -1);
    EXPECT_EQ(m.GetIndUnitType(), -1);
    EXPECT_EQ(m.GetDefaultUnit(), -1);
    // The list starts with an entry so that the check proves it is cleared, not merely left alone.
    QVector<int> units{7};
    m.GetUnitList(units);
    EXPECT_TRUE(units.isEmpty());
    EXPECT_EQ(m.GetMinimum(), 0.0);
    EXPECT_EQ(m.GetMaximum(), 0.0) << "beyond the doubles is no number either";
    EXPECT_EQ(m.GetPrecision(), 0.0);
    EXPECT_EQ(m.GetAccuracy(), 0.0);
    EXPECT_EQ(m.GetMeasType(), -1);
    EXPECT_EQ(m.GetOrdinal(), 0);
    EXPECT_EQ(m.GetConstType(), 0) << "keywords compare exactly";
    NorvaMeasurement::SetNoUnitText(QStringLiteral("none"));
    EXPECT_EQ(m.GetCalibrationInfo()->GetUnitName(false), QStringLiteral("none"));
    // The text is static and outlives this test, so it is set back to empty before others run.
    NorvaMeasurement::SetNoUnitText(QString());
}

// The sensor attributes decide between the two outcomes for a missing tag, which is why they are
// part of the case.
struct NameCase
{
    const char* name;
    const char* sensorAttributes;
    const char* element;
    const char* expected; // "?" for a marked text
};

class MeasurementNameTest : public MeasurementTest, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(MeasurementNameTest, AMissingNameTagFallsBackOnlyWhenTheSensorIsNamed)
{
    FakeMeasurementSensor& sensor =
        Sensor(QString::fromUtf8(GetParam().element), 5000, QString::fromUtf8(GetParam().sensorAttributes));
    // With a named sensor, a tag that has no text gives way to the element's Name, and to an empty
    // name if there is none. With an unnamed sensor the marked text stays even though Name is
    // given.
    const QString name = sensor.Measurement(1)->GetName();
    // A marked text is checked by its first character alone; the rest of it is not fixed by this
    // test.
    if (QLatin1String(GetParam().expected) == QLatin1String("?"))
        EXPECT_TRUE(name.startsWith(QLatin1Char('?'))) << name.toStdString();
    else
        EXPECT_EQ(name, QString::fromUtf8(GetParam().expected));
}

// The KnownTag row shows the order of precedence: a tag that can be resolved wins over the Name
// attribute, even on a named sensor.
INSTANTIATE_TEST_SUITE_P(
    Names, MeasurementNameTest,
    ::testing::Values(NameCase{"OwnName", "Name=\"Thermo\"",
                               "<Measurement ID=\"1\" NameTag=\"Ghost\" Name=\"Own\"/>", "Own"},
                      NameCase{"EmptyOwnName", "Name=\"Thermo\"", "<Measurement ID=\"1\" NameTag=\"Ghost\"/>",
                               ""},
                      NameCase{"UnnamedSensorKeepsTheMark", "",
                               "<Measurement ID=\"1\" NameTag=\"Ghost\" Name=\"Own\"/>", "?"},
                      NameCase{"KnownTag", "Name=\"Thermo\"",
                               "<Measurement ID=\"1\" NameTag=\"Position\" Name=\"Own\"/>", "Position"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// A case describes one attribute string and the state of both lists, so a row for one of them also
// shows that the other stays empty.
struct ListCase
{
    const char* name;
    const char* attributes;
    QVector<double> values;
    QStringList labels;
    int rangeSource;
    QVector<int> digits;
};

class MeasurementListsTest : public MeasurementTest, public ::testing::WithParamInterface<ListCase>
{
};

TEST_P(MeasurementListsTest, ValuesAndRangeDigitsAreReadItemByItem)
{
    NorvaMeasurement& m =
        Single(QStringLiteral("<Measurement ID=\"1\" %1/>").arg(QString::fromUtf8(GetParam().attributes)));
    QVector<double> values;
    QStringList labels;
    // Starts as true so that the check below proves the call writes it.
    bool hasCustom = true;
    // The return value tells whether there are any values, so it has to agree with the expected
    // list being non-empty.
    EXPECT_EQ(m.GetValues(values, labels, hasCustom), !GetParam().values.isEmpty());
    EXPECT_EQ(values, GetParam().values);
    EXPECT_EQ(labels, GetParam().labels);
    EXPECT_FALSE(hasCustom);
    EXPECT_EQ(m.GetRangeSourceId(), GetParam().rangeSource);
    EXPECT_EQ(m.GetRangeDigitCounts(), GetParam().digits);
}

// Values alternate label and number: "Low:1:High:2.5" gives the labels Low and High with 1 and
// 2.5. In "7|1:3" the part before the bar is the ID of the range source and the rest are digit
// counts by range index. Without the bar nothing is taken from the text, and the source stays -1.
INSTANTIATE_TEST_SUITE_P(
    Lists, MeasurementListsTest,
    ::testing::Values(
        ListCase{"TwoLabelledValues", "Values=\"Low:1:High:2.5\"", {1, 2.5}, {"Low", "High"}, -1, {}},
        ListCase{"ARangeSourceAndTwoDigitCounts", "RangeSettingsDigitsCounts=\"7|1:3\"", {}, {}, 7, {1, 3}},
        ListCase{"WithoutABarNoRange", "RangeSettingsDigitsCounts=\"7:1:3\"", {}, {}, -1, {}},
        ListCase{"NothingGiven", "", {}, {}, -1, {}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// The flag and the colour are checked separately because an unreadable colour still sets the flag.
struct ColorCase
{
    const char* name;
    const char* attribute;
    bool hasColor;
    qint32 color;
};

class PreferredColorTest : public MeasurementTest, public ::testing::WithParamInterface<ColorCase>
{
};

TEST_P(PreferredColorTest, ReadsCNotationAndMarksAnUnreadableColourAsNone)
{
    NorvaMeasurement& m =
        Single(QStringLiteral("<Measurement ID=\"1\" %1/>").arg(QString::fromUtf8(GetParam().attribute)));
    EXPECT_EQ(m.HasPreferredColor(), GetParam().hasColor);
    EXPECT_EQ(m.GetPreferredColor(), GetParam().color);
}

// The prefix picks the base: "017" is octal, 1*8 + 7 = 15. 0xFF00FF00 does not fit a positive
// qint32, so the expected number is the negative one with the same bits. "red" and a missing
// attribute both give -1, and it is the flag that tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Colors, PreferredColorTest,
    ::testing::Values(ColorCase{"Hexadecimal", "PreferredColor=\"0xFF00FF00\"", true, qint32(0xFF00FF00)},
                      ColorCase{"Octal", "PreferredColor=\"017\"", true, 15},
                      ColorCase{"Decimal", "PreferredColor=\"255\"", true, 255},
                      ColorCase{"Garbage", "PreferredColor=\"red\"", true, -1},
                      ColorCase{"Absent", "", false, -1}),
    [](const ::testing::TestParamInfo<ColorCase>& info) { return std::string(info.param.name); });

// The prepare step receives the listener too, because the Unsubscribed case needs it to remove its
// handler.
struct SilenceCase
{
    const char* name;
    std::function<void(NorvaMeasurement&, NorvaHardware&, NewDataListener&)> prepare;
    bool raised;
};

class NewDataTest : public MeasurementTest, public ::testing::WithParamInterface<SilenceCase>
{
};

TEST_P(NewDataTest, RaisesOnlyForAnAvailableSwitchedOnHeardMeasurementThatIsNotPaused)
{
    FakeMeasurementSensor& sensor = Sensor(kReader);
    NorvaMeasurement& m = *sensor.Measurement(1);
    NewDataListener listener;
    // The handler is added before the prepare step runs, so that a case is able to take it away
    // again.
    m.NewData.AddHandler(MakeDelegate(&listener, &NewDataListener::OnNewData));
    GetParam().prepare(m, *hardware, listener);
    sensor.Configure(16, true);
    sensor.Decode(Doubles({1.5, 2.5}), 3.0);
    if (GetParam().raised) {
        EXPECT_EQ(listener.values, std::vector<double>({1.5, 2.5}));
        // The first record carries the start time 3.0 and the second comes one sample period of
        // 0.05 later.
        EXPECT_EQ(listener.times, std::vector<double>({3.0, 3.05}));
        // Both records arrive in a single event, and the sender is the data stream provider of the
        // measurement.
        ASSERT_EQ(listener.senders.size(), 1u);
        EXPECT_EQ(listener.senders[0], m.GetDataStreamProvider());
    } else {
        EXPECT_TRUE(listener.values.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, NewDataTest,
    ::testing::Values(
        SilenceCase{"Heard", [](NorvaMeasurement&, NorvaHardware&, NewDataListener&) {}, true},
        SilenceCase{"Internal",
                    [](NorvaMeasurement& m, NorvaHardware&, NewDataListener&) { m.SetInternal(true); },
                    false},
        SilenceCase{"Unavailable",
                    [](NorvaMeasurement& m, NorvaHardware&, NewDataListener&) { m.SetAvailable(false); },
                    false},
        SilenceCase{"SwitchedOff",
                    [](NorvaMeasurement& m, NorvaHardware&, NewDataListener&) { m.SetSwitchedOff(true); },
                    false},
        SilenceCase{"PausedForTheRun",
                    [](NorvaMeasurement&, NorvaHardware& h, NewDataListener&) {
                        h.SetNewDataPaused(true);
                        // The pause has to be captured before it acts. Setting the flag alone
                        // leaves the current run as it is, which the case PausedOnlyFromTheNextRun
                        // shows by still receiving data.
                        NorvaMeasurement::CaptureNewDataPause(&h.GetSensorHost());
                    },
                    false},
        SilenceCase{"PausedOnlyFromTheNextRun",
                    [](NorvaMeasurement&, NorvaHardware& h, NewDataListener&) { h.SetNewDataPaused(true); },
                    true},
        SilenceCase{"Unsubscribed",
                    [](NorvaMeasurement& m, NorvaHardware&, NewDataListener& l) {
                        // A second delegate made from the same object and method is enough to
                        // remove the handler; the first one need not be kept.
                        m.NewData.RemoveHandler(MakeDelegate(&l, &NewDataListener::OnNewData));
                    },
                    false}),
    [](const ::testing::TestParamInfo<SilenceCase>& info) { return std::string(info.param.name); });

TEST_F(MeasurementTest, RenamingRaisesOnceAndOnlyForANewName)
{
    NorvaMeasurement& m = Single(QStringLiteral("<Measurement ID=\"1\" NameTag=\"Position\"/>"));
    NewDataListener listener;
    // The name event is raised by the hardware, not by the measurement, so the listener records
    // the argument to learn which measurement was renamed.
    hardware->MeasurementNameChanged.AddHandler(MakeDelegate(&listener, &NewDataListener::OnNameChanged));
    // Setting the name it already has must stay silent. The check comes before the real change, so
    // the single entry at the end belongs to "Distance".
    m.SetName(QStringLiteral("Position"));
    EXPECT_TRUE(listener.renamed.empty());
    m.SetName(QStringLiteral("Distance"));
    EXPECT_EQ(m.GetName(), QStringLiteral("Distance"));
    EXPECT_EQ(listener.renamed, std::vector<Zuzer::IMeasurement*>{&m});
}

TEST_F(MeasurementTest, EveryColourSetterRaisesWithTheOldAndNewState)
{
    NorvaMeasurement& m = Single(QStringLiteral("<Measurement ID=\"1\" PreferredColor=\"16\"/>"));
    NewDataListener listener;
    m.PreferredColorChanged.AddHandler(MakeDelegate(&listener, &NewDataListener::OnColor));
    // Three calls give three events. Dropping the flag keeps the colour at 16, and setting 32 does
    // not bring the flag back, so the last call finds the flag false and the colour already 32.
    m.SetHasPreferredColor(false);
    m.SetPreferredColor(32);
    m.SetPreferredColorState(true, 32);
    ASSERT_EQ(listener.colors.size(), 3u);
    EXPECT_TRUE(listener.colors[0].oldHas && !listener.colors[0].newHas);
    EXPECT_EQ(listener.colors[0].newColor, 16);
    EXPECT_EQ(listener.colors[1].oldColor, 16);
    EXPECT_EQ(listener.colors[1].newColor, 32);
    EXPECT_TRUE(!listener.colors[2].oldHas && listener.colors[2].newHas)
        << "raised even when the colour stays";
}

TEST_F(MeasurementTest, ARangeConstantSetsTheDigitsOfTheMeasurementsThatFollowIt)
{
    // Measurement 11 names 10 as its range source and must follow it, while 12 names 99 and must
    // not. The value 2 of the constant is the second in its list, hence index 1.
    FakeMeasurementSensor& sensor = Sensor(QStringLiteral(
        "<Measurement ID=\"10\" Type=\"Constant\" Value=\"2\" IsRange=\"1\" Values=\"Low:1:High:2\"/>"
        "<Measurement ID=\"11\" RangeSettingsDigitsCounts=\"10|1:3\"/>"
        "<Measurement ID=\"12\" RangeSettingsDigitsCounts=\"99|1:3\" Precision=\"5\"/>"));
    NorvaMeasurement& range = *sensor.Measurement(10);
    EXPECT_EQ(range.GetRangeIndex(), 1);
    // The lookup compares without tolerance. A value that is off by 1e-7 is in no range and gives
    // -1.
    range.SetValue(1.0000001);
    EXPECT_EQ(range.GetRangeIndex(), -1) << "only an exact value is found";
    NewDataListener listener;
    sensor.Measurement(11)->NumFmtDigitsCountChanged.AddHandler(
        MakeDelegate(&listener, &NewDataListener::OnDigits));
    // Index 1 picks the second of the counts 1 and 3, so the precision of measurement 11 becomes 3
    // and its event carries that number.
    for (const int id : {11, 12})
        sensor.Measurement(id)->ApplyRangeDigits(&range, 1, 0.0);
    EXPECT_EQ(sensor.Measurement(11)->GetPrecision(), 3.0);
    EXPECT_EQ(listener.digits, std::vector<int>{3});
    EXPECT_EQ(sensor.Measurement(12)->GetPrecision(), 5.0) << "another range source";
    // There are two counts, so index 2 has no entry. The precision of 3 from the earlier call is
    // kept instead of being reset.
    sensor.Measurement(11)->ApplyRangeDigits(&range, 2, 0.0);
    EXPECT_EQ(sensor.Measurement(11)->GetPrecision(), 3.0) << "an index beyond the counts";
}

// Pairs the two switches with the number they are saved as.
struct IseCase
{
    bool internal;
    bool switchedOff;
    int state;
};

class IseStateTest : public MeasurementTest, public ::testing::WithParamInterface<IseCase>
{
};

TEST_P(IseStateTest, TheStateSavesTwoBitsAndLoadsThemBack)
{
    // The IsISE attribute matters here, since a measurement without it is saved without
    // ConfiguredISEState, as the round-trip test below checks.
    const QString element = QStringLiteral("<Measurement ID=\"1\" IsISE=\"1\"/>");
    NorvaMeasurement& m = Single(element);
    m.SetInternal(GetParam().internal);
    m.SetSwitchedOff(GetParam().switchedOff);
    QDomDocument document;
    QDomElement saved = document.createElement(QStringLiteral("Measurement"));
    ASSERT_TRUE(m.Save(saved));
    EXPECT_EQ(saved.attribute(QStringLiteral("ConfiguredISEState")), QString::number(GetParam().state));

    // A fresh measurement from the same element starts from the datasheet's state, so the flags
    // checked below can come only from the saved element.
    NorvaMeasurement& loaded = Single(element);
    ASSERT_TRUE(loaded.Load(saved));
    EXPECT_EQ(loaded.IsInternal(), GetParam().internal);
    EXPECT_EQ(loaded.IsSwitchedOn(), !GetParam().switchedOff);
}

// The bits count the positive states: 1 stands for not internal and 2 for switched on. Not
// internal and switched on is therefore 1 + 2 = 3, and internal but switched on is 2.
INSTANTIATE_TEST_SUITE_P(States, IseStateTest,
                         ::testing::Values(IseCase{true, true, 0}, IseCase{false, false, 3},
                                           IseCase{true, false, 2}, IseCase{false, true, 1}));

TEST_F(MeasurementTest, TheSavedElementRoundTrips)
{
    // The three measurements are saved differently: a renamed reader with its sign flag, a
    // constant whose value goes into the element, and one whose value is left to the sensor.
    const QString elements = QStringLiteral(
        "<Measurement ID=\"1\" NameTag=\"Position\" Type=\"RawDigital\" DataSize=\"4\" CanChangeSign=\"1\"/>"
        "<Measurement ID=\"100\" Type=\"Constant\" Value=\"343.5\"/>"
        "<Measurement ID=\"101\" Type=\"Constant\" Value=\"5\" StoreValueOnSensor=\"1\"/>");
    FakeMeasurementSensor& first = Sensor(elements);
    first.Measurement(1)->SetName(QStringLiteral("Distance"));
    first.Measurement(1)->GetMacro()->SetChangeSign(true);
    // 331.25 has an exact binary form, and the check after loading compares for equality.
    first.Measurement(100)->SetValue(331.25);
    first.Measurement(101)->SetValue(7);
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Sensor"));
    std::map<int, QDomElement> saved;
    for (const int id : {1, 100, 101}) {
        saved[id] = document.createElement(QStringLiteral("Measurement"));
        // A QDomElement is a handle to a shared node, so what Save writes through the map entry
        // also appears under the root.
        root.appendChild(saved[id]);
        ASSERT_TRUE(first.Measurement(id)->Save(saved[id]));
    }
    EXPECT_EQ(saved[1].attribute(QStringLiteral("ChangeSign")), QStringLiteral("TRUE"));
    EXPECT_FALSE(saved[1].hasAttribute(QStringLiteral("ConfiguredISEState")));
    EXPECT_FALSE(saved[101].hasAttribute(QStringLiteral("Value"))) << "the sensor keeps that value";

    FakeMeasurementSensor& second = Sensor(elements);
    for (const int id : {1, 100, 101})
        ASSERT_TRUE(second.Measurement(id)->Load(saved[id]));
    EXPECT_EQ(second.Measurement(1)->GetName(), QStringLiteral("Distance"));
    EXPECT_EQ(second.Measurement(1)->GetEUID(), first.Measurement(1)->GetEUID());
    EXPECT_TRUE(second.Measurement(1)->GetMacro()->GetChangeSign());
    EXPECT_EQ(second.Measurement(100)->GetValue(), 331.25);
    // The 7 was not written to the element, so the second sensor still shows the 5 of its
    // datasheet.
    EXPECT_EQ(second.Measurement(101)->GetValue(), 5.0);

    // A document's reader keeps the names of the datasheet.
    ZLocaleSettings::GetInstance().SetReadStoredNames(false);
    FakeMeasurementSensor& third = Sensor(elements);
    third.Measurement(1)->Load(saved[1]);
    // The setting belongs to a singleton, so it is turned on again right after the load; otherwise
    // later loads would ignore stored names too.
    ZLocaleSettings::GetInstance().SetReadStoredNames(true);
    EXPECT_EQ(third.Measurement(1)->GetName(), QStringLiteral("Position"));
    // A broken identity reads as none.
    saved[1].setAttribute(QStringLiteral("EUID"), QStringLiteral("not a uuid"));
    // This loads into a measurement that already has an identity. The unreadable text replaces it
    // with a null one rather than leaving the old one in place.
    third.Measurement(1)->Load(saved[1]);
    EXPECT_TRUE(third.Measurement(1)->GetEUID().isNull());
}

TEST_F(MeasurementTest, TheOxygenSensorsConstantLivesInTheSensorAndAFailedReadKeepsTheLastValue)
{
    // The sensor type 236 is what sends this constant to the device memory. It also needs a device
    // and a channel, which are set before the first access.
    FakeMeasurementSensor& sensor =
        Sensor(QStringLiteral("<Measurement ID=\"1\" Type=\"Constant\" Value=\"9\"/>"), 236);
    FakeSensorDevice device;
    sensor.device = &device;
    sensor.firstChannel = 2;
    NorvaMeasurement& m = *sensor.Measurement(1);

    // One SetValue makes two memory writes, the text "3" and then the float, both on channel 2.
    // 8.5 and 7.25 are exact as floats, so the comparisons can be for equality.
    m.SetValue(8.5);
    EXPECT_EQ(device.memoryWrites, QVector<QByteArray>({QByteArray("3"), FloatBytes(8.5f)}));
    EXPECT_EQ(device.channels, QVector<int>({2, 2}));
    // Setting the constant also tells the sensor to apply it, once.
    EXPECT_EQ(sensor.appliedConstants, std::vector<NorvaMeasurement*>{&m});

    // The earlier writes are cleared so that the single write which belongs to reading the value
    // stands out.
    device.memoryWrites.clear();
    device.memory = FloatBytes(7.25f);
    EXPECT_EQ(m.GetValue(), 7.25);
    EXPECT_EQ(device.memoryWrites, QVector<QByteArray>({QByteArray("6")}));

    device.failReads = true;
    MessageCapture capture;
    // When the device does not answer, the value of the last good read is returned and a line is
    // logged. A caller cannot tell from the number alone that it is old.
    EXPECT_EQ(m.GetValue(), 7.25) << "not 0: the value last known";
    EXPECT_TRUE(capture.GetLines().join('\n').contains("could not be read"));
    device.failReads = false;
    // Two bytes cannot hold a 4-byte float, so the answer is refused as a whole and not padded
    // with zeros.
    device.memory = QByteArray(2, '\0');
    EXPECT_EQ(m.GetValue(), 7.25) << "a short answer is no reading either";
}

TEST_F(MeasurementTest, AConstantOfACalibrationScalesItsSourcesSecondPointAndAZeroIsIgnored)
{
    // The constant has no value of its own here: CalibrationID points to the calibration, and the
    // value is worked out from that macro's second point. The parameters 0,0,2,10 give 10 / 2 = 5.
    FakeMeasurementSensor& sensor =
        Sensor(QStringLiteral("<Measurement ID=\"20\" Type=\"Constant\" Value=\"1\" CalibrationID=\"21\"/>"
                              "<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"8\" Internal=\"1\"/>"
                              "<Measurement ID=\"21\" Type=\"UserCal\" Inputs=\"0\" Params=\"0,0,2,10\"/>"));
    NorvaMeasurement& constant = *sensor.Measurement(20);
    NorvaMeasurementMacro& source = *sensor.Measurement(21)->GetMacro();
    // Setting 5 puts the first number of the second point at 10 / 5 = 2, and reading gives 10 / 2
    // = 5 again. Zero is ignored because it would be the divisor.
    constant.SetValue(5);
    EXPECT_EQ(source.GetParameter(2), 2.0);
    EXPECT_EQ(constant.GetValue(), 5.0);
    constant.SetValue(0);
    EXPECT_EQ(source.GetParameter(2), 2.0);
    // Puts the zero straight into the macro, past the check in SetValue, to reach the division on
    // the reading side; the value is then 0 rather than infinite.
    source.SetParameter(2, 0);
    EXPECT_EQ(constant.GetValue(), 0.0) << "no division by a zero point";
}

TEST_F(MeasurementTest, AStoredValueIsWrittenToTheSensorAndErasedWhenResetFromTheDatasheet)
{
    FakeMeasurementSensor& sensor =
        Sensor(QStringLiteral("<Measurement ID=\"102\" Type=\"Constant\" Value=\"1\"/>"), 2033);
    FakeSensorDevice device;
    sensor.device = &device;
    NorvaMeasurement& m = *sensor.Measurement(102);
    m.SetValue(4);
    // Without a channel the value is not sent to the device. Channel 0 is a valid one, so the same
    // call after it is set stores the 4.
    EXPECT_TRUE(device.storedValues.isEmpty()) << "not on a channel";
    sensor.firstChannel = 0;
    m.SetValue(4);
    EXPECT_EQ(device.storedValues, QVector<double>{4});

    // 2033 has no datasheet in the set: nothing is reset or erased.
    m.ResetValueFromDatasheet();
    EXPECT_EQ(device.erasures, 0);
    EXPECT_EQ(m.GetValue(), 4.0);

    // The element says 300, but the reset brings 343.5, so the value comes from the datasheet set
    // for type 1001 and not from the element the sensor was created with. The 1 is set first so
    // that the reset has something to undo.
    FakeMeasurementSensor& motion =
        Sensor(QStringLiteral("<Measurement ID=\"100\" Type=\"Constant\" Value=\"300\"/>"), 1001);
    motion.Measurement(100)->SetValue(1);
    motion.Measurement(100)->ResetValueFromDatasheet();
    EXPECT_EQ(motion.Measurement(100)->GetValue(), 343.5);
}

TEST_F(MeasurementTest, TimingFollowsTheMacroTheSensorAndTheAveraging)
{
    // The second measurement reads the first through a Period macro, whose values do not come at a
    // fixed rate. It therefore reports a sample period of 0 while its input reports 0.05.
    FakeMeasurementSensor& sensor =
        Sensor(kReader + QStringLiteral("<Measurement ID=\"2\" Type=\"Period\" Inputs=\"1\"/>"));
    NorvaMeasurement& reader = *sensor.Measurement(1);
    EXPECT_EQ(reader.GetSamplePeriod(), 0.05);
    EXPECT_DOUBLE_EQ(reader.GetHundredthSamplePeriod(), 0.0005);
    EXPECT_TRUE(reader.IsOnSampleGrid());
    EXPECT_EQ(sensor.Measurement(2)->GetSamplePeriod(), 0.0) << "periods come when they come";
    ASSERT_TRUE(reader.SetAveragingCount(3));
    EXPECT_FALSE(reader.IsOnSampleGrid());
    // The averaging is taken off again first, so that the start time alone is what moves the
    // reader off the grid. At 0.05 a sample, 0.25 is five whole periods, and still it does not
    // count.
    reader.SetAveragingCount(0);
    sensor.startTime = 0.25;
    EXPECT_FALSE(reader.IsOnSampleGrid());
}

TEST_F(MeasurementTest, TheCurrentValueIsTheDecodedOneWhileSamplingAndTheSensorsReadingOtherwise)
{
    FakeMeasurementSensor& sensor = Sensor(kReader);
    NorvaMeasurement& m = *sensor.Measurement(1);
    // The sensor's own reading and the decoded value differ, so the result shows which of them was
    // used.
    sensor.currentReading = 1.25;
    sensor.Configure(4, true);
    sensor.Decode(Doubles({6.5}), 0.0);
    // Decoding 6.5 is not enough: until sampling starts, the current value is the sensor's
    // reading. After the start the 6.5 decoded earlier is returned, so starting does not discard
    // it.
    EXPECT_EQ(m.GetCurrentValue(), 1.25);
    ASSERT_EQ(hardware->StartSampling(false), Zuzer::ZuzerError::Ok);
    EXPECT_EQ(m.GetCurrentValue(), 6.5);
    EXPECT_EQ(m.GetCalibrationInfo()->GetCalibratedValue(), 6.5);
    // Ends the run that was started above, so the hardware is not torn down while sampling.
    hardware->StopSampling(false, false);
}

TEST_F(MeasurementTest, APhotogateSpacingIsOfNoUseBehindTheAdaptersOwnTimers)
{
    FakeMeasurementSensor& sensor =
        Sensor(QStringLiteral("<Measurement ID=\"1\" IsPhotogateSpacing=\"1\"/>"));
    NorvaMeasurement& m = *sensor.Measurement(1);
    // The comma sets the port before IsUsable is called, so a single measurement can be asked
    // again for each port and the answer has to follow the change.
    for (const int port : {-1, 1000})
        EXPECT_TRUE((sensor.adapterPortSensorId = port, m.IsUsable())) << port;
    for (const int port : {266, 2055})
        EXPECT_FALSE((sensor.adapterPortSensorId = port, m.IsUsable())) << port;
}

TEST_F(MeasurementTest, AFramePastTheWindowCompletesTheSensorsFrame)
{
    FakeMeasurementSensor& sensor = Sensor(kReader);
    NorvaMeasurement& m = *sensor.Measurement(1);
    // A reader that takes its value straight from the record has no input measurement, so callers
    // must expect null here.
    EXPECT_EQ(m.GetFirstInputMeasurement(), nullptr);
    // The mark is passed on to the sensor, and it is the sensor's frame that is then complete.
    m.MarkFrameComplete();
    EXPECT_TRUE(sensor.IsFrameComplete());
}

} // namespace
