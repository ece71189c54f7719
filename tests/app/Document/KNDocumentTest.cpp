// The game's main.xml: what is written in which order, what is read back in
// which order, and what a file that is no game does (nothing).
#include "Document/KNDocument.h"

#include "Foundation/Settings/ZLocaleSettings.h"
#include "GameDocumentSupport.h"
#include "Hardware/NorvaHardware.h"
#include "Transports/UsbDriverMgr.h"
#include "Transports/UsbDriverMgrSet.h"
#include "fakes/FakeFirmwareRegistry.h"
#include "fakes/FakeMonotonicClock.h"

#include <QImage>

#include <vector>

using namespace GameDocumentTests;

namespace {

// Lists the tags of the direct child elements in document order. Text and comments are passed over
// and deeper levels are not entered, so a test can compare the order of the owners alone.
QStringList ChildNames(const QDomElement& element)
{
    QStringList names;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        names << child.tagName();
    return names;
}

// Gives each test a staging folder of its own, where the document writes and reads main.xml. Tests
// replace or remove that file between calls to steer what the next read finds.
class KNDocumentTest : public GameDocumentFixture
{
protected:
    void SetUp() override
    {
        GameDocumentFixture::SetUp();
        // Must follow the base SetUp, which notes the staging path that was current before, for
        // TearDown to put back.
        staging = UseStaging();
    }
    QString MainXml() const { return staging + QStringLiteral("/main.xml"); }
    void AddSnapshot()
    {
        ZSnapshotManager::Instance().AddSnapshot(QImage(4, 3, QImage::Format_RGB32), QString(),
                                                 QDateTime::currentDateTime());
    }

    QString staging;
    KNDocument document{QStringLiteral("game")};
};

TEST_F(KNDocumentTest, SavesTheOwnersInOrderUnderAHeaderWithTenProgressSteps)
{
    QDomDocument xml;
    ASSERT_TRUE(document.WriteDocument(xml));
    const QDomElement root = xml.documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("KinetraExperiment"));
    EXPECT_EQ(root.attributes().count(), 0);
    EXPECT_EQ(ChildNames(root),
              (QStringList{"Header", "NameFactory", "Hardware", "DataRepository", "CalculationManager",
                           "ExperimentControl", "Workspace", "SnapshotManager"}));
    EXPECT_EQ(root.firstChildElement("Workspace").attribute("Marker"), QStringLiteral("first"));

    const ZLocaleSettings& locale = ZLocaleSettings::GetInstance();
    const QDomElement header = root.firstChildElement("Header");
    EXPECT_EQ(header.attribute("Version"), QStringLiteral("1.0"));
    EXPECT_EQ(header.attribute("Language"), locale.GetLanguageAbbreviation());
    // Written in base 16 without a prefix: the id 1033 of US English appears as 409.
    EXPECT_EQ(header.attribute("LanguageID"), QString::number(locale.GetLanguageId(), 16));
    EXPECT_EQ(header.attribute("DecimalSeparator"), locale.GetDecimalPoint());
    EXPECT_EQ(header.attribute("ArgumentSeparator"), locale.GetFunctionArgumentSeparator());
    EXPECT_EQ(header.attribute("DigitCharacters"), locale.GetNativeDigits());
    if (locale.GetLanguageAbbreviation() == QLatin1String("enu")) {
        EXPECT_EQ(header.attribute("LanguageID"), QStringLiteral("409"));
    }

    // The recorder puts only the begin and the end into this list and counts the steps apart, so
    // the exact match also shows that no progress window was shown or closed during the save.
    EXPECT_EQ(workspace.calls, (QStringList{"begin 10", "end"}));
    // Ten announced; the repository's element takes no step of its own.
    EXPECT_EQ(workspace.steps, 8);
    // What was built is what main.xml holds.
    QDomDocument written;
    // Both sides go through toString, so the comparison is of the parsed content and not of the
    // file's own bytes.
    ASSERT_TRUE(written.setContent(ReadAll(MainXml())));
    EXPECT_EQ(written.toString(), xml.toString());
}

TEST_F(KNDocumentTest, WithoutAWorkspaceNoWorkspaceElementIsWrittenOrRead)
{
    // The progress sink is also the workspace that saves and loads its element, so clearing it
    // takes away both roles. TearDown puts the earlier sink back.
    SetProgressSink(nullptr);
    QDomDocument xml;
    ASSERT_TRUE(document.WriteDocument(xml));
    EXPECT_FALSE(ChildNames(xml.documentElement()).contains("Workspace"));
    QDomDocument read;
    // Reads the main.xml that the write above left in the staging folder; the document passed in
    // starts empty.
    EXPECT_TRUE(document.ReadDocument(read));
    EXPECT_TRUE(workspace.loads.isEmpty());
}

TEST_F(KNDocumentTest, ReadsTheJournalBeforeTheWorkspaceAndSkipsAMissingJournal)
{
    // Saved with one picture, read back into an empty journal.
    AddSnapshot();
    QDomDocument xml;
    ASSERT_TRUE(document.WriteDocument(xml));
    // Emptied so that the picture counted below can only have come from the file.
    ZSnapshotManager::Instance().Clear();
    // Starts at -1 to tell a workspace that was never loaded from one loaded while the journal was
    // still empty.
    int countAtWorkspace = -1;
    // Runs inside the workspace's Load and takes the count at that moment. A count of 1 there
    // proves the journal was read first. The lambda refers to a local variable, so it must not run
    // after this test's body ends.
    workspace.onLoad = [&] { countAtWorkspace = ZSnapshotManager::Instance().GetSnapshotCount(); };
    QDomDocument read;
    ASSERT_TRUE(document.ReadDocument(read));
    EXPECT_EQ(countAtWorkspace, 1);
    EXPECT_EQ(workspace.loads, QStringList{"first"});
    EXPECT_EQ(document.GetReadVersion(), QStringLiteral("1.0"));

    // No SnapshotManager and no Workspace: the journal is not read (its
    // numbering stays), the window gets a null element.
    const quint32 next = ZSnapshotManager::Instance().GetNextSnapshotIndex();
    // If the number were zero, the check below could not tell numbering that was kept from
    // numbering that began again at zero.
    ASSERT_NE(next, 0u);
    ASSERT_TRUE(WriteAll(
        MainXml(), "<KinetraExperiment><Header Version=\"0.9\" Language=\"deu\"/></KinetraExperiment>"));
    QDomDocument old;
    ASSERT_TRUE(document.ReadDocument(old));
    EXPECT_EQ(ZSnapshotManager::Instance().GetNextSnapshotIndex(), next);
    EXPECT_EQ(ZSnapshotManager::Instance().GetSnapshotCount(), 1);
    // The workspace is still called when its element is missing; the recorder notes the null
    // element as the word null.
    EXPECT_EQ(workspace.loads.last(), QStringLiteral("null"));
    EXPECT_EQ(document.GetReadLanguage(), QStringLiteral("deu"));
}

// One input for the parser and whether it counts as a game. The bytes are turned into a QByteArray
// from a plain C string, which ends at the first zero byte, so a case cannot contain one.
struct ParseCase
{
    const char* name;
    const char* bytes;
    bool accepted;
};

// Each input is tried twice: handed straight to the parser, then as main.xml through a full read.
// The two must agree.
TEST_F(KNDocumentTest, OnlyAWholeGameIsRead)
{
    const ParseCase cases[] = {
        {"a game", "<KinetraExperiment><Header Version=\"1.0\"/></KinetraExperiment>", true},
        {"a game with a declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KinetraExperiment/>",
         true},
        {"empty", "", false},
        {"cut short", "<KinetraExperiment><Header Version=\"1.0\"", false},
        {"malformed", "<KinetraExperiment><a></b></KinetraExperiment>", false},
        {"another program's root", "<SubSystems><Hardware/></SubSystems>", false},
        {"the root in other case", "<kinetraexperiment/>", false},
        {"not XML", "PK\x03\x04 binary", false},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        QDomDocument parsed;
        QString error;
        EXPECT_EQ(KNDocument::ParseMainXml(QByteArray(c.bytes), parsed, &error), c.accepted);
        // The error text is filled exactly when the input is refused, so a refusal comes with a
        // reason and a success leaves none behind.
        EXPECT_EQ(error.isEmpty(), c.accepted);

        workspace.loads.clear();
        ASSERT_TRUE(WriteAll(MainXml(), QByteArray(c.bytes)));
        QDomDocument read;
        EXPECT_EQ(document.ReadDocument(read), c.accepted);
        // The accepted inputs have no Workspace element, so their single load is the one with the
        // null element. A refused input must not reach the workspace at all.
        EXPECT_EQ(workspace.loads.size(), c.accepted ? 1 : 0) << "no owner reads a file that is no game";
    }
}

// One way through a read, paired with the value the flag had before it. Each outcome appears with
// the flag on and off, since restoring a fixed value would pass only one of the two.
struct NamesFlagCase
{
    const char* name;
    bool before;
    // How the read goes: 0 through, 1 no main.xml, 2 cancelled inside the owners.
    int outcome;
};

TEST_F(KNDocumentTest, KeepStoredNamesIsOffWhileTheOwnersReadAndAsBeforeAfterwards)
{
    QDomDocument xml;
    ASSERT_TRUE(document.WriteDocument(xml));
    // Kept in memory because the cases without a main.xml delete the file; the loop writes it
    // afresh before each read.
    const QByteArray saved = ReadAll(MainXml());
    const NamesFlagCase cases[] = {
        {"read through, flag on", true, 0}, {"read through, flag off", false, 0},
        {"no main.xml, flag on", true, 1},  {"no main.xml, flag off", false, 1},
        {"cancelled, flag on", true, 2},    {"cancelled, flag off", false, 2},
    };
    ZLocaleSettings& locale = ZLocaleSettings::GetInstance();
    // The locale settings are shared by the whole process, so the value found here is put back
    // after the loop for the tests that follow.
    const bool original = locale.GetReadStoredNames();
    for (const NamesFlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteAll(MainXml(), saved));
        if (c.outcome == 1)
            QFile::remove(MainXml());
        // The recorder's count runs on across calls. The write above already took 8 steps, so
        // without this reset the count would go on from 9 and never equal 4.
        workspace.steps = 0;
        // The fourth step throws from within the read. With -1 the count, which starts at 0 and
        // only rises, never matches and the read runs through.
        workspace.cancelAtStep = c.outcome == 2 ? 4 : -1;
        // Starts as true, so the check below also fails if the workspace was never loaded.
        bool flagWhileLoading = true;
        workspace.onLoad = [&] { flagWhileLoading = locale.GetReadStoredNames(); };
        locale.SetReadStoredNames(c.before);
        QDomDocument read;
        if (c.outcome == 2) {
            EXPECT_THROW(document.ReadDocument(read), ProgressCancelException);
        } else {
            EXPECT_EQ(document.ReadDocument(read), c.outcome == 0);
        }
        // Holds on each way out, including the one where the exception leaves ReadDocument.
        EXPECT_EQ(locale.GetReadStoredNames(), c.before);
        // Looked at only after a full read, as a read that ended early need not have reached the
        // workspace.
        if (c.outcome == 0) {
            EXPECT_FALSE(flagWhileLoading);
        }
    }
    locale.SetReadStoredNames(original);
}

// What the hardware manager's flags were when the USB layer was asked to
// update its devices.
struct UsbUpdate
{
    bool rescanHeld;
    bool askBeforeReplace;
    // Lets whole vectors of updates be compared, which checks their number and order together with
    // the flags.
    bool operator==(const UsbUpdate& other) const
    {
        return rescanHeld == other.rescanHeld && askBeforeReplace == other.askBeforeReplace;
    }
};

// Used by the test framework to print the flags when a comparison fails. It has to stay in the
// same namespace as the struct to be found.
std::ostream& operator<<(std::ostream& out, const UsbUpdate& update)
{
    return out << "{held " << update.rescanHeld << ", ask " << update.askBeforeReplace << "}";
}

// A USB manager with no devices that notes the hardware manager's flags at
// every update.
class WatchingUsbManager : public UsbDriverMgr
{
public:
    // Keeps a reference to the caller's vector, which must therefore outlive this manager.
    explicit WatchingUsbManager(std::vector<UsbUpdate>& updates) : m_updates(updates) {}
    bool UpdateDevices(UsbDriverEventHandler*) override
    {
        // Without a hardware manager both flags are noted as false, so an update made while none
        // exists is still recorded.
        const NorvaHardware* hardware = NorvaHardware::Instance();
        m_updates.push_back(
            {hardware && hardware->IsRescanHeld(), hardware && hardware->IsAskBeforeReplace()});
        return true;
    }
    bool DisconnectDevice(UsbDriverEventHandler*, UsbDriver*) override { return true; }
    bool GetDrivers(std::vector<UsbDriver*>&, int) override { return true; }

private:
    std::vector<UsbUpdate>& m_updates;
};

// The document over a hardware manager whose USB layer is watched and whose
// rescans the firmware registry counts (one check per rescan).
class KNDocumentHardwareTest : public KNDocumentTest
{
protected:
    void SetUp() override
    {
        KNDocumentTest::SetUp();
        // The hardware manager is handed the addresses of the fixture's clock and USB set.
        // TearDown destroys it while these members are still alive.
        NorvaHardware::CreateInstance(true, &clock, &usbSet);
        hardware = NorvaHardware::Instance();
        ASSERT_NE(hardware, nullptr);
        QDomDocument xml;
        // Written once the hardware manager exists, so that the saved bytes come from a game with
        // hardware in place.
        ASSERT_TRUE(document.WriteDocument(xml));
        saved = ReadAll(MainXml());
    }
    void TearDown() override
    {
        NorvaHardware::DestroyInstance();
        KNDocumentTest::TearDown();
    }
    // The framework holds the rescans while a document opens.
    void HoldAsTheFrameworkDoes()
    {
        // Sets the hold on and the question off, then forgets the updates and checks made so far,
        // so the tests count only what the read itself causes.
        hardware->SetRescanFlags(true, false);
        updates.clear();
        firmware.checks = 0;
    }

    FakeMonotonicClock clock;
    // Declared before the USB set, whose watching manager writes into it: members are destroyed in
    // reverse order, so the vector goes last.
    std::vector<UsbUpdate> updates;
    UsbDriverMgrSet usbSet{UsbDriverMgrCreators{
        [this] { return std::make_unique<WatchingUsbManager>(updates); }, nullptr, nullptr}};
    FakeFirmwareRegistry firmware;
    NorvaHardware* hardware = nullptr;
    QByteArray saved;
};

// The order matters as much as the count: a rescan before the hold is gone, or a question left on
// afterwards, would break the expected list.
TEST_F(KNDocumentHardwareTest, AReadGameUpdatesTheDevicesFiveTimesThenRescansOnceAskingBeforeReplacing)
{
    HoldAsTheFrameworkDoes();
    QDomDocument read;
    ASSERT_TRUE(document.ReadDocument(read));

    // Five updates while the open still holds the rescans, then the one
    // rescan (its own update) with the hold gone and the question on.
    const UsbUpdate held{true, false};
    const UsbUpdate rescan{false, true};
    EXPECT_EQ(updates, (std::vector<UsbUpdate>{held, held, held, held, held, rescan}));
    EXPECT_EQ(firmware.checks, 1) << "exactly one rescan";
    EXPECT_FALSE(hardware->IsRescanHeld());
    EXPECT_FALSE(hardware->IsAskBeforeReplace()) << "the question is only for that rescan";

    // The periodic rescans run again, without the question.
    updates.clear();
    // Called by hand in place of the periodic one. The firmware count was not cleared, so this
    // second rescan brings it from 1 to 2.
    hardware->Rescan();
    EXPECT_EQ(updates, (std::vector<UsbUpdate>{UsbUpdate{false, false}}));
    EXPECT_EQ(firmware.checks, 2);
}

TEST_F(KNDocumentHardwareTest, AReadThatEndsEarlyLeavesTheHardwareToTheOpen)
{
    // No main.xml, or a progress cancelled inside the owners: the hardware is
    // not brought up to date here (the open that failed releases the hold).
    for (int cancelAt : {-1, 4}) {
        SCOPED_TRACE(cancelAt);
        // The first pass deletes main.xml, so the second needs it written again to get as far as
        // the owners.
        ASSERT_TRUE(WriteAll(MainXml(), saved));
        if (cancelAt < 0)
            QFile::remove(MainXml());
        workspace.steps = 0;
        workspace.cancelAtStep = cancelAt;
        HoldAsTheFrameworkDoes();
        QDomDocument read;
        if (cancelAt < 0) {
            EXPECT_FALSE(document.ReadDocument(read));
        } else {
            EXPECT_THROW(document.ReadDocument(read), ProgressCancelException);
        }
        // Not one device update may happen, neither the five under the hold nor the one that
        // belongs to the rescan.
        EXPECT_TRUE(updates.empty());
        EXPECT_EQ(firmware.checks, 0);
        EXPECT_FALSE(hardware->IsAskBeforeReplace());
    }
}

} // namespace
