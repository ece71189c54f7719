/*
 * Checks how a macro list orders the measurement macros of a sensor and runs them over blocks of
 * sample records and over digital events. The tests build a fake sensor from measurement XML, feed
 * it bytes or events, and read back the values, times and hand-over counts its macro owners
 * recorded. An equation attached after the build binds its inputs only when ResolveMacroInputs
 * runs again, so that call comes before any reset or decode. Stub equations and a stub timer test
 * count the calls they get, which lets a test tell by which path a value was made.
 */
#include "MacroFixture.h"

#include "Hardware/Macros/INorvaMacroEquation.h"
#include "Hardware/Macros/INorvaTimerTest.h"
#include "Hardware/Macros/LinearCalibration.h"
#include "Hardware/Macros/MacroDecodeContext.h"
#include "Hardware/Macros/NorvaMacroDerivative.h"
#include "Hardware/Macros/NorvaMacroSelect.h"
#include "Hardware/Macros/PolynomialCalibrationSet.h"
#include "Hardware/NorvaDigitalEvent.h"
#include "support/MessageCapture.h"
#include "support/RecordByRecordDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The pointers stay owned by the sensor's owners, so the sensor must outlive the result. They
// follow the order of the owners, not the order in which the list decodes, which is what
// ResolveMacroInputs has to work out.
std::vector<NorvaMeasurementMacro*> MacrosOf(const FakeMacroSensor& sensor)
{
    std::vector<NorvaMeasurementMacro*> macros;
    for (const auto& owner : sensor.owners)
        macros.push_back(owner->macro.get());
    return macros;
}

// Reads the decode order from the list itself, so it shows the result of the sorting where
// MacrosOf shows its input.
std::vector<int> OrderOf(const NorvaMacroList& list)
{
    std::vector<int> ids;
    for (const NorvaMeasurementMacro* macro : list.GetMacros())
        ids.push_back(macro->GetOwner()->GetID());
    return ids;
}

TEST(NorvaMacroList, RecordKOfABlockIsDecodedAtStartPlusKPeriods)
{
    auto sensor =
        SensorOf(QStringLiteral("<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"4\"/>"), 0.01);
    QByteArray block;
    for (int k = 0; k < 10; ++k)
        block += Int32s({k * 100});
    EXPECT_EQ(sensor->Decode(block, 2.0), 1);
    const FakeMacroOwner& owner = *sensor->Owner(0);
    ASSERT_EQ(owner.times.size(), 10u);
    for (int k = 0; k < 10; ++k) {
        // The comparison is exact on purpose: the time has to come from start plus k times the
        // period. Adding the period record after record would gather rounding error and could
        // differ in the last bits.
        EXPECT_EQ(owner.times[size_t(k)], 2.0 + k * 0.01);
        EXPECT_EQ(owner.values[size_t(k)], k * 100);
    }
    EXPECT_EQ(owner.handOvers, std::vector<int>{10}) << "one hand-over at the end of the block";
}

// The list decodes a block macro by macro; every step must see what it would
// see record by record: its inputs' pairs of the same record, the time and
// bytes of that record, and the reference of its calibration at that record.
TEST(NorvaMacroList, DecodingMacroByMacroHandsOverWhatDecodingRecordByRecordDoes)
{
    // Only measurements 0, 2 and 10 read bytes, 2 + 1 + 4, so a record is 7 bytes long. The others
    // compute from those, some through several steps: 6 differentiates 5, which joins 3 and 1,
    // which read 2 and 0.
    const QString measurements = QStringLiteral(
        "<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"2\" Internal=\"1\"/>"
        "<Measurement ID=\"1\" Type=\"UserCal\" Inputs=\"0\" Params=\"0,0,65535,10\" Limits=\"1,9\"/>"
        "<Measurement ID=\"2\" Type=\"RawDigital\" DataSize=\"1\" TwosComp=\"1\"/>"
        "<Measurement ID=\"3\" Type=\"LinearConv\" Inputs=\"2\" Params=\"2,-1\"/>"
        "<Measurement ID=\"4\" Type=\"Select\" Inputs=\"1,3\"/>"
        "<Measurement ID=\"5\" Type=\"TwoInputVector\" Inputs=\"3,1\"/>"
        "<Measurement ID=\"6\" Type=\"Derivative\" Inputs=\"5\"/>"
        "<Measurement ID=\"7\" Type=\"USoundPos\" Inputs=\"0\" Params=\"343\"/>"
        "<Measurement ID=\"8\" Type=\"Rate\" Inputs=\"2\" Params=\"0.03,2\"/>"
        "<Measurement ID=\"9\" Type=\"LinearConv\" Inputs=\"2\" Params=\"1,0\"/>"
        "<Measurement ID=\"10\" Type=\"RawDigital\" DataSize=\"4\"/>"
        "<Measurement ID=\"11\" Type=\"Constant\" Value=\"4\"/>"
        "<Measurement ID=\"12\" Type=\"UserCal\" Inputs=\"0\" Params=\"0,-3,65535,10\"/>"
        "<Measurement ID=\"13\" Type=\"Derivative\" Inputs=\"12\"/>");
    // Two sensors built alike: the first decodes whole blocks, the second gets the same bytes
    // record by record and serves as the reference.
    std::unique_ptr<FakeMacroSensor> sensors[] = {SensorOf(measurements, 0.01), SensorOf(measurements, 0.01)};
    for (auto& sensor : sensors) {
        // A correction of measurement 9 against measurement 3, an average and
        // a sign change: the hooks of a step that read another macro.
        NorvaMeasurementMacro& corrected = *sensor->Owner(9)->macro;
        // The correction makes measurement 9 read measurement 3 as its reference, although its
        // Inputs attribute names only measurement 2.
        auto set = std::make_unique<PolynomialCalibrationSet>(&corrected, 3);
        set->SetCorrection({0.5, 0.25}, 1.0, 1.0);
        corrected.SetPolynomialCalibration(std::move(set));
        sensor->Owner(3)->macro->SetAveraging(3);
        sensor->Owner(10)->macro->SetCanChangeSign(true);
        sensor->Owner(10)->macro->SetChangeSign(true);
        static_cast<NorvaMacroSelect&>(*sensor->Owner(4)->macro).SelectInput(1);
        // Resolved again after the correction is in place, so that the list is ordered with the
        // reference to measurement 3 known.
        ASSERT_TRUE(sensor->list.ResolveMacroInputs(MacrosOf(*sensor)));
        sensor->Configure(8, true);
        sensor->list.ResetMacros();
    }
    QByteArray block;
    // Builds 40 records in list order: the 16-bit value, the byte, then the 32-bit value. The
    // largest 16-bit value is 39 * 1601 = 62439, so it does not wrap, while the byte wraps at 256
    // and, read as two's complement, changes sign. Every fifth 32-bit value is 0.
    for (int k = 0; k < 40; ++k)
        block += LittleEndianRecords<quint16>({quint16(k * 1601)}) + Bytes({(k * 37) % 256}) +
                 Int32s({k % 5 == 0 ? 0 : k * 1000});
    // The second round starts at 0.4, just where the 40 records of 0.01 end, so it continues the
    // first one without a reset and any state kept between blocks is compared too.
    for (const double start : {0.0, 0.4}) {
        // The 40 records are split into blocks of 25 and 15. The second block starts 25 * 0.01 =
        // 0.25 later, so the times run on without a gap, and a macro that looks back over earlier
        // records has to carry its state across the split.
        sensors[0]->Decode(block.left(7 * 25), start);
        DecodeRecordByRecord(sensors[1]->list, reinterpret_cast<const uchar*>(block.constData()), 7 * 25,
                             0.01, start, false);
        sensors[0]->Decode(block.mid(7 * 25), start + 0.25);
        DecodeRecordByRecord(sensors[1]->list, reinterpret_cast<const uchar*>(block.constData()) + 7 * 25,
                             block.size() - 7 * 25, 0.01, start + 0.25, false);
    }
    // Compares the last state of each macro as well as its recorded pairs, because later steps and
    // later blocks build on that state.
    for (size_t i = 0; i < sensors[0]->owners.size(); ++i) {
        const FakeMacroOwner& a = *sensors[0]->owners[i];
        const FakeMacroOwner& b = *sensors[1]->owners[i];
        EXPECT_EQ(a.values, b.values) << "measurement " << a.GetID();
        EXPECT_EQ(a.times, b.times) << "measurement " << a.GetID();
        EXPECT_EQ(a.handOvers, b.handOvers) << "measurement " << a.GetID();
        EXPECT_EQ(a.macro->HasValue(), b.macro->HasValue()) << "measurement " << a.GetID();
        EXPECT_EQ(a.macro->GetY(), b.macro->GetY()) << "measurement " << a.GetID();
    }
    // Two empty results would also compare equal, so these lines make sure that the corrected
    // measurement and both derivatives did produce values.
    EXPECT_FALSE(sensors[0]->Owner(9)->values.empty());
    EXPECT_FALSE(sensors[0]->Owner(6)->values.empty());
    EXPECT_FALSE(sensors[0]->Owner(13)->values.empty());
    // The first sensor was given four blocks, so more than four hand-overs show that measurement
    // 12 also handed over within a block and not just at its end.
    EXPECT_GT(sensors[0]->Owner(12)->handOvers.size(), 4u);
}

TEST(NorvaMacroList, ABlockWithATrailingPartialRecordDecodesOnlyTheWholeOnes)
{
    // Has to exist before the decode, or the message about the dropped bytes would not be
    // captured.
    MessageCapture capture;
    auto sensor = SensorOf(QStringLiteral("<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"2\"/>"
                                          "<Measurement ID=\"1\" Type=\"RawDigital\" DataSize=\"2\"/>"));
    // Eleven bytes hold two records of 4 bytes and a rest of 3. Each record gives its first two
    // bytes to measurement 0 and the next two to measurement 1, so the 5 in the rest must not show
    // up as a value.
    sensor->Decode(Bytes({1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6}), 0.0);
    EXPECT_EQ(sensor->Owner(0)->values, (std::vector<double>{1, 3}));
    EXPECT_EQ(sensor->Owner(1)->values, (std::vector<double>{2, 4}));
    EXPECT_TRUE(
        capture.GetLines().contains(QStringLiteral("Dropped 3 bytes of a partial 4-byte sample record")));
    // Also shows that the rest of the last block is not kept: its 3 bytes joined to these 3 would
    // make 6, enough for another record and a third value.
    sensor->Decode(Bytes({1, 0, 2}), 0.0);
    EXPECT_EQ(sensor->Owner(0)->values.size(), 2u) << "a block shorter than a record decodes nothing";
}

TEST(NorvaMacroList, AListThatReadsNoBytesDecodesABlockInOneStep)
{
    auto sensor = SensorOf(QStringLiteral("<Measurement ID=\"100\" Type=\"Constant\" Value=\"343\"/>"));
    // With a record size of 0 the length of a block cannot be turned into a number of records, so
    // the five bytes below count as one step at the start time of the block.
    EXPECT_EQ(sensor->list.RecordSize(), 0);
    sensor->Decode(Bytes({1, 2, 3, 4, 5}), 1.0);
    EXPECT_EQ(sensor->Owner(100)->values, std::vector<double>{343});
    EXPECT_EQ(sensor->Owner(100)->times, std::vector<double>{1.0});
    sensor->Decode(QByteArray(), 1.0);
    EXPECT_EQ(sensor->Owner(100)->values.size(), 1u) << "an empty block is no step";
}

// The XML names the macros in the reverse of the order they need: 3 reads 2, and 2 reads 1 and 0.
TEST(NorvaMacroList, EveryMacroComesAfterTheMacrosItReads)
{
    auto sensor =
        SensorOf(QStringLiteral("<Measurement ID=\"3\" Type=\"LinearConv\" Inputs=\"2\" Params=\"10,0\"/>"
                                "<Measurement ID=\"2\" Type=\"TwoInputVector\" Inputs=\"1,0\"/>"
                                "<Measurement ID=\"1\" Type=\"RawDigital\" DataSize=\"1\"/>"
                                "<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"1\"/>"));
    ASSERT_TRUE(sensor->accepted);
    // The two readers have no inputs and keep the order of the XML, 1 before 0. The vector and the
    // conversion move behind what they read.
    EXPECT_EQ(OrderOf(sensor->list), (std::vector<int>{1, 0, 2, 3}));
    EXPECT_EQ(sensor->list.FindMacroByMeasurementId(2), sensor->Owner(2)->macro.get());
    EXPECT_EQ(sensor->list.FindMacroByMeasurementId(9), nullptr);
    // The readers take the record's bytes in list order.
    sensor->Decode(Bytes({3, 4}), 0.0);
    // Measurement 1 comes first in the list and takes the byte 3, which leaves 4 for measurement
    // 0. The vector of 3 and 4 has length 5, and the conversion with gain 10 makes it 50.
    EXPECT_EQ(sensor->Owner(1)->values, std::vector<double>{3});
    EXPECT_EQ(sensor->Owner(3)->values, std::vector<double>{50});
}

// The measurements are added after a one-byte measurement 0 that is valid by itself, so a refusal
// comes from them alone. The logged text has to match a whole captured line, and the name becomes
// part of the test's name.
struct RefusalCase
{
    const char* name;
    const char* measurements;
    const char* logged;
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P(RefusalTest, InputsThatCannotBeMetRefuseTheSensorAndLeaveNothingToDecode)
{
    const RefusalCase& c = GetParam();
    MessageCapture capture;
    auto sensor = SensorOf(QStringLiteral("<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"1\"/>") +
                           QLatin1String(c.measurements));
    EXPECT_FALSE(sensor->accepted);
    // A refusal is complete: the valid measurement 0 is dropped from the list too, so the record
    // size falls to 0.
    EXPECT_EQ(sensor->list.GetCount(), 0);
    EXPECT_EQ(sensor->list.RecordSize(), 0);
    for (const auto& owner : sensor->owners)
        EXPECT_TRUE(owner->macro->GetInputs().empty()) << "no macro keeps an input it could loop through";
    EXPECT_TRUE(capture.GetLines().contains(QLatin1String(c.logged)))
        << capture.GetLines().join('\n').toStdString();
    // Even asked to, the refused list decodes nothing.
    sensor->list.ProcessSampleBuffer(reinterpret_cast<const uchar*>("\x01\x02"), 2, 0.1, 0.0, false);
    // The call above passes two bytes, enough for two records of measurement 0, so a list that had
    // kept just its valid macro would be noticed here.
    for (const auto& owner : sensor->owners)
        EXPECT_TRUE(owner->values.empty());
}

// The cases cover an id that is not there, cycles of two macros and of one, and too few inputs. In
// the vector case both ids exist and the repeated 0 counts twice, so 2 inputs are reported against
// the 3 needed. The names hold only letters because the test framework does not accept spaces or
// punctuation in them.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusalTest,
    ::testing::Values(RefusalCase{"MissingInput", "<Measurement ID=\"1\" Type=\"LinearConv\" Inputs=\"7\"/>",
                                  "Measurement 1 reads measurement 7, which its sensor does not have"},
                      RefusalCase{"TwoMacrosReadEachOther",
                                  "<Measurement ID=\"1\" Type=\"LinearConv\" Inputs=\"2\"/>"
                                  "<Measurement ID=\"2\" Type=\"LinearConv\" Inputs=\"1\"/>",
                                  "The inputs of 2 measurements of the sensor form a cycle"},
                      RefusalCase{"AMacroReadsItself",
                                  "<Measurement ID=\"1\" Type=\"Derivative\" Inputs=\"1\"/>",
                                  "The inputs of 1 measurements of the sensor form a cycle"},
                      RefusalCase{"TooFewInputs", "<Measurement ID=\"1\" Type=\"UserCal\"/>",
                                  "Measurement 1 names 0 inputs where its type reads 1"},
                      RefusalCase{"TooFewForAVector",
                                  "<Measurement ID=\"1\" Type=\"ThreeInputVector\" Inputs=\"0,0\"/>",
                                  "Measurement 1 names 2 inputs where its type reads 3"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// An equation that doubles the value of the measurement its text names.
class DoublingEquation : public INorvaMacroEquation
{
public:
    explicit DoublingEquation(QString text) : m_text(std::move(text)) {}
    QString GetText() const override { return m_text; }
    // Binds every name in brackets, as an equation does; reads the first.
    bool ResolveInputs(const std::function<NorvaMeasurementMacro*(int)>& lookup) override
    {
        // Cleared first because the inputs may be resolved more than once, and a failed attempt
        // must not leave the input of an earlier one bound.
        m_input = nullptr;
        // For "[3] * 2 + [ 3 ]" the brackets open at 0 and at 10. The text between them is "3" and
        // " 3 ", and trimming makes both the id 3.
        for (int open = m_text.indexOf(QLatin1Char('[')); open >= 0;
             open = m_text.indexOf(QLatin1Char('['), open + 1)) {
            const int close = m_text.indexOf(QLatin1Char(']'), open);
            // Each name is looked up, even one seen before, since the lookups are how the macro
            // learns its input ids. Two brackets naming 3 therefore give the ids 3 and 3.
            NorvaMeasurementMacro* input = lookup(m_text.mid(open + 1, close - open - 1).trimmed().toInt());
            // An unknown id fails the whole equation, which in turn makes ResolveMacroInputs
            // refuse the sensor.
            if (!input)
                return false;
            if (!m_input)
                m_input = input;
        }
        return m_input != nullptr;
    }
    void Reset() override { ++resets; }
    // Passes on the x of the input and doubles its y. The period is noted before the check for a
    // value, so a test can read it even after a step that gave no pair.
    bool Evaluate(double& x, double& y, const MacroDecodeContext& context) override
    {
        periodSeen = context.equationPeriod;
        if (!m_input || !m_input->HasValue())
            return false;
        x = m_input->GetX();
        y = 2 * m_input->GetY();
        return true;
    }
    bool HasUniformTiming() const override { return true; }
    bool IsOnSampleGrid() const override { return false; }

    int resets = 0;
    double periodSeen = 0.0;

private:
    QString m_text;
    // Not owned: it points to a macro that belongs to the sensor, as handed out by the lookup.
    NorvaMeasurementMacro* m_input = nullptr;
};

TEST(NorvaMacroList, AnEquationReadsTheMeasurementsItsBracketsName)
{
    auto sensor = SensorOf(QStringLiteral("<Measurement ID=\"5\" Equation=\"placeholder\"/>"
                                          "<Measurement ID=\"3\" Type=\"RawDigital\" DataSize=\"1\"/>"),
                           0.25);
    NorvaMeasurementMacro& macro = *sensor->Owner(5)->macro;
    auto equation = std::make_unique<DoublingEquation>(QStringLiteral("[3] * 2 + [ 3 ]"));
    // The macro takes ownership on the next line, so this pointer is good only until another
    // equation is attached. The test does not use it after that.
    DoublingEquation* doubling = equation.get();
    macro.AttachEquation(std::move(equation));
    ASSERT_TRUE(sensor->list.ResolveMacroInputs(MacrosOf(*sensor)));
    EXPECT_EQ(macro.GetInputIds(), (std::vector<int>{3, 3})) << "ids from the brackets, with no \"Inputs\"";
    EXPECT_EQ(OrderOf(sensor->list), (std::vector<int>{3, 5}));
    // Resolving a second time has to start the ids afresh; adding to them would give four ids
    // instead of two.
    ASSERT_TRUE(sensor->list.ResolveMacroInputs(MacrosOf(*sensor)));
    EXPECT_EQ(macro.GetInputIds().size(), 2u) << "ordering again adds no ids twice";

    sensor->list.ResetMacros();
    EXPECT_EQ(doubling->resets, 1);
    // The byte 21 goes through measurement 3 and comes out doubled as 42. The equation must see
    // 0.25, the period the sensor was built with.
    sensor->Decode(Bytes({21}), 0.5);
    EXPECT_EQ(sensor->Owner(5)->values, std::vector<double>{42});
    EXPECT_EQ(doubling->periodSeen, 0.25);
    EXPECT_FALSE(macro.IsOnSampleGrid()) << "the equation answers";

    // An id no measurement has refuses the sensor.
    macro.AttachEquation(std::make_unique<DoublingEquation>(QStringLiteral("[4]")));
    EXPECT_FALSE(sensor->list.ResolveMacroInputs(MacrosOf(*sensor)));
}

// The ids an equation reads are those it binds as it reads its own text, so
// a malformed name still puts the equation after the measurement it reads
// and keeps that measurement's column for the block.
TEST(NorvaMacroList, AnEquationComesAfterWhatItReadsEvenWhereItsTextIsMalformed)
{
    // The bracket is not closed, so a search for complete bracket pairs would find no id here. The
    // equation still binds measurement 2, and the id has to come from that binding.
    const QString measurements = QStringLiteral("<Measurement ID=\"0\" Equation=\"[2 * 3\"/>"
                                                "<Measurement ID=\"2\" Type=\"RawDigital\" DataSize=\"1\"/>");
    std::unique_ptr<FakeMacroSensor> sensors[] = {SensorOf(measurements, 0.1), SensorOf(measurements, 0.1)};
    for (auto& sensor : sensors) {
        ASSERT_TRUE(sensor->list.ResolveMacroInputs(MacrosOf(*sensor)));
        sensor->Configure(16, true);
        sensor->list.ResetMacros();
    }
    // The id is 2, the number right after the bracket; the 3 is a plain factor and must not become
    // an input.
    EXPECT_EQ(sensors[0]->Owner(0)->macro->GetInputIds(), std::vector<int>{2});
    EXPECT_EQ(OrderOf(sensors[0]->list), (std::vector<int>{2, 0}));
    const QByteArray block = Bytes({1, 2, 3, 4, 5});
    sensors[0]->Decode(block, 1.0);
    DecodeRecordByRecord(sensors[1]->list, reinterpret_cast<const uchar*>(block.constData()), block.size(), 0.1,
                         1.0, false);
    // If the equation ran before its input, or the input's column were not kept, the block decode
    // would work on other values than the record by record one. The count of 5 rules out that both
    // agree by giving nothing.
    EXPECT_EQ(sensors[0]->Owner(0)->values, sensors[1]->Owner(0)->values);
    EXPECT_EQ(sensors[0]->Owner(0)->values.size(), 5u);
}

// An equation of twice measurement 3 that can compute a whole block from the
// column of measurement 3; it counts how it was asked.
class BlockDoublingEquation : public INorvaMacroEquation
{
public:
    QString GetText() const override { return QStringLiteral("[3]"); }
    bool ResolveInputs(const std::function<NorvaMeasurementMacro*(int)>& lookup) override
    {
        m_input = lookup(3);
        return m_input != nullptr;
    }
    void Reset() override {}
    // Uses m_input without a check, so ResolveInputs must have succeeded before. y is written even
    // if the input has no value; the return value decides whether it counts.
    bool Evaluate(double&, double& y, const MacroDecodeContext&) override
    {
        ++steps;
        y = 2 * m_input->GetY();
        return m_input->HasValue();
    }
    // Fills y and the value flags for all records from the input's columns. x is left alone, and
    // the test below still expects each pair at the time of its record. The call is counted before
    // the column check, so a refused request shows up as well.
    bool EvaluateBlock(qint64 records, double*, double* y, char* hasValue) override
    {
        ++blocks;
        // The columns can be read only if the input keeps them for this many records. Otherwise
        // nothing is written, and false says that the block was not computed.
        if (!m_input->KeepsColumnFor(records))
            return false;
        for (qint64 k = 0; k < records; ++k) {
            y[k] = 2 * m_input->GetColumnY()[k];
            hasValue[k] = m_input->GetColumnHasValue()[k];
        }
        return true;
    }
    bool HasUniformTiming() const override { return true; }
    bool IsOnSampleGrid() const override { return true; }

    int steps = 0;
    int blocks = 0;

private:
    NorvaMeasurementMacro* m_input = nullptr;
};

TEST(NorvaMacroList, AnEquationThatComputesABlockAtOnceIsAskedOnceABlock)
{
    // Each case gives the number of block and single-step calls expected for one block of 4
    // records. Either the block is asked once and no step is taken, or limits force 4 steps and no
    // block call.
    struct BlockCase
    {
        const char* name;
        bool limits;
        int blocks;
        int steps;
    } cases[] = {{"without hooks, the block at once", false, 1, 0},
                 {"limits go record by record", true, 0, 4}};
    for (const BlockCase& c : cases) {
        auto sensor = SensorOf(QStringLiteral("<Measurement ID=\"3\" Type=\"RawDigital\" DataSize=\"1\"/>"
                                              "<Measurement ID=\"5\" Equation=\"placeholder\"/>"),
                               0.25);
        NorvaMeasurementMacro& macro = *sensor->Owner(5)->macro;
        auto equation = std::make_unique<BlockDoublingEquation>();
        BlockDoublingEquation* doubling = equation.get();
        macro.AttachEquation(std::move(equation));
        // The limits are wide enough to let 42 to 48 through, so both paths must give the same
        // pairs and only the call counts differ.
        if (c.limits)
            macro.SetLimits(-1000, 1000);
        ASSERT_TRUE(sensor->list.ResolveMacroInputs(MacrosOf(*sensor)));
        sensor->list.ResetMacros();
        sensor->Decode(Bytes({21, 22, 23, 24}), 0.5);
        EXPECT_EQ(doubling->blocks, c.blocks) << c.name;
        EXPECT_EQ(doubling->steps, c.steps) << c.name;
        // Each pair at its record's time, as record by record.
        EXPECT_EQ(sensor->Owner(5)->values, (std::vector<double>{42, 44, 46, 48})) << c.name;
        EXPECT_EQ(sensor->Owner(5)->times, (std::vector<double>{0.5, 0.75, 1.0, 1.25})) << c.name;
        // The last pair of the block must also be the macro's current value, whichever path
        // computed it.
        EXPECT_EQ(macro.GetY(), 48) << c.name;
    }
}

// A timer test that completes on every event of kind 1 and counts what it saw.
class EveryEdgeTest : public INorvaTimerTest
{
public:
    // The time is stored for events of any kind, but only kind 1 completes the test and makes the
    // macro report a value.
    bool Test(const NorvaDigitalEvent& event) override
    {
        ++offered;
        m_time = event.time;
        return event.kind == 1;
    }
    double ReportedTime() const override { return m_time; }
    double ReportedValue() const override { return 0.5; }
    void Restart() override { ++restarts; }
    // Counts only the forced calls, so other binding calls do not disturb the check after a reset.
    void BindChannels(bool force) override { forcedBinds += force ? 1 : 0; }

    int offered = 0;
    int restarts = 0;
    int forcedBinds = 0;

private:
    double m_time = 0.0;
};

TEST(NorvaMacroList, ADigitalEventIsOfferedToTheTimerTestsOnce)
{
    auto sensor = SensorOf(QStringLiteral("<Measurement ID=\"1\" TimerTest=\"B1B1\"/>"
                                          "<Measurement ID=\"2\" Type=\"RawDigital\" DataSize=\"1\"/>"));
    NorvaMeasurementMacro& timer = *sensor->Owner(1)->macro;
    auto test = std::make_unique<EveryEdgeTest>();
    EveryEdgeTest* edges = test.get();
    timer.AttachTimerTest(std::move(test));
    EXPECT_FALSE(timer.HasUniformTiming());
    EXPECT_FALSE(timer.IsOnSampleGrid());
    sensor->list.ResetMacros();
    EXPECT_EQ(edges->restarts, 1);
    EXPECT_EQ(edges->forcedBinds, 1);

    // The first field is the time and the last is the kind. Kind 1 completes the stub test, which
    // gives the value 0.5 at 1.25.
    NorvaDigitalEvent blocked{1.25, 0, nullptr, 1};
    EXPECT_EQ(sensor->list.ProcessDigitalEvent(blocked, 0.05), 2);
    EXPECT_EQ(sensor->Owner(1)->values, std::vector<double>{0.5});
    EXPECT_EQ(sensor->Owner(1)->times, std::vector<double>{1.25});
    // Two records follow the event. The timer macro is in the same list, so an event left pending
    // would be offered again here and add values.
    sensor->Decode(Bytes({9, 9}), 2.0);
    EXPECT_EQ(edges->offered, 1) << "the records after the event do not offer it again";
    EXPECT_EQ(sensor->Owner(1)->values.size(), 1u);
    // An event of kind 2 is offered but does not complete the test, so the offer count rises to 2
    // while the number of values stays at 1.
    NorvaDigitalEvent unblocked{2.5, 0, nullptr, 2};
    sensor->list.ProcessDigitalEvent(unblocked, 0.05);
    EXPECT_EQ(edges->offered, 2);
    EXPECT_EQ(sensor->Owner(1)->values.size(), 1u);
}

TEST(NorvaMacroList, ResettingGivesTheMotionPositionTheSpeedOfSoundConstant)
{
    // Only a position that is an ultrasound position takes it.
    struct Case
    {
        const char* positionType;
        double expected;
    } cases[] = {{"USoundPos", 331.5}, {"LinearConv", 343.0}};
    for (const Case& c : cases) {
        auto sensor =
            SensorOf(QStringLiteral("<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"4\"/>"
                                    "<Measurement ID=\"1\" Type=\"%1\" Inputs=\"0\" Params=\"343\"/>"
                                    "<Measurement ID=\"100\" Type=\"Constant\" Value=\"331.5\"/>")
                         .arg(QLatin1String(c.positionType)));
        // Measurement 1 starts with 343 in both cases. The reset copies the 331.5 of constant 100
        // into its first parameter only if it is an ultrasound position; a linear conversion keeps
        // 343 as its gain.
        sensor->list.ResetMacros();
        EXPECT_EQ(sensor->Owner(1)->macro->GetParameter(0), c.expected) << c.positionType;
    }
}

TEST(NorvaMacroList, DrainingReleasesTheValuesTheDerivativesHoldAndThenStops)
{
    auto sensor =
        SensorOf(DoubleInput() + QStringLiteral("<Measurement ID=\"1\" Type=\"Derivative\" Inputs=\"0\"/>"
                                                "<Measurement ID=\"2\" Type=\"Derivative\" Inputs=\"1\" "
                                                "MeasType=\"Acceleration\"/>"),
                 0.1);
    sensor->list.ResetMacros();
    // x = t²: velocity 2t, acceleration 2.
    QByteArray records;
    // At t = 0.3 the position is 0.09 and the velocity should be 0.6, so every released value can
    // be checked against its own time.
    for (int k = 0; k < 20; ++k)
        records += Doubles({(0.1 * k) * (0.1 * k)});
    sensor->Decode(records, 0.0);
    const size_t velocities = sensor->Owner(1)->values.size();
    const size_t accelerations = sensor->Owner(2)->values.size();
    // Measurement 2 differentiates measurement 1, so the values released by the velocity must
    // still pass through the acceleration before that one is drained. Both counts have to grow in
    // a single call.
    sensor->list.DrainDerivatives();
    EXPECT_GT(sensor->Owner(1)->values.size(), velocities);
    EXPECT_GT(sensor->Owner(2)->values.size(), accelerations);
    for (size_t i = 0; i < sensor->Owner(1)->values.size(); ++i)
        EXPECT_NEAR(sensor->Owner(1)->values[i], 2 * sensor->Owner(1)->times[i], 1e-9);
    // The bound is wider than for the velocity because the second differentiation enlarges the
    // rounding error of the first.
    for (const double acceleration : sensor->Owner(2)->values)
        EXPECT_NEAR(acceleration, 2.0, 1e-6);
    const size_t drained = sensor->Owner(1)->values.size();
    sensor->list.DrainDerivatives();
    EXPECT_EQ(sensor->Owner(1)->values.size(), drained) << "nothing is left to drain";
}

TEST(NorvaMacroList, MissingRawMeasurementsTakeTheMacrosThatReadThemAlong)
{
    auto sensor = SensorOf(QStringLiteral("<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"1\"/>"
                                          "<Measurement ID=\"9\" Type=\"Constant\" Value=\"1\"/>"
                                          "<Measurement ID=\"1\" Type=\"RawDigital\" DataSize=\"1\"/>"
                                          "<Measurement ID=\"2\" Type=\"RawDigital\" DataSize=\"1\"/>"
                                          "<Measurement ID=\"3\" Type=\"LinearConv\" Inputs=\"1\"/>"
                                          "<Measurement ID=\"4\" Type=\"LinearConv\" Inputs=\"3\"/>"
                                          "<Measurement ID=\"5\" Type=\"LinearConv\" Inputs=\"2\"/>"));
    std::vector<INorvaMacroOwner*> affected;
    // Bits count the raw measurements only. Those are 0, 1 and 2, so bit 1 names measurement 1; if
    // constant 9 were counted, it would be named instead. Measurement 3 reads 1 and 4 reads 3, so
    // both are taken along, while 5 reads 2 and stays.
    EXPECT_TRUE(sensor->list.MarkMissing(0b010, affected));
    EXPECT_EQ(affected,
              (std::vector<INorvaMacroOwner*>{sensor->Owner(1), sensor->Owner(3), sensor->Owner(4)}));
    EXPECT_FALSE(sensor->Owner(4)->macro->HasValue());
    EXPECT_TRUE(sensor->Owner(5)->macro->HasValue());
    EXPECT_TRUE(sensor->Owner(9)->macro->HasValue());
    affected.clear();
    // The shift clears bits 0 to 2, which belong to the three raw measurements, and leaves only
    // bits that name nothing.
    sensor->list.MarkMissing(0xFFFFFFFFu << 3, affected);
    EXPECT_TRUE(affected.empty()) << "bits past the raw measurements name nothing";
}

TEST(NorvaMacroList, TareZeroesTheCurrentValueAndClearUndoesEveryCalibration)
{
    auto sensor =
        SensorOf(DoubleInput() +
                 QStringLiteral("<Measurement ID=\"1\" Type=\"LinearConv\" Inputs=\"0\" Params=\"1,0\"/>"
                                "<Measurement ID=\"2\" Type=\"LinearConv\" Inputs=\"0\" Params=\"1,0\"/>"));
    NorvaMeasurementMacro& tared = *sensor->Owner(1)->macro;
    tared.CreateLinearCalibration();
    // Gain 2 and offset 1 turn the decoded 5 into 2 * 5 + 1 = 11.
    tared.GetLinearCalibration()->gain = 2;
    tared.GetLinearCalibration()->offset = 1;
    NorvaMeasurementMacro& stuck = *sensor->Owner(2)->macro;
    stuck.CreateLinearCalibration();
    stuck.GetLinearCalibration()->gain = 0;
    stuck.GetLinearCalibration()->offset = 4;
    sensor->Decode(Doubles({5}), 0.0);
    EXPECT_EQ(tared.GetY(), 11.0);

    MessageCapture capture;
    sensor->list.TareLinearCalibrations();
    // Taring works back from 11 to the uncalibrated (11 - 1) / 2 = 5, then sets gain 1 and offset
    // -5. The next 5 therefore gives 0 and 7 gives 2. With gain 0 every input gives the offset 4,
    // so there is no way back and that calibration is left as it was.
    EXPECT_EQ(tared.GetLinearCalibration()->gain, 1.0);
    EXPECT_EQ(tared.GetLinearCalibration()->offset, -5.0);
    EXPECT_EQ(stuck.GetLinearCalibration()->offset, 4.0) << "a gain of 0 hides the value to tare";
    EXPECT_TRUE(capture.GetLines().contains(
        QStringLiteral("Measurement 2: a calibration with gain 0 cannot be tared")));
    sensor->Decode(Doubles({5, 7}), 0.0);
    EXPECT_EQ(sensor->Owner(1)->values, (std::vector<double>{11, 0, 2}));

    // Clearing does not need the uncalibrated value, so it also resets the calibration with gain 0
    // that taring had to leave.
    sensor->list.ClearLinearCalibrations();
    EXPECT_EQ(stuck.GetLinearCalibration()->gain, 1.0);
    EXPECT_EQ(stuck.GetLinearCalibration()->offset, 0.0);
    sensor->Decode(Doubles({7}), 0.0);
    EXPECT_EQ(sensor->Owner(1)->values.back(), 7.0);
}

TEST(NorvaMacroList, RawPassFlagsReachEveryMacroOnlyWhileTheRawPassRuns)
{
    auto sensor =
        SensorOf(DoubleInput() +
                 QStringLiteral("<Measurement ID=\"1\" Type=\"LinearConv\" Inputs=\"0\" Params=\"1,0\"/>"));
    sensor->list.SetRawPass(true);
    for (const auto& owner : sensor->owners)
        EXPECT_TRUE(owner->macro->IsRawPass());
    sensor->list.SetRawPass(false);
    EXPECT_FALSE(sensor->Owner(1)->macro->IsRawPass());
    // Having raw data is a fixed trait of a macro that reads bytes itself and does not depend on
    // the raw pass, which is already off here.
    EXPECT_TRUE(sensor->Owner(0)->macro->HasRawData());
    EXPECT_FALSE(sensor->Owner(1)->macro->HasRawData());
}

} // namespace
