/*
 * Checks that a forwarding reader passes each read on to its current target and returns the
 * target's answer unaltered. One reader makes its answers from its arguments and a tag, and a
 * small forwarder lets a test swap or remove the target. A table of reads turns the error code and
 * outputs of each call into one string. The same table runs against the reader directly, through
 * the forwarder, and with no target, so the strings can simply be compared.
 */
#include "DataStore/DataSet/ZForwardedDataRead.h"

#include "fakes/FakeDataInfo.h"

#include <gtest/gtest.h>

#include <functional>

using ZData::DataError;
using ZData::IDataRead;

namespace {

// A reader whose every answer is made from its arguments and a tag, so that
// a forwarded read shows both that it arrived and with what.
class EchoingReader : public IDataRead
{
public:
    // The tag goes into the answers, so two readers with different tags can be told apart.
    explicit EchoingReader(double tag) : m_tag(tag) {}

    FakeDataInfo info;

    ZData::IDataInfo* GetDataInfo() override { return &info; }
    // The two counts differ by their added 7 and 5, so a forwarder that mixed them up would be
    // noticed.
    uint32_t GetDataCount() const override { return uint32_t(m_tag) + 7; }
    uint32_t GetAcceptedDataCount() const override { return uint32_t(m_tag) + 5; }
    void GetDataCounts(uint32_t& count, uint32_t& accepted) const override
    {
        count = uint32_t(m_tag) + 7;
        accepted = uint32_t(m_tag) + 5;
    }
    DataError GetStringAtIndex(uint32_t index, ZStringValue& value) const override
    {
        value = ZStringValue(QStringLiteral("s%1/%2").arg(index).arg(m_tag));
        return DataError::NoError;
    }
    // Fills in a value and still answers with an error, so a forwarder that drops the value on
    // failure, or swallows the code, gives a different string.
    DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override
    {
        value = ZDataValue(m_tag + index);
        return DataError::InvalidIndex;
    }
    DataError GetStringsAtIndex(uint32_t first, uint32_t& count, QVector<ZStringValue>& values) const override
    {
        values = {ZStringValue(QString::number(first + m_tag))};
        // The count goes in and comes out. Halving it, 8 to 4, shows that the caller's number
        // arrived and that the new one was handed back.
        count = count / 2;
        return DataError::NoError;
    }
    DataError GetDataAtIndices(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) const override
    {
        values = {ZDataValue(first + m_tag), ZDataValue(-1.0)};
        // Takes one off, 8 to 7, where the string version halves, so the two reads cannot stand in
        // for each other.
        count = count - 1;
        return DataError::NoError;
    }
    DataError GetStringAtValue(const ZDataValue& x, uint32_t& index, ZStringValue& value) const override
    {
        // Adds 1 to the value looked up, while the data version adds 2. For 6 the indexes are 7
        // and 8.
        index = uint32_t(x.ToDouble()) + 1;
        value = ZStringValue(QString::number(m_tag));
        return DataError::ValueNotFound;
    }
    DataError GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const override
    {
        index = uint32_t(x.ToDouble()) + 2;
        value = ZDataValue(m_tag * 2);
        return DataError::NoError;
    }
    DataError GetLastString(ZStringValue& value) const override
    {
        value = ZStringValue(QStringLiteral("last%1").arg(m_tag));
        return DataError::NoError;
    }
    DataError GetLastData(ZDataValue& value) const override
    {
        value = ZDataValue(m_tag + 0.25);
        return DataError::NoError;
    }
    DataError GetLastHeldString(ZStringValue& value) const override
    {
        value = ZStringValue(QStringLiteral("held%1").arg(m_tag));
        return DataError::NoError;
    }
    DataError GetLastHeldData(ZDataValue& value) const override
    {
        value = ZDataValue(m_tag + 0.5);
        // Another error code that comes with a value; both have to reach the caller.
        return DataError::UndefinedResult;
    }
    DataError GetIndependentAtIndex(uint32_t index, ZDataValue& value) const override
    {
        value = ZDataValue(m_tag - index);
        return DataError::NoError;
    }
    DataError GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const override
    {
        values = {ZDataValue(m_tag - first)};
        count = 1;
        return DataError::NoError;
    }
    uint32_t FindIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const override
    {
        // Each flag adds its own amount, so swapped or dropped flags change the result. With tag
        // 40 and x = 2 the base is 60, which gives 62 for rounding up and 61 for an exact match.
        return uint32_t(x.ToDouble() * 10 + m_tag) + (roundUp ? 2u : 0u) + (mustExist ? 1u : 0u);
    }
    uint32_t FindIndependentValue(const ZDataValue& x) const override
    {
        return uint32_t(x.ToDouble() + m_tag);
    }
    DataError GetRawIndependentAtIndex(uint32_t index, ZDataValue& value) const override
    {
        // Scaling the tag by 100 keeps this apart from the plain independent read: tag 40 and
        // index 9 give 4009.
        value = ZDataValue(m_tag * 100 + index);
        return DataError::NoError;
    }
    DataError EvaluateAt(const ZDataValue& x, ZDataValue& value) const override
    {
        value = ZDataValue(x.ToDouble() + m_tag);
        return DataError::NoError;
    }

private:
    double m_tag;
};

// A forwarder whose target can be changed between reads.
class SwitchableForwarder : public ZData::ZForwardedDataRead
{
public:
    // Not owned; the test keeps the reader alive while it is set here. Null stands for no
    // connection.
    IDataRead* target = nullptr;

protected:
    IDataRead* GetReadTarget() const override { return target; }
};

QString Text(const ZDataValue& value)
{
    // An empty value is spelled out, because printed as a number it could pass for a real reading.
    return value.IsEmpty() ? QStringLiteral("empty") : QString::number(value.ToDouble());
}

// One read written out with its answer and every output, so that two
// readers can be compared and a reader's answer checked in one string.
struct ReadCase
{
    // Names the read in a failure message, since all the reads run in one loop.
    const char* name;
    // Takes the interface, so the very same call can be made on the reader and on the forwarder.
    std::function<QString(IDataRead&)> read;
    // What the read answers with no reader behind it.
    QString withoutTarget;
};

QString Error(DataError error)
{
    return QString::number(ZData::ToCode(error));
}

// The expected start of the answer for reads that return an error code. What follows it in the
// table are the outputs as they must look without a target.
const QString kNoConnection = Error(DataError::NoDataConnection);

// A read added to the interface needs a row here, or the tests that loop over this table do not
// cover it. Outputs that start from a telling value show whether the call wrote to them.
std::vector<ReadCase> ReadCases()
{
    return {
        {"GetDataCount", [](IDataRead& r) { return QString::number(r.GetDataCount()); }, "0"},
        {"GetAcceptedDataCount", [](IDataRead& r) { return QString::number(r.GetAcceptedDataCount()); }, "0"},
        {"GetDataCounts",
         [](IDataRead& r) {
             // Starts from numbers no reader here gives, so the expected \"0 0\" without a target
             // proves that both outputs were written.
             uint32_t count = 99, accepted = 98;
             r.GetDataCounts(count, accepted);
             return QStringLiteral("%1 %2").arg(count).arg(accepted);
         },
         "0 0"},
        {"GetStringAtIndex",
         [](IDataRead& r) {
             ZStringValue value;
             const DataError e = r.GetStringAtIndex(3, value);
             return Error(e) + " " + value.Text();
         },
         kNoConnection + " "},
        {"GetDataAtIndex",
         [](IDataRead& r) {
             ZDataValue value;
             const DataError e = r.GetDataAtIndex(4, value);
             return Error(e) + " " + Text(value);
         },
         kNoConnection + " empty"},
        {"GetStringsAtIndex",
         [](IDataRead& r) {
             // Without a target the count has to stay at 8 and the list empty; with the reader it
             // comes back as 4 with one value.
             uint32_t count = 8;
             QVector<ZStringValue> values;
             const DataError e = r.GetStringsAtIndex(2, count, values);
             return QStringLiteral("%1 %2 %3").arg(Error(e)).arg(count).arg(values.size());
         },
         kNoConnection + " 8 0"},
        {"GetDataAtIndices",
         [](IDataRead& r) {
             uint32_t count = 8;
             QVector<ZDataValue> values;
             const DataError e = r.GetDataAtIndices(2, count, values);
             return QStringLiteral("%1 %2 %3").arg(Error(e)).arg(count).arg(values.size());
         },
         kNoConnection + " 8 0"},
        {"GetStringAtValue",
         [](IDataRead& r) {
             uint32_t index = 0;
             ZStringValue value;
             const DataError e = r.GetStringAtValue(ZDataValue(6.0), index, value);
             return QStringLiteral("%1 %2 %3").arg(Error(e)).arg(index).arg(value.Text());
         },
         kNoConnection + " 0 "},
        {"GetDataAtValue",
         [](IDataRead& r) {
             uint32_t index = 0;
             ZDataValue value;
             const DataError e = r.GetDataAtValue(ZDataValue(6.0), index, value);
             return QStringLiteral("%1 %2 %3").arg(Error(e)).arg(index).arg(Text(value));
         },
         kNoConnection + " 0 empty"},
        {"GetLastString",
         [](IDataRead& r) {
             ZStringValue value;
             const DataError e = r.GetLastString(value);
             return Error(e) + " " + value.Text();
         },
         kNoConnection + " "},
        {"GetLastData",
         [](IDataRead& r) {
             ZDataValue value;
             const DataError e = r.GetLastData(value);
             return Error(e) + " " + Text(value);
         },
         kNoConnection + " empty"},
        {"GetLastHeldString",
         [](IDataRead& r) {
             ZStringValue value;
             const DataError e = r.GetLastHeldString(value);
             return Error(e) + " " + value.Text();
         },
         kNoConnection + " "},
        {"GetLastHeldData",
         [](IDataRead& r) {
             ZDataValue value;
             const DataError e = r.GetLastHeldData(value);
             return Error(e) + " " + Text(value);
         },
         kNoConnection + " empty"},
        {"GetIndependentAtIndex",
         [](IDataRead& r) {
             ZDataValue value;
             const DataError e = r.GetIndependentAtIndex(1, value);
             return Error(e) + " " + Text(value);
         },
         kNoConnection + " empty"},
        {"GetIndependentAtIndices",
         [](IDataRead& r) {
             uint32_t count = 5;
             QVector<ZDataValue> values;
             const DataError e = r.GetIndependentAtIndices(1, count, values);
             return QStringLiteral("%1 %2 %3").arg(Error(e)).arg(count).arg(values.size());
         },
         kNoConnection + " 5 0"},
        {"FindIndependentIndex",
         [](IDataRead& r) {
             // Sets one flag at a time, in turn, so that an exchange of the two flags shows. The
             // 4294967295 expected without a target is the largest uint32_t, the answer for an
             // index not found.
             return QStringLiteral("%1 %2")
                 .arg(r.FindIndependentIndex(ZDataValue(2.0), true, false))
                 .arg(r.FindIndependentIndex(ZDataValue(2.0), false, true));
         },
         "4294967295 4294967295"},
        {"FindIndependentValue",
         [](IDataRead& r) { return QString::number(r.FindIndependentValue(ZDataValue(3.0))); }, "4294967295"},
        {"GetRawIndependentAtIndex",
         [](IDataRead& r) {
             ZDataValue value;
             const DataError e = r.GetRawIndependentAtIndex(9, value);
             return Error(e) + " " + Text(value);
         },
         kNoConnection + " empty"},
        {"EvaluateAt",
         [](IDataRead& r) {
             // Starts out filled, so the expected \"empty\" proves that a read without a target
             // clears the value and does not just leave it alone.
             ZDataValue value(123.0);
             const DataError e = r.EvaluateAt(ZDataValue(0.5), value);
             return Error(e) + " " + Text(value);
         },
         kNoConnection + " empty"},
    };
}

// Compares the forwarded answer with the direct one for each row of the table.
TEST(ForwardedDataRead, EveryReadReachesTheTargetWithItsArgumentsAndBringsBackItsAnswer)
{
    EchoingReader reader(40.0);
    SwitchableForwarder forwarder;
    forwarder.target = &reader;
    for (const ReadCase& c : ReadCases()) {
        const QString direct = c.read(reader);
        EXPECT_EQ(c.read(forwarder), direct) << c.name;
        // If the reader happened to answer as a missing target does, a forwarder that ignored its
        // target would pass the comparison above. This check rules that out.
        EXPECT_NE(direct, c.withoutTarget) << c.name << ": the reader's answer must tell it apart";
    }
    // The info is a pointer and not part of the table, so its identity is checked here.
    EXPECT_EQ(forwarder.GetDataInfo(), &reader.info);
}

// With no target each read must still return: zero counts, the largest index for a search, and
// otherwise the no-connection error with empty outputs.
TEST(ForwardedDataRead, WithoutATargetEveryReadAnswersAsAColumnWithoutData)
{
    SwitchableForwarder forwarder;
    for (const ReadCase& c : ReadCases())
        EXPECT_EQ(c.read(forwarder), c.withoutTarget) << c.name;
    EXPECT_EQ(forwarder.GetDataInfo(), nullptr);
}

// The forwarder must ask for its target on each read and not remember an earlier one.
TEST(ForwardedDataRead, ReadsFollowTheTargetNamedAtTheTimeOfTheRead)
{
    EchoingReader first(10.0);
    EchoingReader second(20.0);
    SwitchableForwarder forwarder;
    forwarder.target = &first;
    // The count is the tag plus 7, so 17 comes from the first reader and 27 below from the second.
    EXPECT_EQ(forwarder.GetDataCount(), 17u);
    forwarder.target = &second;
    EXPECT_EQ(forwarder.GetDataCount(), 27u);
    EXPECT_EQ(forwarder.GetDataInfo(), &second.info);
    forwarder.target = nullptr;
    EXPECT_EQ(forwarder.GetDataCount(), 0u);
}

} // namespace
