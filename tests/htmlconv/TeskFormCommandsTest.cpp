/*
 * Drives the form commands, from marking form paragraphs to inserting fields, editing list items
 * and moving a block to another form, through both the direct calls and the menu. A field lives in
 * two places, as a record in the context's tables and as a control or picture in the document, and
 * the tests compare the two. Most start from a small document whose first two paragraphs form one
 * block, with the caret set first because the commands act where it stands. Commands that ask for
 * input get scripted answers from a dialog host that the fixture installs.
 */
#include "TeskTestFixture.h"

#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskEditDialogs.h"
#include "TeskFormCommands.h"
#include "TeskFormTables.h"
#include "TeskGlobalMemory.h"
#include "TeskInsertPlace.h"
#include "TeskMenuCommands.h"
#include "tesk.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <functional>

namespace {

// Answers each dialog with the next scripted answer, which fills the boxes
// and presses a control; with no answer left the dialog is cancelled.
class FormDialogAnswers : public ITeskDialogHost
{
public:
    using Answer = std::function<void(TeskDialogModel&, const Command&)>;
    // Used from the front, one for each dialog opened. An answer gets the dialog's model to fill
    // in or check and the command callback with which it presses a control.
    QList<Answer> answers;
    QList<QByteArray> shown;

    // The name is recorded first, so shown lists the dialogs in the order they open. The answer is
    // taken off the list before it runs; if pressing a control opens a further dialog, that one
    // gets the next answer and not the same one again.
    void Exec(TeskDialogModel& dialog, const Command& command) override
    {
        shown.append(dialog.Name());
        if (answers.isEmpty())
            command(TeskEditDialogs::IdCancel, 0);
        else
            answers.takeFirst()(dialog, command);
    }
    // The colour, file and font choosers report a cancel, as no test here scripts them.
    bool ChooseColor(KilnerColor, const KilnerColor[16], KilnerColor*) override { return false; }
    bool ChooseOpenFile(const QByteArray&, const QByteArray&, QByteArray*) override { return false; }
    bool ChooseFont(TeskFontChoice*) override { return false; }

    // Fills edit boxes and check boxes, then presses OK.
    static Answer Ok(QList<QPair<int, QByteArray>> texts, QList<int> checks = {})
    {
        // The lists are captured by value because the answer runs later, when the dialog opens,
        // and the arguments of this call are gone by then. The boxes are filled before OK is sent,
        // so the command reads the new contents.
        return [texts, checks](TeskDialogModel& d, const Command& command) {
            for (const auto& t : texts)
                d.SetText(t.first, t.second);
            for (int id : checks)
                d.SetChecked(id, true);
            command(TeskEditDialogs::IdOk, 0);
        };
    }
    // Sends one control's command and fills nothing in, as for a button that leads on to another
    // dialog.
    static Answer Press(int id)
    {
        return [id](TeskDialogModel&, const Command& command) { command(id, 0); };
    }
};

class TeskFormCommandsTest : public TeskTest
{
protected:
    // Installed after the base set-up; a test can then queue answers in dialogs at any point
    // before the command that asks.
    void SetUp() override
    {
        TeskTest::SetUp();
        TeskEditDialogs::SetHost(&dialogs);
    }
    // The host is a member of this fixture, so the pointer to it is withdrawn before the object
    // goes away.
    void TearDown() override
    {
        TeskEditDialogs::SetHost(nullptr);
        TeskTest::TearDown();
    }
    KilnerWnd Document(const ZKilnerDocumentModel::WindowOptions& options = {})
    {
        const KilnerWnd wnd = NewWindow(options);
        model.KilnerAppendText(wnd, "name\x15", 0, 0, 0, 0, 0, 0, 0);
        model.KilnerAppendText(wnd, "address\x15", 0, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(1, TeskInitialize(wnd, 0));
        return wnd;
    }
    // Both paragraphs in a form, the caret at the end of the first.
    KilnerWnd FormDocument()
    {
        const KilnerWnd wnd = Document();
        // The selection ends at column 2 of the second line, yet that whole paragraph joins the
        // form, because the form mark belongs to paragraphs and not to characters.
        model.SetSelection(wnd, 0, 0, 1, 2);
        EXPECT_EQ(1, TeskSetForm(wnd, 1, 0));
        // Column 4 is behind the last letter of "name" and before the paragraph mark. Tests that
        // insert at the caret expect the field at 0 × 65536 + 4.
        model.SetCaret(wnd, 0, 4);
        return wnd;
    }
    KilnerParaAttributes Attributes(KilnerWnd wnd, int line)
    {
        KilnerParaAttributes a;
        model.KilnerGetParaAttribs(wnd, line, &a);
        return a;
    }
    // Goes from the control id to the index in the field table and from there to the record. Ids
    // and indexes are different numbers, so an id must not be used as an index.
    TeskFieldRecord* FieldOf(KilnerWnd wnd, int controlId)
    {
        return TeskFormTables::Field(Context(wnd),
                                     TeskFormTables::FindFieldByControl(Context(wnd), controlId));
    }
    // Finds the control by its id and sends it the message directly, which shows the control's own
    // state apart from the field record.
    std::intptr_t Send(KilnerWnd wnd, int controlId, unsigned message, std::uintptr_t w = 0,
                       std::intptr_t l = 0)
    {
        return model.SendMessage(model.GetDlgItem(wnd, controlId), message, w, l);
    }
    // The list copies the text into the local buffer through the last message parameter. The
    // message carries no buffer size, so the items must stay under 64 characters with their
    // terminating zero.
    QByteArray ListItem(KilnerWnd wnd, int controlId, int index)
    {
        char text[64] = {};
        Send(wnd, controlId, KilnerMsgListGetText, std::uintptr_t(index),
             reinterpret_cast<std::intptr_t>(text));
        return text;
    }
    QByteArray LastMessage(KilnerWnd wnd) { return QByteArray(Context(wnd)->lastMessage); }

    FormDialogAnswers dialogs;
};

TEST_F(TeskFormCommandsTest, FormParagraphsAreFlaggedAndShaded)
{
    const KilnerWnd wnd = Document();
    model.SetSelection(wnd, 0, 0, 1, 2);
    ASSERT_EQ(1, TeskSetForm(wnd, 1, 0));
    for (int line : {0, 1}) {
        // Masked, as this looks at the form bit alone; after the form is taken away the whole
        // value is compared with 0 instead.
        EXPECT_EQ(0x1000, Attributes(wnd, line).paraFlags & 0x1000);
        EXPECT_EQ(5000, Attributes(wnd, line).shading);
    }
    ASSERT_EQ(1, TeskSetForm(wnd, 0, 0));
    EXPECT_EQ(0, Attributes(wnd, 0).paraFlags);
    EXPECT_EQ(0, Attributes(wnd, 0).shading);

    // With this bit set in the context's flags the paragraph still becomes a form paragraph, but
    // its shading stays at 0 instead of going to 5000.
    Context(wnd)->flags |= 0x20;
    ASSERT_EQ(1, TeskSetForm(wnd, 1, 0));
    EXPECT_EQ(0x1000, Attributes(wnd, 0).paraFlags & 0x1000);
    EXPECT_EQ(0, Attributes(wnd, 0).shading);
}

TEST_F(TeskFormCommandsTest, AReadOnlyEditorKeepsTheShading)
{
    ZKilnerDocumentModel::WindowOptions options;
    options.readOnly = true;
    const KilnerWnd wnd = Document(options);
    ASSERT_EQ(1, TeskSetForm(wnd, 1, 0));
    EXPECT_EQ(0x1000, Attributes(wnd, 0).paraFlags & 0x1000);
    // The form bit is set as usual; what stays is the shading of 0 that the paragraph had before.
    EXPECT_EQ(0, Attributes(wnd, 0).shading);
}

TEST_F(TeskFormCommandsTest, AFormFieldNeedsAFormParagraph)
{
    const KilnerWnd wnd = Document();
    EXPECT_EQ(0, TeskFormCommands::CheckInForm(Context(wnd), wnd, true));
    EXPECT_EQ(13, TeskGetLastMessage(wnd, nullptr));
    EXPECT_TRUE(QByteArray(Context(wnd)->lastMessage).contains("Must be positioned in a Form"));
    EXPECT_EQ(0, TeskInsertPicture(wnd, "x.png", 0, 0, 1, 0));
    ASSERT_EQ(1, TeskSetForm(wnd, 1, 0));
    EXPECT_EQ(1, TeskFormCommands::CheckInForm(Context(wnd), wnd, true));
}

TEST_F(TeskFormCommandsTest, TheFirstFieldCommandMakesFormZeroEvenWhenItRefuses)
{
    const KilnerWnd wnd = Document();
    ASSERT_EQ(0, Context(wnd)->formCount);
    // The caret is outside any form, so no field is made. The form table is filled before that
    // check, which is why formCount goes from 0 to 1 although the result is 0.
    EXPECT_EQ(0, TeskInsertTextField(wnd, "who", 0, 20, 40, 1, nullptr, 1));
    EXPECT_TRUE(LastMessage(wnd).contains("Must be positioned in a Form"));
    ASSERT_EQ(1, Context(wnd)->formCount);
    char action[32] = {};
    char method[8] = {};
    // The result is the number of fields in the form, so 0 is not a failure here. That the form
    // exists shows in the action and method that were written.
    EXPECT_EQ(0, TeskGetFormInfo(wnd, 0, action, method));
    EXPECT_STREQ("empty", action);
    EXPECT_STREQ("GET", method);
    EXPECT_EQ(0, Context(wnd)->fieldCount);
}

TEST_F(TeskFormCommandsTest, TextFieldsAreCheckedThenPlacedAtTheCaret)
{
    struct Case
    {
        int type;
        int columns;
        int rows;
        bool made;
    };
    // Type 4 is refused with one row and taken with two, while type 7 is taken even with none.
    // Zero columns are refused for type 0. A refused case must leave no record behind.
    const Case cases[] = {
        {0, 20, 1, true},
        {4, 30, 1, false},
        {4, 30, 2, true},
        {0, 0, 1, false},
        {7, 8, 0, true},
        // A selection list or button under the text command would mistake
        // its value for an option table or a caption.
        {9, 10, 1, false},
        {2, 10, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << c.type << " columns " << c.columns << " rows " << c.rows);
        // A new window for each case keeps the counts simple: the field made is the first one, in
        // form 0.
        const KilnerWnd wnd = FormDocument();
        const int id = TeskInsertTextField(wnd, "comment", c.type, c.columns, 60, c.rows, "hello", 1);
        if (!c.made) {
            EXPECT_EQ(0, id);
            EXPECT_EQ(0, Context(wnd)->fieldCount);
            continue;
        }
        ASSERT_GT(id, 0);
        EXPECT_EQ(0 * 65536 + 4, model.KilnerFindControlPos(wnd, id));
        const TeskFieldRecord* field = FieldOf(wnd, id);
        ASSERT_NE(nullptr, field);
        EXPECT_EQ(c.type, field->type);
        EXPECT_EQ(0, field->form);
        EXPECT_STREQ("comment", field->name);
        EXPECT_STREQ("hello", field->TextValue());
        // The column count is kept twice, in size and in columns, and both have to follow the
        // argument.
        EXPECT_EQ(c.columns, field->size);
        EXPECT_EQ(c.columns, field->columns);
        EXPECT_EQ(c.rows, field->rows);
        EXPECT_EQ(60, field->maxLength);
        char name[16] = {};
        char value[16] = {};
        // Reads the field back through the public call, whose result is the field's type. A null
        // pointer may stand for an output that is not wanted.
        EXPECT_EQ(c.type, TeskGetFieldData(wnd, 0, 0, name, nullptr, value, sizeof value));
        EXPECT_STREQ("hello", value);
    }
}

TEST_F(TeskFormCommandsTest, FieldsJoinTheFormOfTheirBlockAndTakeNewControlIds)
{
    const KilnerWnd wnd = FormDocument();
    const int first = TeskInsertButtonField(wnd, "go", 2, 0, "Send it", 1);
    ASSERT_GT(first, 0);
    // The button before this already made form 0, so the new form gets index 1.
    const int form = TeskEditFormId(wnd, 1, 0, 1, "/post", 0);
    ASSERT_EQ(1, form);
    ASSERT_EQ(1, TeskSetFormId(wnd, form));
    // The caret moves to the other paragraph of the same block. The next field must join form 1,
    // which the block was given, and not form 0, where the first field began.
    model.SetCaret(wnd, 1, 0);
    const int second = TeskInsertButtonField(wnd, "agree", 5, 1, nullptr, 1);
    ASSERT_GT(second, first);
    EXPECT_EQ(form, FieldOf(wnd, second)->form);
    EXPECT_EQ(1, FieldOf(wnd, second)->checked);
    EXPECT_EQ(1, Send(wnd, second, KilnerMsgButtonGetCheck));
    EXPECT_STREQ("Send it", FieldOf(wnd, first)->TextValue());
    // Type 9 is the selection list, which the button command refuses just as the text command
    // does.
    EXPECT_EQ(0, TeskInsertButtonField(wnd, "odd", 9, 0, "caption", 1));

    std::uintptr_t block = 0;
    int size = 0;
    ASSERT_EQ(1, TeskWrite(wnd, 1, nullptr, &block, &size, 0));
    // QByteArray copies the bytes, so the block can be unlocked and freed before the text is
    // searched. The caller frees the block that TeskWrite made.
    const QByteArray html(TeskGlobalMemory::Lock(block), size);
    TeskGlobalMemory::Unlock(block);
    TeskGlobalMemory::Free(block);
    EXPECT_TRUE(html.contains("<form method=\"post\" action=\"/post\"")) << html.constData();
}

TEST_F(TeskFormCommandsTest, SelectionListRowsAreBounded)
{
    struct Case
    {
        int multiple;
        int rows;
        int size;
        int multipleKept;
        const char* control;
    };
    // Rows are held between 1 and 20, so 25 becomes 20 and -3 becomes 1. A list of one row is a
    // drop-down list and loses its multiple choice, as in the second case; from two rows up it is
    // a list box.
    const Case cases[] = {{1, 25, 20, 1, "ListBox"},
                          {1, 1, 1, 0, "ComboBox"},
                          {0, -3, 1, 0, "ComboBox"},
                          {1, 4, 4, 1, "ListBox"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rows " << c.rows);
        const KilnerWnd wnd = FormDocument();
        const int id = TeskInsertSelectField(wnd, "pick", c.multiple, c.rows, 1);
        ASSERT_GT(id, 0);
        const TeskFieldRecord* field = FieldOf(wnd, id);
        EXPECT_EQ(9, field->type);
        EXPECT_EQ(c.size, field->size);
        EXPECT_EQ(c.multipleKept, field->multiple);
        // For a selection list, checked holds the index of the last option, so -1 means that there
        // are none.
        EXPECT_EQ(-1, field->checked);
        // Only a drop-down list takes the height of its selection field.
        EXPECT_EQ(QByteArray(c.control) == "ComboBox" ? 0 : -1, Send(wnd, id, KilnerMsgComboSetItemHeight));
    }
}

TEST_F(TeskFormCommandsTest, SelectionItemsAreInsertedAppendedAndGrowTheTable)
{
    const KilnerWnd wnd = FormDocument();
    const int id = TeskInsertSelectField(wnd, "fruit", 0, 5, 1);
    ASSERT_GT(id, 0);
    // Insert into an empty list: position 0.
    ASSERT_EQ(1, TeskAddSelectionItem(wnd, id, "pear", nullptr, 0, 1));
    // The last argument is 0, so the item is appended after "pear" instead of being inserted.
    ASSERT_EQ(1, TeskAddSelectionItem(wnd, id, "plum", "p", 0, 0));
    // Inserted at the control's selection (none: the first place), and
    // selected it becomes the control's selection.
    ASSERT_EQ(1, TeskAddSelectionItem(wnd, id, "apple", "a", 1, 1));
    const TeskFieldRecord* field = FieldOf(wnd, id);
    ASSERT_EQ(3, field->OptionCount());
    const char* texts[] = {"apple", "pear", "plum"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(texts[i], field->Options()[i].text);
        EXPECT_EQ(texts[i], ListItem(wnd, id, i));
    }
    EXPECT_STREQ("a", field->Options()[0].value);
    // An item added without a value keeps a null value; its text is not copied there.
    EXPECT_EQ(nullptr, field->Options()[1].value);
    EXPECT_EQ(1, field->Options()[0].selected);
    EXPECT_EQ(0, Send(wnd, id, KilnerMsgListGetCurSel));
    EXPECT_TRUE(model.IsModified(wnd));

    // Adds 48 items to the 3 there are, which makes 51 and takes the last index to 50. The table
    // then has room for 100.
    for (int i = 3; i < 51; ++i)
        ASSERT_EQ(1, TeskAddSelectionItem(wnd, id, QByteArray::number(i).constData(), nullptr, 0, 0));
    // Looked up again after the table has grown, rather than relying on the pointer fetched
    // before.
    field = FieldOf(wnd, id);
    EXPECT_EQ(50, field->checked);
    EXPECT_EQ(100, field->optionCapacity);
    EXPECT_STREQ("50", field->Options()[50].text);
    EXPECT_EQ(51, Send(wnd, id, KilnerMsgListGetCount));

    // Only selection lists take items.
    const int text = TeskInsertTextField(wnd, "t", 0, 5, 5, 1, nullptr, 1);
    EXPECT_EQ(0, TeskAddSelectionItem(wnd, text, "x", nullptr, 0, 0));
    // An id that no control has and a negative id are both refused, like the text field above.
    EXPECT_EQ(0, TeskAddSelectionItem(wnd, 9999, "x", nullptr, 0, 0));
    EXPECT_EQ(0, TeskAddSelectionItem(wnd, -1, "x", nullptr, 0, 0));
}

TEST_F(TeskFormCommandsTest, DeletingRemovesTheSelectedItems)
{
    const KilnerWnd wnd = FormDocument();
    const int multi = TeskInsertSelectField(wnd, "many", 1, 4, 1);
    const int single = TeskInsertSelectField(wnd, "one", 0, 1, 1);
    ASSERT_GT(multi, 0);
    ASSERT_GT(single, 0);
    // The list has no items yet, so there is nothing to delete and the result is 0.
    EXPECT_EQ(0, TeskDelSelectionItem(wnd, multi));
    for (const char* item : {"a", "b", "c", "d"}) {
        ASSERT_EQ(1, TeskAddSelectionItem(wnd, multi, item, item, 0, 0));
        ASSERT_EQ(1, TeskAddSelectionItem(wnd, single, item, item, 0, 0));
    }
    // Selects "b" and "c", two neighbours. Deleting index 1 and then index 2 of the shortened list
    // would take "b" and "d"; the check for "a" and "d" catches such a slip. The control must end
    // up with the same two items as the record.
    Send(wnd, multi, KilnerMsgListSetSel, 1, 1);
    Send(wnd, multi, KilnerMsgListSetSel, 1, 2);
    ASSERT_EQ(1, TeskDelSelectionItem(wnd, multi));
    const TeskFieldRecord* field = FieldOf(wnd, multi);
    ASSERT_EQ(2, field->OptionCount());
    EXPECT_STREQ("a", field->Options()[0].text);
    EXPECT_STREQ("d", field->Options()[1].text);
    EXPECT_EQ(2, Send(wnd, multi, KilnerMsgListGetCount));
    EXPECT_EQ("d", ListItem(wnd, multi, 1));

    // A drop-down list has one selection and its own messages. Index 3 is "d", the last item, so
    // the option count has to shrink from the end.
    Send(wnd, single, KilnerMsgComboSetCurSel, 3);
    ASSERT_EQ(1, TeskDelSelectionItem(wnd, single));
    field = FieldOf(wnd, single);
    ASSERT_EQ(3, field->OptionCount());
    EXPECT_STREQ("c", field->Options()[2].text);
    EXPECT_EQ(3, Send(wnd, single, KilnerMsgComboGetCount));
}

TEST_F(TeskFormCommandsTest, SetFormIdNeedsFormsAFieldAndAKnownForm)
{
    const KilnerWnd wnd = FormDocument();
    EXPECT_EQ(0, TeskSetFormId(wnd, 0));
    EXPECT_TRUE(LastMessage(wnd).contains("Form Table Empty!"));
    // Changing a form that does not exist gives -1, since 0 would be a valid form index. The next
    // call creates form 0.
    EXPECT_EQ(-1, TeskEditFormId(wnd, 0, 0, 0, "/x", 0));
    ASSERT_EQ(0, TeskEditFormId(wnd, 1, 0, 0, "/x", 0));
    // The table has a form now, but the block has no field that could carry its number, so the
    // command still refuses, with a different message.
    EXPECT_EQ(0, TeskSetFormId(wnd, 0));
    EXPECT_EQ(13, TeskGetLastMessage(wnd, nullptr));
    EXPECT_TRUE(LastMessage(wnd).contains("Current Form Empty! The form must have atleast one field"));

    const int id = TeskInsertTextField(wnd, "q", 0, 10, 10, 1, nullptr, 1);
    ASSERT_GT(id, 0);
    model.SetCaret(wnd, 1, 0);
    const int second = TeskInsertButtonField(wnd, "r", 1, 0, nullptr, 1);
    ASSERT_GT(second, 0);
    ASSERT_EQ(1, TeskEditFormId(wnd, 1, 0, 1, "/y", 0));
    EXPECT_EQ(1, TeskSetFormId(wnd, 1));
    EXPECT_EQ(1, FieldOf(wnd, id)->form);
    // The block's other fields go with its first.
    EXPECT_EQ(1, FieldOf(wnd, second)->form);
    char action[8] = {};
    char method[8] = {};
    // Form 1 now counts both fields and form 0 none, although form 0 stays in the table.
    EXPECT_EQ(2, TeskGetFormInfo(wnd, 1, action, method));
    EXPECT_EQ(0, TeskGetFormInfo(wnd, 0, action, method));
    // A form the table does not hold is refused, the field keeps its form.
    EXPECT_EQ(0, TeskSetFormId(wnd, 2));
    EXPECT_EQ(0, TeskSetFormId(wnd, 1 << 20));
    EXPECT_EQ(1, FieldOf(wnd, id)->form);

    // Asked: the dialog starts on the field's form and returns the chosen one.
    dialogs.answers.append([](TeskDialogModel& d, const ITeskDialogHost::Command& command) {
        EXPECT_EQ(1, d.Selection(700));
        d.SetSelection(700, 0);
        command(TeskEditDialogs::IdOk, 0);
    });
    // A form number of -1 means ask. The result 1 says that the command succeeded; the form chosen
    // in the dialog was 0.
    EXPECT_EQ(1, TeskSetFormId(wnd, -1));
    EXPECT_EQ(0, FieldOf(wnd, id)->form);
    EXPECT_EQ(0, TeskSetFormId(wnd, -1)); // cancelled
    EXPECT_EQ(0, FieldOf(wnd, id)->form);

    // Takes the caret's paragraph out of the form first, so a form number that was accepted before
    // is now refused.
    model.SetCaret(wnd, 0, 0);
    TeskSetForm(wnd, 0, 0);
    EXPECT_EQ(0, TeskSetFormId(wnd, 1));
}

TEST_F(TeskFormCommandsTest, EditFormIdWritesMethodAndAction)
{
    const KilnerWnd wnd = Document();
    struct Case
    {
        int isNew;
        int index;
        int method;
        const char* action;
        int result;
        const char* storedMethod;
    };
    // The cases run in order on one window and build on each other. The first two create forms 0
    // and 1, the next two change them, and the rest are refused for an empty or null action or an
    // index outside 0 to 1. Method 5 is stored as GET, as 1 is the value that gives POST. For a
    // new form the index is ignored: the second case passes 0 and gets 1.
    const Case cases[] = {
        {1, 0, 5, "/a", 0, "GET"},    {1, 0, 1, "/b", 1, "POST"},    {0, 0, 1, "/c", 0, "POST"},
        {0, 1, 0, "/d", 1, "GET"},    {1, 0, 1, "", -1, nullptr},    {0, 0, 1, nullptr, -1, nullptr},
        {0, 2, 1, "/e", -1, nullptr}, {0, -1, 1, "/e", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "index " << c.index << " action " << (c.action ? c.action : "null"));
        ASSERT_EQ(c.result, TeskEditFormId(wnd, c.isNew, c.index, c.method, c.action, 0));
        if (c.result < 0)
            continue;
        char action[16] = {};
        char method[8] = {};
        TeskGetFormInfo(wnd, c.result, action, method);
        EXPECT_STREQ(c.action, action);
        EXPECT_STREQ(c.storedMethod, method);
    }
    // Still the two forms of the first two cases, so the refused ones added nothing.
    EXPECT_EQ(2, Context(wnd)->formCount);
    // Fills the table to its limit, where one more new form gives -1 and leaves the count alone.
    while (Context(wnd)->formCount < TeskFormCommands::MaxForms)
        ASSERT_GE(TeskEditFormId(wnd, 1, 0, 0, "/more", 0), 0);
    EXPECT_EQ(-1, TeskEditFormId(wnd, 1, 0, 0, "/one-too-many", 0));
    EXPECT_EQ(TeskFormCommands::MaxForms, Context(wnd)->formCount);
    EXPECT_EQ(-1, TeskEditFormId(KilnerWnd(0x7777), 1, 0, 0, "/x", 0));
}

TEST_F(TeskFormCommandsTest, TheFormDialogsShowTheFormRecords)
{
    const KilnerWnd wnd = Document();
    ASSERT_EQ(0, TeskEditFormId(wnd, 1, 0, 0, "/find", 0));
    ASSERT_EQ(1, TeskEditFormId(wnd, 1, 0, 1, "/order", 0));
    // Builds the dialog without running it, which lets the test look at its contents directly.
    const auto list = TeskEditDialogs::Create(Context(wnd), TeskEditDialogs::FormListParam);
    ASSERT_EQ(2, list->ItemCount(700));
    EXPECT_EQ("Id: 1, Method: Post, Action: /order", list->At(700)->items[1].first);
    EXPECT_EQ("Id: 0, Method: Get, Action: /find", list->At(700)->items[0].first);
    // The edit dialog takes the form to show from this parameter; 1 is the "/order" form, whose
    // POST method checks box 742.
    Context(wnd)->dialog.param1 = 1;
    const auto edit = TeskEditDialogs::Create(Context(wnd), TeskEditDialogs::FormEditParam);
    EXPECT_EQ("/order", edit->Text(743));
    EXPECT_TRUE(edit->IsChecked(742));

    // Properties of form 0, its method changed to POST through the dialogs.
    dialogs.answers.append(FormDialogAnswers::Press(739));
    dialogs.answers.append(FormDialogAnswers::Ok({{743, "/search"}}, {742}));
    // The last argument of 1 asks through the dialogs, so the null action is accepted here. The
    // result is the index of the edited form, 0, and not a failure.
    EXPECT_EQ(0, TeskEditFormId(wnd, 0, 0, 0, nullptr, 1));
    char action[16] = {};
    char method[8] = {};
    TeskGetFormInfo(wnd, 0, action, method);
    EXPECT_STREQ("/search", action);
    EXPECT_STREQ("POST", method);
}

TEST_F(TeskFormCommandsTest, TheMenuRunsTheFormCommands)
{
    const KilnerWnd wnd = FormDocument();
    // New... then the new form's method and action.
    dialogs.answers.append(FormDialogAnswers::Press(738));
    dialogs.answers.append(FormDialogAnswers::Ok({{743, "/new"}}));
    EXPECT_EQ(1, TeskCommand(wnd, 12157));
    ASSERT_EQ(1, Context(wnd)->formCount);
    EXPECT_STREQ("/new", TeskFormTables::Form(Context(wnd), 0)->action);

    // A text area from the dialog.
    dialogs.answers.append(
        FormDialogAnswers::Ok({{757, "notes"}, {754, "30"}, {758, "40"}, {755, "3"}}, {748}));
    EXPECT_EQ(1, TeskMenuEnable(wnd, 12160));
    EXPECT_EQ(1, TeskCommand(wnd, 12160));
    ASSERT_EQ(1, Context(wnd)->fieldCount);
    // The form was made by the menu command before, so this is the first field. Its type 4 comes
    // from box 748 and its 3 rows from box 755.
    const TeskFieldRecord* area = TeskFormTables::Field(Context(wnd), 0);
    EXPECT_EQ(4, area->type);
    EXPECT_EQ(3, area->rows);
    EXPECT_STREQ("notes", area->name);

    dialogs.answers.append(FormDialogAnswers::Ok({{757, "ok"}, {760, "Done"}}, {746}));
    EXPECT_EQ(1, TeskCommand(wnd, 12161));
    ASSERT_EQ(2, Context(wnd)->fieldCount);
    EXPECT_EQ(2, TeskFormTables::Field(Context(wnd), 1)->type);

    // A selection list; with the caret on it the item commands are offered.
    model.SetCaret(wnd, 1, 0);
    // Size 3 makes this a list box rather than a drop-down list.
    dialogs.answers.append(FormDialogAnswers::Ok({{757, "size"}, {755, "3"}}));
    EXPECT_EQ(1, TeskCommand(wnd, 12163));
    ASSERT_EQ(3, Context(wnd)->fieldCount);
    EXPECT_EQ(1, TeskMenuEnable(wnd, 12164));
    // The list was placed at column 0. At column 3 the caret is away from it and the item command
    // is off; at column 1, directly behind the list, it is on again.
    model.SetCaret(wnd, 1, 3);
    EXPECT_EQ(0, TeskMenuEnable(wnd, 12164));
    model.SetCaret(wnd, 1, 1);
    EXPECT_EQ(1, TeskMenuEnable(wnd, 12164));
    // Deleting is off while the list is empty, even with the caret on it; it comes on once an item
    // has been added.
    EXPECT_EQ(0, TeskMenuEnable(wnd, 12165));
    dialogs.answers.append(FormDialogAnswers::Ok({{757, "Large"}, {760, "L"}}, {762}));
    EXPECT_EQ(1, TeskCommand(wnd, 12164));
    const TeskFieldRecord* list = TeskFormTables::Field(Context(wnd), 2);
    ASSERT_EQ(1, list->OptionCount());
    EXPECT_STREQ("L", list->Options()[0].value);
    EXPECT_EQ(1, TeskMenuEnable(wnd, 12165));
    EXPECT_EQ(1, TeskCommand(wnd, 12165));
    EXPECT_EQ(0, list->OptionCount());

    // The block's form chosen from the list.
    ASSERT_EQ(1, TeskEditFormId(wnd, 1, 0, 1, "/other", 0));
    dialogs.answers.append([](TeskDialogModel& d, const ITeskDialogHost::Command& command) {
        // Row 1 is the "/other" form that was just created; row 0 is "/new".
        d.SetSelection(700, 1);
        command(TeskEditDialogs::IdOk, 0);
    });
    EXPECT_EQ(1, TeskMenuEnable(wnd, 12159));
    EXPECT_EQ(1, TeskCommand(wnd, 12159));
    int forms = 0;
    EXPECT_EQ(1, TeskGetCurForm(wnd, &forms));
    // The value written is 2, in step with the two forms made here, "/new" and "/other".
    EXPECT_EQ(2, forms);
    // The first command opened two dialogs, the list and then the editor for the new form.
    // Deleting the item asked nothing, so it adds no name between the last two.
    EXPECT_EQ(QList<QByteArray>({"FormListParam", "FormEditParam", "TextFieldParam", "ButtonFieldParam",
                                 "SelectFieldParam", "AddSelectionItem", "SetFormParam"}),
              dialogs.shown);
}

TEST_F(TeskFormCommandsTest, AFormImageIsAFieldWithItsPicture)
{
    QTemporaryDir folder;
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("button.png")));
    ASSERT_TRUE(image.save(QFile::decodeName(path), "PNG"));
    const KilnerWnd wnd = FormDocument();
    ASSERT_GT(TeskInsertTextField(wnd, "q", 0, 10, 10, 1, nullptr, 1), 0);
    model.SetCaret(wnd, 1, 0);
    // The result also serves as the picture's id, with which its style is read below.
    const int picture = TeskInsertPicture(wnd, path.constData(), 0, 0, 1, 0);
    ASSERT_GT(picture, 0);
    ASSERT_EQ(2, Context(wnd)->fieldCount);
    const TeskFieldRecord* field = TeskFormTables::Field(Context(wnd), 1);
    EXPECT_EQ(8, field->type);
    EXPECT_EQ(0, field->form);
    int mapKind = 0;
    model.KilnerGetFontStyle(wnd, picture, nullptr, nullptr, nullptr, &mapKind);
    EXPECT_EQ(1 + 2, mapKind);
}

// A form image has no control: its picture tells which block it is in, and
// it goes to the block's new form with the block's other fields; a field of
// another block of the same form stays.
TEST_F(TeskFormCommandsTest, AFormImageMovesWithItsBlockToTheBlocksNewForm)
{
    QTemporaryDir folder;
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("go.png")));
    ASSERT_TRUE(image.save(QFile::decodeName(path), "PNG"));
    const KilnerWnd wnd = NewWindow();
    for (const char* text : {"name\x15", "address\x15", "between\x15", "elsewhere\x15"})
        model.KilnerAppendText(wnd, text, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(1, TeskInitialize(wnd, 0));
    model.SetSelection(wnd, 0, 0, 1, 2);
    ASSERT_EQ(1, TeskSetForm(wnd, 1, 0));
    model.SetSelection(wnd, 3, 0, 3, 2);
    ASSERT_EQ(1, TeskSetForm(wnd, 1, 0));

    model.SetCaret(wnd, 0, 4);
    const int text = TeskInsertTextField(wnd, "q", 0, 10, 10, 1, nullptr, 1);
    ASSERT_GT(text, 0);
    model.SetCaret(wnd, 1, 0);
    ASSERT_GT(TeskInsertPicture(wnd, path.constData(), 0, 0, 1, 0), 0);
    model.SetCaret(wnd, 3, 0);
    // This field also starts in form 0, so a command that moved a whole form rather than a block
    // would take it along.
    const int other = TeskInsertTextField(wnd, "r", 0, 10, 10, 1, nullptr, 1);
    ASSERT_GT(other, 0);
    ASSERT_EQ(3, Context(wnd)->fieldCount);
    const TeskFieldRecord* picture = TeskFormTables::Field(Context(wnd), 1);
    ASSERT_EQ(8, picture->type);
    ASSERT_EQ(0, picture->form);

    const int form = TeskEditFormId(wnd, 1, 0, 1, "/send", 0);
    ASSERT_EQ(1, form);
    // The caret is in the text of the picture's line and not on the picture itself; the command
    // works from the block around the caret.
    model.SetCaret(wnd, 1, 3);
    ASSERT_EQ(1, TeskSetFormId(wnd, form));
    EXPECT_EQ(form, FieldOf(wnd, text)->form);
    EXPECT_EQ(form, picture->form);
    EXPECT_EQ(0, FieldOf(wnd, other)->form);
    char action[128] = {};
    char method[16] = {};
    EXPECT_EQ(2, TeskGetFormInfo(wnd, form, action, method));
    EXPECT_EQ(1, TeskGetFormInfo(wnd, 0, action, method));
}

// The insert option names where a field goes: the caret, or a place of the
// text the caret moves to; a place the field cannot take is refused and the
// caret stays where it was.
TEST_F(TeskFormCommandsTest, TheInsertOptionPlacesAFieldAtTheCaretOrAtAPlace)
{
    // The public macro and the library's own function encode a place separately; this stops the
    // build if the two ever differ.
    static_assert(TESK_INSERT_AT(3, 9) == TeskInsertPlace::At(3, 9), "one encoding of a place");
    struct Case
    {
        int option;
        int placed; // line × 65536 + column, -1 refused
    };
    const Case cases[] = {
        {0, 0 * 65536 + 4},
        {7, 0 * 65536 + 4},
        {TESK_INSERT_AT(1, 3), 1 * 65536 + 3},
        {TESK_INSERT_AT(0, 0), 0},
        // Just before the paragraph mark, not behind it.
        {TESK_INSERT_AT(1, 7), 1 * 65536 + 7},
        {TESK_INSERT_AT(1, 8), -1},
        {TESK_INSERT_AT(9, 0), -1},
        // The empty last line is in no form.
        {TESK_INSERT_AT(2, 0), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << c.option);
        const KilnerWnd wnd = FormDocument();
        const int id = TeskInsertTextField(wnd, "t", 0, 5, 5, 1, nullptr, c.option);
        KilnerEditState state;
        model.KilnerGetEditState(wnd, state.Data());
        // Packs the caret in the same way as a control position, so one number can be compared
        // with both.
        const int caret =
            state.GetInt(KilnerEditState::CaretLine) * 65536 + state.GetInt(KilnerEditState::CaretColumn);
        if (c.placed < 0) {
            EXPECT_EQ(0, id);
            EXPECT_EQ(0, Context(wnd)->fieldCount);
            // The caret must not be left at the refused place, so it is still where FormDocument
            // put it.
            EXPECT_EQ(0 * 65536 + 4, caret);
            continue;
        }
        ASSERT_GT(id, 0);
        EXPECT_EQ(c.placed, model.KilnerFindControlPos(wnd, id));
        // After the insertion the caret stands on the new field and not behind it.
        EXPECT_EQ(c.placed, caret);
    }
    // The other field commands take the option alike.
    const KilnerWnd wnd = FormDocument();
    const int button = TeskInsertButtonField(wnd, "b", 2, 0, "Go", TESK_INSERT_AT(1, 2));
    // Goes into the line before the button's, so the button's position does not shift.
    const int list = TeskInsertSelectField(wnd, "s", 0, 1, TESK_INSERT_AT(0, 1));
    EXPECT_EQ(1 * 65536 + 2, model.KilnerFindControlPos(wnd, button));
    EXPECT_EQ(0 * 65536 + 1, model.KilnerFindControlPos(wnd, list));
    // The empty last line is refused for a list as it was for a text field.
    EXPECT_EQ(0, TeskInsertSelectField(wnd, "x", 0, 1, TESK_INSERT_AT(2, 0)));
}

} // namespace
