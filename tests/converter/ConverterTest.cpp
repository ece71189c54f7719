// The converter object over a scripted converter: its values, its session's
// life, the texts it hands over and takes back, and the calls it cannot make.
#include "converter.h"
#include "ConverterError.h"
#include "FakePlim.h"

#include <QJSEngine>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

// A fake that hands its journal out when the object owning it lets it go.
struct JournalSpy : FakePlim
{
    // Has to be set before the spy is destroyed, and the vector must outlive the spy.
    std::vector<FakePlim::Call>* out = nullptr;
    // The copy is made in the derived destructor, while the base's journal still exists.
    ~JournalSpy() override { *out = journal; }
};

class ConverterTest : public ::testing::Test
{
protected:
    // Makes an object over a new fake and points the fixture at that fake. A second call in the
    // same test moves the pointer to the newer one.
    std::unique_ptr<converter> Make(const char* codePage = "UTF-8")
    {
        auto plim = std::make_unique<FakePlim>();
        // Taken before the move, which leaves plim empty.
        fake = plim.get();
        return std::make_unique<converter>(std::move(plim),
                                           ConverterText(QTextCodec::codecForName(codePage)));
    }

    // Not owned: it is valid only as long as the object from the last Make, which owns the fake.
    FakePlim* fake = nullptr;
};

TEST_F(ConverterTest, ValuesAreNamedWritablePropertiesAndTheMethodsInvokable)
{
    auto object = Make();
    const QMetaObject* meta = object->metaObject();
    // Subtracting the offset leaves out what QObject declares itself, such as objectName.
    EXPECT_EQ(meta->propertyCount() - meta->propertyOffset(), 36);
    const struct
    {
        const char* name;
        int value;
    } values[] = {
        {"VAL_XLATE_HTML_TO_RTF", 1},
        {"VAL_XLATE_RTF_TO_HTML", 2},
        {"VAL_PLIMFLAG_RETURN_MSG_ID", 1},
        {"VAL_PLIMFLAG_SKIP_DELETED_TEXT", 0x8000},
        {"VAL_PLIMFLAG_IN_SERVER", 0x10000},
        {"VAL_PLIMFLAG_NO_FLOATING_OBJECTS", 0x400000},
        {"VAL_HF_FTR", 3},
        {"VAL_HFTYPE_HTML", 2},
        {"VAL_MSG_FILE_NOT_FOUND", 1},
        {"VAL_MSG_OTHER", 99},
    };
    for (const auto& value : values) {
        SCOPED_TRACE(value.name);
        // An unknown name would read as 0, and none of the expected values is 0, so a missing
        // property cannot pass.
        EXPECT_EQ(object->property(value.name).toInt(), value.value);
        // setProperty returns true only for a declared, writable property; for an unknown name it
        // would add a dynamic property and return false.
        EXPECT_TRUE(object->setProperty(value.name, value.value + 1000));
        EXPECT_EQ(object->property(value.name).toInt(), value.value + 1000);
    }

    int invokable = 0;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        // Signals and slots have method types of their own and are not counted, so the number
        // covers just the invokable methods.
        if (meta->method(i).methodType() == QMetaMethod::Method)
            ++invokable;
    }
    EXPECT_EQ(invokable, 18);
}

TEST_F(ConverterTest, SessionOpensOnCreationAndReopensOnDemand)
{
    auto object = Make();
    // Creation makes exactly these two calls, in this order, as the flags need the number of the
    // session just opened.
    ASSERT_EQ(fake->journal.size(), 2u);
    EXPECT_EQ(fake->journal[0].name, "PlimNewSession");
    EXPECT_EQ(fake->journal[1].name, "PlimSetFlags");
    // Session 41 is the first the fake gives out, -1 sets flags, and 1 is
    // VAL_PLIMFLAG_RETURN_MSG_ID, which makes GetLastMessage return message ids.
    EXPECT_EQ(fake->journal[1].numbers, (std::vector<long long>{41, -1, 1}));
    EXPECT_EQ(object->Session(), 41);

    EXPECT_EQ(object->EndSession(), 1);
    EXPECT_EQ(object->Session(), 0);
    EXPECT_EQ(fake->CallsNamed("PlimEndSession").back().numbers[0], 41);
    // A second end has nothing to end.
    EXPECT_EQ(object->EndSession(), 1);
    // The second EndSession still returns 1, but no further call reaches the converter.
    EXPECT_EQ(fake->CallsNamed("PlimEndSession").size(), 1u);

    // Setters pass what they have, session 0 included ...
    object->SetPaperSize(9, 2100, 2970);
    object->SetDownloadDir(QStringLiteral("/tmp/d"));
    EXPECT_EQ(fake->CallsNamed("PlimSetPaperSize").back().numbers,
              (std::vector<long long>{0, 9, 2100, 2970}));
    EXPECT_EQ(fake->CallsNamed("PlimSetDownloadDir").back().numbers[0], 0);
    // ... SetFlags opens a new session first.
    object->SetFlags(0, 0x80);
    // One session from creation and one from SetFlags: the two setters before it opened none.
    EXPECT_EQ(fake->CallsNamed("PlimNewSession").size(), 2u);
    // The fake counts its sessions upward, so the reopened one is 42, and the call must already
    // carry that number.
    EXPECT_EQ(fake->CallsNamed("PlimSetFlags").back().numbers, (std::vector<long long>{42, 0, 0x80}));
}

TEST_F(ConverterTest, ReleaseEndsTheOpenSession)
{
    // The object owns its converter: the journal is kept as it goes.
    std::vector<FakePlim::Call> seen;
    auto spy = std::make_unique<JournalSpy>();
    // Set before the spy is moved into the object, after which the test has no hold on it. The
    // vector is declared outside the block, so it is still there when the spy writes to it.
    spy->out = &seen;
    {
        // The inner block ends the object's life at a known point. The session has to be ended
        // before the object lets its converter go, or the journal copied out would lack that call.
        converter object(std::move(spy), ConverterText(nullptr));
        object.GetPictCount();
    }
    // back() on an empty vector is undefined, so the test stops here if nothing was recorded.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().name, "PlimEndSession");
    EXPECT_EQ(seen.back().numbers[0], 41);
}

TEST_F(ConverterTest, MethodsThatNeedASessionOpenOneFirst)
{
    auto object = Make();
    const std::vector<std::pair<const char*, std::function<void()>>> methods = {
        {"ConvertFile", [&] { object->ConvertFile("a", "b", 2); }},
        {"ConvertBuffer", [&] { object->ConvertBuffer("a", 2); }},
        {"GetLastMessage", [&] { object->GetLastMessage("", ""); }},
        {"GetLastMessage1", [&] { object->GetLastMessage1(); }},
        {"GetLastMessage2", [&] { object->GetLastMessage2(); }},
        {"ResetLastMessage", [&] { object->ResetLastMessage(); }},
        {"GetPictCount", [&] { object->GetPictCount(); }},
        {"GetPictName", [&] { object->GetPictName(0); }},
    };
    for (const auto& [name, call] : methods) {
        SCOPED_TRACE(name);
        // Brings the object to session 0 before each method; otherwise the session opened by the
        // previous one would still serve.
        object->EndSession();
        // Counted after EndSession and just before the call, so the difference of one belongs to
        // the method alone.
        const size_t opened = fake->CallsNamed("PlimNewSession").size();
        call();
        EXPECT_EQ(fake->CallsNamed("PlimNewSession").size(), opened + 1);
        EXPECT_NE(object->Session(), 0);
    }
}

TEST_F(ConverterTest, MessagesComeBackCutAtTheirZero)
{
    auto object = Make();
    // The fake fills the buffer behind the zero with x, so a result not cut at the zero would show
    // a long tail.
    fake->message = QByteArray("twelve chars");
    fake->debugMessage = QByteArray("debug text");
    EXPECT_EQ(object->GetLastMessage1(), QStringLiteral("twelve chars"));
    EXPECT_EQ(object->GetLastMessage2(), QStringLiteral("debug text"));
    // A message filling the whole buffer with no zero comes back whole.
    fake->message = QByteArray(IPlimConverter::kMessageBufferSize, 'm');
    // No zero is in the buffer in this case, so the reading has to be bounded by the buffer's size
    // and must not run on in search of one.
    EXPECT_EQ(object->GetLastMessage1().size(), IPlimConverter::kMessageBufferSize);
}

TEST_F(ConverterTest, GetLastMessageWritesIntoCopiesLargeEnoughForAMessage)
{
    auto object = Make();
    QByteArray seenMessage;
    // The fake calls this before it overwrites the buffers, so it sees what the object passed in.
    // The assignment copies the text up to its zero, which matters as the buffer changes right
    // afterwards.
    fake->seeMessageBuffers = [&](const char* message, const char*) { seenMessage = message; };
    // One byte less than the buffer, so the text and its zero fill it exactly.
    fake->message = QByteArray(IPlimConverter::kMessageBufferSize - 1, 'w');
    const QString callerMessage = QStringLiteral("hi");
    const QString callerDebug;
    EXPECT_EQ(object->GetLastMessage(callerMessage, callerDebug), 1);
    // The converter saw the caller's text and could fill a whole message
    // buffer (AddressSanitizer watches the write); the caller's texts stay.
    EXPECT_EQ(seenMessage, QByteArray("hi"));
    EXPECT_EQ(callerMessage, QStringLiteral("hi"));
    EXPECT_TRUE(callerDebug.isNull());
}

TEST_F(ConverterTest, PictureNamesAreEmptyWhenTheConverterRefusesTheIndex)
{
    auto object = Make();
    // With 0 the fake leaves the buffer unwritten, so the empty name has to follow from the return
    // value, not from the buffer.
    fake->pictureResult = 0;
    EXPECT_EQ(object->GetPictName(99), QString(""));
    fake->pictureResult = 1;
    fake->pictureName = "pict001.png";
    EXPECT_EQ(object->GetPictName(0), QStringLiteral("pict001.png"));
    EXPECT_EQ(fake->CallsNamed("PlimGetPictName").back().numbers[1], 0);
}

TEST_F(ConverterTest, ConvertBufferPassesTheCopysByteLengthAndCutsTheResult)
{
    const struct
    {
        // The length handed over counts bytes in the code page, not characters: the same two
        // characters take 2 + 3 bytes in UTF-8 and 1 + 1 in Windows-1252. A null and an empty
        // string both give 0.
        const char* codePage;
        QString text;
        int bytes;
    } cases[] = {
        {"UTF-8", QString(), 0},
        {"UTF-8", QStringLiteral(""), 0},
        {"UTF-8", QStringLiteral("ab"), 2},
        {"UTF-8", QString::fromUtf8("\xC3\xA9\xE2\x82\xAC"), 5}, // é€: 2 characters
        {"UTF-8", QString::fromUtf8("\xF0\x9F\x98\x80"), 4},     // one surrogate pair
        {"Windows-1252", QString::fromUtf8("\xC3\xA9\xE2\x82\xAC"), 2},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.codePage + std::string(" ") + item.text.toStdString());
        // The code page is fixed when an object is made, so each case needs its own object, and
        // fake then points at that object's converter.
        auto object = Make(item.codePage);
        fake->outLength = 3;
        fake->result = "abc";
        EXPECT_EQ(object->ConvertBuffer(item.text, 2), QStringLiteral("abc"));
        const FakePlim::Call call = fake->CallsNamed("PlimConvertBuffer").back();
        EXPECT_EQ(call.numbers[1], item.bytes);
        // The fake copies as many bytes as it is told, so a length beyond the object's copy would
        // be a read out of bounds that a memory checker can see.
        EXPECT_EQ(call.texts[0].size(), item.bytes);
    }

    auto object = Make();
    // The converter fills the whole buffer, its terminator slot included:
    // the result stops at the length it gave.
    fake->outLength = 4;
    // Five bytes go into a buffer of 4 + 1, so Q takes the place of the terminator and the result
    // must end by length, after z.
    fake->result = "wxyzQ";
    EXPECT_EQ(object->ConvertBuffer("in", 2), QStringLiteral("wxyz"));
    // ... or at an earlier zero.
    fake->result = QByteArray("wx\0yz", 5);
    EXPECT_EQ(object->ConvertBuffer("in", 2), QStringLiteral("wx"));
    // A failed conversion gives "" and asks for no result.
    fake->handle = 0;
    // Remembered so that the check below shows no fetch was added by the failed conversion.
    const size_t fetched = fake->CallsNamed("PlimHandleToStr").size();
    EXPECT_EQ(object->ConvertBuffer("in", 2), QString(""));
    EXPECT_EQ(fake->CallsNamed("PlimHandleToStr").size(), fetched);
}

TEST_F(ConverterTest, TheCodePageLosesWhatItCannotHold)
{
    auto object = Make("Windows-1252");
    object->SetPictPrefix(QString::fromUtf8("\xE2\x82\xAC\xC4\x81")); // € then ā
    // Windows-1252 has the euro sign at 0x80 but no place for the second character, which becomes
    // a question mark. One byte per character makes the size 2.
    const QByteArray passed = fake->CallsNamed("PlimSetPictPrefix").back().texts[0];
    ASSERT_EQ(passed.size(), 2);
    // The cast is needed because char may be signed, where 0x80 would compare as -128.
    EXPECT_EQ(uchar(passed[0]), 0x80);
    EXPECT_EQ(passed[1], '?');
    fake->pictureResult = 1;
    // The way back uses the same code page, so the byte 0x80 becomes the euro sign again.
    fake->pictureName = "\x80.png";
    EXPECT_EQ(object->GetPictName(0), QString::fromUtf8("\xE2\x82\xAC.png"));
}

TEST_F(ConverterTest, CallsThatCannotBeMadeFailWithAnError)
{
    auto object = Make();
    // The buffer needs the length plus one byte for the terminator. INT_MAX plus one does not fit
    // an int, and -1 is no length at all, so both have to be refused before a buffer is made.
    for (int length : {INT_MAX, -1}) {
        SCOPED_TRACE(length);
        // A handle other than 0 reports a successful conversion, so the length is what fails the
        // call.
        fake->handle = 5;
        fake->outLength = length;
        EXPECT_THROW(object->ConvertBuffer("in", 2), ConverterError);
    }
    fake->missing.insert("PlimGetPictCount");
    EXPECT_THROW(object->GetPictCount(), ConverterError);
    // The object stays usable for what the library has.
    fake->plainResult = 7;
    EXPECT_EQ(object->ResetLastMessage(), 7);
}

TEST_F(ConverterTest, CreationFailsWhenTheConverterCannotOpenASession)
{
    auto plim = std::make_unique<FakePlim>();
    plim->missing.insert("PlimNewSession");
    EXPECT_THROW(converter(std::move(plim), ConverterText(nullptr)), ConverterError);
}

// An object that cannot be made (here: the flags cannot be set) ends the
// session it opened.
TEST_F(ConverterTest, CreationThatFailsEndsTheSessionItOpened)
{
    std::vector<FakePlim::Call> seen;
    auto spy = std::make_unique<JournalSpy>();
    spy->out = &seen;
    // The fake throws before recording a missing function, so the refused PlimSetFlags does not
    // appear in the journal.
    spy->missing.insert("PlimSetFlags");
    EXPECT_THROW(converter(std::move(spy), ConverterText(nullptr)), ConverterError);
    // The spy has been destroyed by the time the throw is caught, so its journal is already in
    // seen.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().name, "PlimNewSession");
    EXPECT_EQ(seen.back().name, "PlimEndSession");
    EXPECT_EQ(seen.back().numbers, (std::vector<long long>{41}));
}

// Memory that runs out inside the converter fails the call as every other
// failure does: a ConverterError to C++, an error to a script, which goes on.
TEST_F(ConverterTest, MemoryThatRunsOutFailsTheCallWithAnError)
{
    auto object = Make();
    fake->outOfMemory.insert("PlimConvertBuffer");
    // EXPECT_THROW would check only the type; the message has to be read as well.
    try {
        object->ConvertBuffer("in", 2);
        ADD_FAILURE() << "no error";
    } catch (const ConverterError& error) {
        EXPECT_NE(std::string(error.what()).find("memory"), std::string::npos) << error.what();
    }

    QJSEngine engine;
    // The engine takes ownership of an object without a parent, hence the release. The global c
    // keeps it from being collected, and with it the fake that the lines below go on using.
    engine.globalObject().setProperty(QStringLiteral("c"), engine.newQObject(object.release()));
    fake->outOfMemory.insert("PlimGetPictCount");
    const QJSValue said = engine.evaluate(
        QStringLiteral("var said = ''; try { c.GetPictCount(); } catch (e) { said = String(e); } said"));
    ASSERT_FALSE(said.isError()) << said.toString().toStdString();
    EXPECT_TRUE(said.toString().contains(QStringLiteral("memory"))) << said.toString().toStdString();
    fake->plainResult = 3;
    // Only the functions named in outOfMemory fail, so another method on the same object still
    // gets its result through.
    EXPECT_EQ(engine.evaluate(QStringLiteral("c.ResetLastMessage()")).toInt(), 3);
}

TEST(CutAtNulTest, CutsAtTheFirstZero)
{
    // The length is given because fromUtf8 would otherwise stop at the zero itself and leave
    // CutAtNul nothing to cut: 3 + 1 + 3 is 7.
    EXPECT_EQ(CutAtNul(QString::fromUtf8("abc\0def", 7)), QStringLiteral("abc"));
    EXPECT_EQ(CutAtNul(QString::fromUtf8("\0abc", 4)), QString(""));
    EXPECT_EQ(CutAtNul(QStringLiteral("whole")), QStringLiteral("whole"));
}

} // namespace
