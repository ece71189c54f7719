/*
 * Builds the parameter dialogs as host-independent models and turns what the user does in them
 * into values in the context's exchange area. Run ties it together: Create fills a model from the
 * exchange fields, the host shows it and reports control ids, and Command reacts to each one until
 * it ends the model with a result. The caller sets the exchange fields before Run and reads them
 * back afterwards. The meaning of param1 to param4 and text1 to text5 changes with the dialog, so
 * the cases in Create and Command must agree on ids and codes.
 */
#include "TeskEditDialogs.h"

#include "TeskContext.h"
#include "TeskDialogs.h"
#include "TeskFormTables.h"
#include "TeskLibrary.h"
#include "TeskTables.h"
#include "TeskText.h"
#include "ZWidgetDialogHost.h"

#include <QApplication>

#include <cstdio>
#include <initializer_list>

namespace {

using Kind = TeskDialogModel::Kind;

// The host given to SetHost; null means Host falls back to the widget one. It is not deleted here,
// so it must stay alive while it is set.
ITeskDialogHost* g_dialogHost = nullptr;

// The longest text an edit box gives.
constexpr int DialogEditTextMax = TeskLongTextSize - 1;
// The longest text a number box is read with.
constexpr int DialogNumberTextMax = TeskDialogs::ItemTextMax;

// Both tables are indexed by the Dialog value, so a new dialog needs its name and title at the
// same position as its enumerator.
const char* const DialogNames[TeskEditDialogs::DialogCount] = {
    "AddSelectionItem", "SelectFieldParam",  "ButtonFieldParam", "TextFieldParam",   "FormEditParam",
    "FormListParam",    "SetFormParam",      "LinkParam",        "LinkDataParam",    "PictureParam",
    "RuleParam",        "SelectFontElement", "FontSizeParam",    "SelectLinkAttrib",
};
const char* const DialogTitles[TeskEditDialogs::DialogCount] = {
    "Add Selection Item",         "Select Field Parameters",
    "Button Field Parameters",    "Text Field Parameters",
    "Form Id Parameters",         "Form Id Display",
    "Form Id Selection",          "Link Parameters",
    "Update Link Parameters",     "Picture Parameters",
    "Horizontal Rule Parameters", "Select Font Element",
    "Font Size Selection",        "Select Link Attributes",
};

// Label and pattern alternate, each closed by a bar. The link dialog uses this list; the picture
// dialog uses the one below, which also offers JPEG.
const char* const FilterA =
    "Bitmap format(*.BMP)|*.BMP|Windows Metafile(*.WMF)|*.WMF|GIF Format(*.GIF)|*.GIF|"
    "TIFF Format(*.TIF)|*.TIF|";
const char* const FilterB =
    "Bitmap format(*.BMP)|*.BMP|Windows Metafile(*.WMF)|*.WMF|GIF Format(*.GIF)|*.GIF|"
    "TIFF Format(*.TIF)|*.TIF|JPEG Format(*.JPG)|*.JPG|";

QByteArray DialogNumberText(int value)
{
    return QByteArray::number(value);
}

void DialogBeep()
{
    if (IKilnerPrompt* prompt = TeskLibrary::Instance().Prompt())
        prompt->Beep();
}

void DialogBox(const char* text, const char* caption)
{
    TeskLibrary::Instance().ShowBox(0, text, caption);
}

// The edit box's text as the exchange area keeps it.
void StoreEditText(const TeskDialogModel& model, int id, char* out)
{
    // The cut leaves one byte of the exchange buffer for the closing zero.
    TeskText::CopyOut(out, TeskLongTextSize, model.Text(id).left(DialogEditTextMax).constData());
}

// A required text: empty beeps and puts the focus back on the box.
bool RequireEditText(TeskDialogModel& model, int id)
{
    // Blanks are trimmed for the test only; StoreEditText keeps the text as typed.
    if (!model.Text(id).trimmed().isEmpty())
        return true;
    DialogBeep();
    model.SetFocus(id);
    return false;
}

// The number check: an unsigned number (blanks trimmed, empty 0) within
// minimum..maximum, else a box and the focus on the box.
bool CheckNumberBox(TeskDialogModel& model, int id, int minimum, int maximum, int* value)
{
    const QByteArray text = model.Text(id).left(DialogNumberTextMax).trimmed();
    int n = 0;
    // An empty box counts as 0, so it passes where the minimum is 0, as for the rule thickness,
    // and is refused where the minimum is 1. The caller's value is written only on success.
    const bool read = text.isEmpty() || TeskDialogs::ReadUnsigned(text.constData(), &n);
    if (!read || n < minimum || n > maximum) {
        DialogBox("Invalid value or value out of range", "");
        model.SetFocus(id);
        return false;
    }
    *value = n;
    return true;
}

// A signed number, blanks trimmed; false when the text is not one.
bool ReadSignedNumber(const QByteArray& text, int* value)
{
    QByteArray t = text.left(DialogNumberTextMax).trimmed();
    bool negative = false;
    // ReadUnsigned takes no sign, so the sign is taken off first and put back at the end: "-3" is
    // read as 3 and returned as -3.
    if (t.startsWith('-') || t.startsWith('+')) {
        negative = t.startsWith('-');
        t = t.mid(1);
    }
    int n = 0;
    if (!TeskDialogs::ReadUnsigned(t.constData(), &n))
        return false;
    *value = negative ? -n : n;
    return true;
}

// The method and action of a form, for the form lists; false when the
// window has no such form.
bool DescribeFormLine(TeskContext* context, int index, int* method, QByteArray* action)
{
    if (!context || index < 0 || index >= context->formCount)
        return false;
    *method = 0;
    action->clear();
    // The outputs are already 0 and empty here, so a caller can use them even when there is no
    // describer or it knows no such form.
    return TeskEditDialogs::FormDescriber() &&
           TeskEditDialogs::FormDescriber()(context, index, method, action);
}

// A field dialog's type radios: `radio` is checked; for a field that has
// its type already (`fixed`), the type radios are disabled.
void ShowFieldType(TeskDialogModel& model, bool fixed, int radio, std::initializer_list<int> radios)
{
    // A negative param1 marks a field without a type yet; the callers pass fixed as false for it,
    // which leaves the choice of type open.
    model.SetChecked(radio, true);
    if (fixed) {
        for (int id : radios)
            model.SetEnabled(id, false);
    }
}

// The picture file chooser of a dialog: the file chosen goes to the
// exchange area's `text` and is shown in edit box `box`.
void ChoosePictureFile(TeskDialogModel& model, const char* filter, char* text, int box)
{
    ITeskDialogHost* host = TeskEditDialogs::Host();
    QByteArray file;
    // A cancelled chooser changes neither the exchange text nor the box. A chosen file is written
    // to both at once, without waiting for OK.
    if (host && host->ChooseOpenFile(filter, "bmp", &file)) {
        TeskText::CopyOut(text, TeskLongTextSize, file.left(DialogEditTextMax).constData());
        model.SetText(box, text);
    }
}

void AddFormListLines(TeskContext* context, TeskDialogModel& model)
{
    for (int i = 0; i < context->formCount; ++i) {
        int method = 0;
        QByteArray action;
        // The result is ignored on purpose of the list: a form that cannot be described still gets
        // a line, as Get with an empty action, so every form index stays selectable.
        DescribeFormLine(context, i, &method, &action);
        char line[TeskLongTextSize];
        std::snprintf(line, sizeof line, "Id: %d, Method: %s, Action: %s", i, method == 1 ? "Post" : "Get",
                      action.left(1900).constData());
        // The context's linkData serves as scratch space for each line, so whatever it held before
        // is lost once a form list is built.
        TeskText::CopyOut(context->linkData, TeskLongTextSize, line);
        // The form index travels as item data; Command ends the dialog with it, so the result does
        // not depend on the position in the list.
        model.AddItem(700, context->linkData, i);
    }
}

} // namespace

const char* TeskEditDialogs::Name(Dialog dialog)
{
    return dialog >= 0 && dialog < DialogCount ? DialogNames[dialog] : "";
}

TeskDialogExchange& TeskEditDialogs::Exchange(TeskContext* context)
{
    return context->dialog;
}

void TeskEditDialogs::SetHost(ITeskDialogHost* host)
{
    g_dialogHost = host;
}

ITeskDialogHost* TeskEditDialogs::Host()
{
    // A host that was set wins even in a widget application. Without one, the cast gives null when
    // there is no application object or it is not a QApplication.
    if (g_dialogHost)
        return g_dialogHost;
    // With a widget application the dialogs show as widgets.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Made on the first call that needs it, so no widget host exists before the application
        // does.
        static ZWidgetDialogHost widgets;
        return &widgets;
    }
    return nullptr;
}

// Returns a reference, so a host can assign its own function. Assigning an empty one is allowed:
// DescribeFormLine tests for it and reports no form.
TeskEditDialogs::FormDescriberFn& TeskEditDialogs::FormDescriber()
{
    // The window's own form records, unless a host says otherwise.
    static FormDescriberFn describer = [](TeskContext* context, int index, int* method, QByteArray* action) {
        const TeskFormRecord* form = TeskFormTables::Form(context, index);
        if (!form)
            return false;
        *method = form->method;
        *action = form->action ? QByteArray(form->action) : QByteArray();
        return true;
    };
    return describer;
}

void TeskEditDialogs::CustomGreys(KilnerColor colors[16])
{
    for (int i = 0; i < 16; ++i) {
        // Sixteen even steps up to white: i = 0 gives 15, i = 7 gives 127 (127.5 cut) and i = 15
        // gives exactly 255. The same byte in all three channels makes a grey.
        const int g = int((i + 1) * 15.9375);
        colors[i] = KilnerColor(g | (g << 8) | (g << 16));
    }
}

// Returns null for a missing context or a dialog out of range, which Run turns into 0. The model
// takes copies of the starting values from the exchange area, which therefore has to be filled
// first.
std::unique_ptr<TeskDialogModel> TeskEditDialogs::Create(TeskContext* context, Dialog dialog)
{
    if (!context || dialog < 0 || dialog >= DialogCount)
        return nullptr;
    auto m = std::make_unique<TeskDialogModel>(DialogNames[dialog], DialogTitles[dialog]);
    TeskDialogExchange& x = context->dialog;
    m->Add(IdOk, Kind::Button, "OK");
    m->Add(IdCancel, Kind::Button, "Cancel");
    switch (dialog) {
    case AddSelectionItem:
        m->Add(757, Kind::Edit, "Item");
        m->Add(760, Kind::Edit, "Value");
        m->Add(762, Kind::Check, "Selected");
        m->Add(763, Kind::Radio, "Insert", 1);
        m->Add(764, Kind::Radio, "Append", 1);
        m->SetText(757, x.text1);
        m->SetText(760, x.text2);
        m->SetChecked(762, x.param1 != 0);
        // A nonzero param2 means insert and 0 means append; Command writes the same codes back.
        m->SetChecked(x.param2 ? 763 : 764, true);
        m->SetFocus(757);
        break;
    case SelectFieldParam:
        m->Add(757, Kind::Edit, "Name ");
        m->Add(756, Kind::Label, "Number of Display Items");
        m->Add(755, Kind::Edit, "Number of Display Items");
        m->Add(761, Kind::Check, "Allow multiple selection");
        m->SetText(757, x.text1);
        m->SetText(755, DialogNumberText(x.param2));
        m->SetChecked(761, x.param1 != 0);
        m->SetFocus(757);
        break;
    case ButtonFieldParam: {
        m->Add(745, Kind::Radio, "Radio Button", 1);
        m->Add(749, Kind::Radio, "Check Box", 1);
        m->Add(746, Kind::Radio, "Submit Button", 1);
        m->Add(747, Kind::Radio, "Reset Button", 1);
        m->Add(757, Kind::Edit, "Name ");
        m->Add(760, Kind::Edit, "Text");
        m->Add(759, Kind::Check, "Checked");
        // Type codes are 1 radio button, 2 submit, 3 reset and 5 check box. A field without a type
        // starts as a radio button.
        const int type = x.param1 < 0 ? 1 : x.param1;
        ShowFieldType(*m, x.param1 >= 0, type == 5 ? 749 : type == 2 ? 746 : type == 3 ? 747 : 745,
                      {745, 749, 746});
        m->SetText(757, x.text1);
        m->SetText(760, x.text2);
        m->SetChecked(759, x.param2 != 0);
        // Only radio buttons and check boxes have a checked state; Command repeats this rule
        // whenever a type radio is used.
        m->SetEnabled(759, type == 1 || type == 5);
        m->SetFocus(757);
        break;
    }
    case TextFieldParam: {
        m->Add(744, Kind::Radio, "Text Line", 1);
        m->Add(748, Kind::Radio, "Text Area", 1);
        m->Add(751, Kind::Radio, "Password", 1);
        m->Add(757, Kind::Edit, "Name ");
        m->Add(754, Kind::Edit, "Number of Columns");
        m->Add(758, Kind::Edit, "Maximum Columns");
        m->Add(756, Kind::Label, "Number of Rows");
        m->Add(755, Kind::Edit, "Number of Rows");
        // Type codes are 0 text line, 4 text area and 7 password. A field without a type starts as
        // a text line.
        const int type = x.param1 < 0 ? 0 : x.param1;
        ShowFieldType(*m, x.param1 >= 0, type == 4 ? 748 : type == 7 ? 751 : 744, {744, 748, 751});
        m->SetText(757, x.text1);
        m->SetText(754, DialogNumberText(x.param2));
        m->SetText(758, DialogNumberText(x.param3));
        m->SetText(755, DialogNumberText(x.param4));
        // Rows matter only for a text area, so the box and its label are switched together, here
        // and in Command.
        m->SetEnabled(755, type == 4);
        m->SetEnabled(756, type == 4);
        m->SetFocus(757);
        break;
    }
    case FormEditParam: {
        m->Add(740, Kind::Label, "Form Id:");
        m->Add(741, Kind::Radio, "Get", 1);
        m->Add(742, Kind::Radio, "Post", 1);
        m->Add(743, Kind::Edit, "Action");
        m->SetText(740, DialogNumberText(x.param1));
        // Post is the default for a form that does not exist yet, such as param1 equal to
        // formCount. An existing form shows its own method, or Get when it cannot be described.
        int method = 1;
        QByteArray action;
        if (x.param1 >= 0 && x.param1 < context->formCount && DescribeFormLine(context, x.param1, &method, &action)) {
            m->SetText(743, action);
        } else if (x.param1 >= 0 && x.param1 < context->formCount) {
            method = 0;
        }
        m->SetChecked(method == 1 ? 742 : 741, true);
        m->SetFocus(743);
        break;
    }
    case FormListParam:
        m->Add(700, Kind::List, "Available Form Ids");
        m->Add(738, Kind::Button, "New...");
        m->Add(739, Kind::Button, "Properties...");
        AddFormListLines(context, *m);
        // With no forms there is nothing to select or edit, so only New stays usable and takes the
        // focus.
        if (context->formCount <= 0) {
            m->SetEnabled(700, false);
            m->SetEnabled(739, false);
            m->SetFocus(738);
        } else {
            m->SetSelection(700, 0);
            m->SetFocus(700);
        }
        break;
    case SetFormParam:
        m->Add(700, Kind::List, "");
        AddFormListLines(context, *m);
        // An index outside the form list selects nothing here; OK then beeps until the user picks
        // a line.
        if (x.param1 >= 0 && x.param1 < context->formCount)
            m->SetSelection(700, x.param1);
        m->SetFocus(700);
        break;
    case LinkParam:
        m->Add(735, Kind::Label, "Link Text");
        m->Add(734, Kind::Edit, "Link Text");
        m->Add(733, Kind::Check, "Picture Link");
        m->Add(732, Kind::Label, "Picture file name");
        m->Add(731, Kind::Edit, "Picture file name");
        m->Add(730, Kind::Button, "Select File...");
        m->Add(728, Kind::Check, "Is Map");
        m->Add(736, Kind::Edit, "Link Href");
        m->Add(737, Kind::Edit, "Link Name");
        m->SetText(734, x.text1);
        m->SetText(731, x.text2);
        m->SetText(736, x.text3);
        m->SetText(737, x.text4);
        // The Picture Link box starts unchecked, so the controls that belong to it start disabled.
        // Command swaps them with the link text controls when the box changes.
        for (int id : {731, 732, 730, 728})
            m->SetEnabled(id, false);
        m->SetFocus(734);
        break;
    case LinkDataParam:
        m->Add(736, Kind::Edit, "Link Href");
        m->Add(737, Kind::Edit, "Link Name");
        m->Add(767, Kind::Edit, "Link Target");
        m->SetText(736, x.text3);
        m->SetText(737, x.text4);
        m->SetText(767, x.text5);
        m->SetFocus(736);
        break;
    case PictureParam:
        m->Add(729, Kind::Edit, "Picture File Name");
        m->Add(730, Kind::Button, "Select File...");
        m->Add(725, Kind::Radio, "Top", 1);
        m->Add(726, Kind::Radio, "Middle", 1);
        m->Add(727, Kind::Radio, "Bottom", 1);
        m->Add(722, Kind::Radio, "Left", 1);
        m->Add(724, Kind::Radio, "Right", 1);
        m->Add(728, Kind::Check, "Is Map");
        m->SetText(729, x.text1);
        // The placement always starts at Bottom, whatever param2 holds; OK stores 0 for it.
        m->SetChecked(727, true);
        // param3 is input only: it tells whether Is Map may be chosen, and Command does not change
        // it.
        m->SetEnabled(728, x.param3 != 0);
        m->SetFocus(730);
        break;
    case RuleParam:
        m->Add(720, Kind::Edit, "Width (percent)");
        m->Add(721, Kind::Edit, "Thickness (pt)");
        m->Add(722, Kind::Radio, "Left", 1);
        m->Add(723, Kind::Radio, "Center", 1);
        m->Add(724, Kind::Radio, "Right", 1);
        m->SetText(720, DialogNumberText(x.param1));
        // A thickness of 0 shows as an empty box, which CheckNumberBox reads as 0 again, so an
        // untouched box keeps its value.
        if (x.param2 > 0)
            m->SetText(721, DialogNumberText(x.param2));
        // Alignment codes are 1024 left, 1 center and 2 right. Any other value checks no radio,
        // and OK then stores left.
        if (x.param3 == 1024)
            m->SetChecked(722, true);
        else if (x.param3 == 1)
            m->SetChecked(723, true);
        else if (x.param3 == 2)
            m->SetChecked(724, true);
        m->SetFocus(720);
        break;
    case SelectFontElement:
        m->Add(700, Kind::List, "");
        // The style number is the item data and so becomes the dialog's result.
        for (int e = 0; e < TeskTables::StyleCount; ++e)
            m->AddItem(700, TeskTables::StyleName(e), e);
        m->SetSelection(700, 0);
        break;
    case FontSizeParam:
        m->Add(765, Kind::Edit, "Font Size (1 to 7)");
        m->Add(766, Kind::Check, "Relative");
        m->SetText(765, DialogNumberText(x.param1));
        m->SetChecked(766, x.param2 != 0);
        m->SetFocus(765);
        break;
    case SelectLinkAttrib:
        m->Add(701, Kind::Check, "Bold");
        m->Add(703, Kind::Check, "Italic");
        m->Add(702, Kind::Check, "Underline");
        m->Add(704, Kind::Check, "Strikethrough");
        m->Add(710, Kind::Button, "Link Text Color");
        // The low four bits of linkStyle are 0x1 underline, 0x2 bold, 0x4 italic and 0x8
        // strikethrough; OK packs them the same way.
        m->SetChecked(701, context->linkStyle & 0x2);
        m->SetChecked(703, context->linkStyle & 0x4);
        m->SetChecked(702, context->linkStyle & 0x1);
        m->SetChecked(704, context->linkStyle & 0x8);
        // The color button works on this copy. The context's linkColor is not changed here, so
        // applying the result is left to the caller.
        x.color = context->linkColor;
        break;
    case DialogCount:
        break;
    }
    return m;
}

// Returns 1 when the event was handled and 0 when it was not. Handled does not mean closed: the
// dialog closes only through End, so a refused OK returns 1 and leaves it open for correction.
int TeskEditDialogs::Command(TeskContext* context, Dialog dialog, TeskDialogModel& m, int id,
                             int notification)
{
    if (!context)
        return 0;
    TeskDialogExchange& x = context->dialog;
    // These dialogs give an index as their result, and 0 is a valid index, so cancelling has to
    // give -1. The others give 1 for OK and 0 for cancel.
    const bool listDialog = dialog == FormListParam || dialog == SetFormParam || dialog == SelectFontElement;
    if (id == IdCancel) {
        m.End(listDialog ? -1 : 0);
        return 1;
    }
    switch (dialog) {
    case AddSelectionItem:
        if (id != IdOk)
            return 0;
        if (!RequireEditText(m, 757))
            return 1;
        StoreEditText(m, 757, x.text1);
        StoreEditText(m, 760, x.text2);
        x.param1 = m.IsChecked(762) ? 1 : 0;
        x.param2 = m.IsChecked(764) ? 0 : 1;
        m.End(1);
        return 1;
    case SelectFieldParam: {
        if (id != IdOk)
            return 0;
        int items = 0;
        // The checks stop at the first failure, so the user gets one complaint at a time, and the
        // exchange fields are written only after both pass.
        if (!RequireEditText(m, 757) || !CheckNumberBox(m, 755, 1, 20, &items))
            return 1;
        StoreEditText(m, 757, x.text1);
        x.param1 = m.IsChecked(761) ? 1 : 0;
        x.param2 = items;
        m.End(1);
        return 1;
    }
    case ButtonFieldParam:
        if (id == 745 || id == 746 || id == 747 || id == 749) {
            m.SetEnabled(759, m.IsChecked(745) || m.IsChecked(749));
            return 1;
        }
        if (id != IdOk)
            return 0;
        if (!RequireEditText(m, 757))
            return 1;
        StoreEditText(m, 757, x.text1);
        StoreEditText(m, 760, x.text2);
        // The last choice is the fallback: with none of the other three checked, the type is 1, a
        // radio button.
        x.param1 = m.IsChecked(747) ? 3 : m.IsChecked(746) ? 2 : m.IsChecked(749) ? 5 : 1;
        x.param2 = m.IsChecked(759) ? 1 : 0;
        m.End(1);
        return 1;
    case TextFieldParam: {
        if (id == 744 || id == 748 || id == 751) {
            const bool area = m.IsChecked(748);
            m.SetEnabled(755, area);
            m.SetEnabled(756, area);
            return 1;
        }
        if (id != IdOk)
            return 0;
        if (!RequireEditText(m, 757))
            return 1;
        const int type = m.IsChecked(751) ? 7 : m.IsChecked(748) ? 4 : 0;
        int columns = 0;
        int maximum = 0;
        // Starts from the old row count because the rows box is checked and read only for a text
        // area; other types keep param4 as it was.
        int rows = x.param4;
        // The order matters: the columns just read are the lower limit for the maximum. With 40
        // columns, a maximum of 30 is refused and 40 to 200 is accepted.
        if (!CheckNumberBox(m, 754, 1, 200, &columns) || !CheckNumberBox(m, 758, columns, 200, &maximum))
            return 1;
        if (type == 4 && !CheckNumberBox(m, 755, 2, 50, &rows))
            return 1;
        StoreEditText(m, 757, x.text1);
        x.param1 = type;
        x.param2 = columns;
        x.param3 = maximum;
        x.param4 = rows;
        m.End(1);
        return 1;
    }
    case FormEditParam:
        if (id != IdOk)
            return 0;
        if (!RequireEditText(m, 743))
            return 1;
        // The method codes are 1 for Post and 0 for Get, as in the form records. param1, the
        // form's index, stays as the caller set it.
        x.param2 = m.IsChecked(742) ? 1 : 0;
        StoreEditText(m, 743, x.text1);
        m.End(1);
        return 1;
    case FormListParam:
        if (id == 739 || (id == 700 && notification == DoubleClick)) {
            // Without a selection the request is swallowed and the dialog stays open.
            if (m.Selection(700) >= 0)
                m.End(m.ItemData(700, m.Selection(700)));
            return 1;
        }
        if (id == 738) {
            // New gives the index one past the last form: with 3 forms, 0 to 2 mean an existing
            // form and 3 means a new one. FormEditParam shows such an index with Post and no
            // action.
            m.End(context->formCount);
            return 1;
        }
        return 0;
    case SetFormParam:
        if (id == IdOk || (id == 700 && notification == DoubleClick)) {
            // Unlike the font element list, OK without a selection does not close this dialog.
            if (m.Selection(700) < 0) {
                DialogBeep();
                m.SetFocus(700);
            } else {
                m.End(m.ItemData(700, m.Selection(700)));
            }
            return 1;
        }
        return 0;
    case LinkParam:
        if (id == 733) {
            // Link text and picture file exclude each other, so one group is enabled exactly when
            // the other is disabled.
            const bool picture = m.IsChecked(733);
            m.SetEnabled(734, !picture);
            m.SetEnabled(735, !picture);
            for (int control : {731, 732, 730, 728})
                m.SetEnabled(control, picture);
            return 1;
        }
        if (id == 730) {
            ChoosePictureFile(m, FilterA, x.text2, 731);
            return 1;
        }
        if (id != IdOk)
            return 0;
        // Only the box that fits the kind of link is required; the other one is disabled and its
        // text is ignored.
        if (m.IsChecked(733)) {
            if (!RequireEditText(m, 731))
                return 1;
        } else if (!RequireEditText(m, 734)) {
            return 1;
        }
        // A link needs a target or a name, and either is enough. These boxes are not trimmed, so
        // blanks count as text.
        if (m.Text(736).isEmpty() && m.Text(737).isEmpty()) {
            DialogBeep();
            m.SetFocus(736);
            return 1;
        }
        if (m.IsChecked(733)) {
            StoreEditText(m, 731, x.text2);
            x.param1 = m.IsChecked(728) ? 1 : 0;
            // Clearing the unused text leaves exactly one of text1 and text2 filled, which tells
            // the caller the kind of link. param1 is written for picture links only.
            x.text1[0] = 0;
        } else {
            StoreEditText(m, 734, x.text1);
            x.text2[0] = 0;
        }
        StoreEditText(m, 736, x.text3);
        StoreEditText(m, 737, x.text4);
        m.End(1);
        return 1;
    case LinkDataParam:
        if (id != IdOk)
            return 0;
        // Any one of href, name and target is enough, so a link can be given a target alone.
        if (m.Text(736).isEmpty() && m.Text(737).isEmpty() && m.Text(767).isEmpty()) {
            DialogBeep();
            m.SetFocus(736);
            return 1;
        }
        StoreEditText(m, 736, x.text3);
        StoreEditText(m, 737, x.text4);
        StoreEditText(m, 767, x.text5);
        m.End(1);
        return 1;
    case PictureParam:
        if (id == 730) {
            ChoosePictureFile(m, FilterB, x.text1, 729);
            return 1;
        }
        if (id != IdOk)
            return 0;
        if (!RequireEditText(m, 729))
            return 1;
        StoreEditText(m, 729, x.text1);
        x.param1 = m.IsChecked(728) ? 1 : 0;
        // Placement codes are 0 bottom, 1 middle, 2 top, 3 left and 4 right. Bottom has no test of
        // its own because it is the starting value.
        x.param2 = 0;
        if (m.IsChecked(725))
            x.param2 = 2;
        if (m.IsChecked(726))
            x.param2 = 1;
        if (m.IsChecked(722))
            x.param2 = 3;
        if (m.IsChecked(724))
            x.param2 = 4;
        m.End(1);
        return 1;
    case RuleParam: {
        if (id != IdOk)
            return 0;
        int width = 0;
        int thickness = 0;
        // The width must be 1 to 100 percent, so an empty box is refused; the thickness may be 0
        // to 50, so an empty box passes as 0.
        if (!CheckNumberBox(m, 720, 1, 100, &width) || !CheckNumberBox(m, 721, 0, 50, &thickness))
            return 1;
        x.param1 = width;
        x.param2 = thickness;
        x.param3 = m.IsChecked(723) ? 1 : m.IsChecked(724) ? 2 : 1024;
        m.End(1);
        return 1;
    }
    case SelectFontElement:
        if (id == IdOk || (id == 700 && notification == DoubleClick)) {
            // OK without a selection gives -1, the same result as Cancel.
            m.End(m.Selection(700) >= 0 ? m.ItemData(700, m.Selection(700)) : -1);
            return 1;
        }
        return 0;
    case FontSizeParam: {
        if (id != IdOk)
            return 0;
        const bool relative = m.IsChecked(766);
        int size = 0;
        x.param2 = relative ? 1 : 0;
        if (!ReadSignedNumber(m.Text(765), &size))
            return 1;
        x.param1 = size;
        // A relative size may run from -7 to 7, 0 included, an absolute one from 1 to 7: -2 closes
        // the dialog only with Relative checked. A refused size shows no message; the dialog just
        // stays open.
        if ((relative && size >= -7 && size <= 7) || (!relative && size >= 1 && size <= 7))
            m.End(1);
        return 1;
    }
    case SelectLinkAttrib:
        if (id == 710) {
            KilnerColor custom[16];
            CustomGreys(custom);
            // The current color goes in as the starting choice, and x.color changes only when the
            // chooser reports success.
            KilnerColor chosen = x.color;
            if (Host() && Host()->ChooseColor(x.color, custom, &chosen))
                x.color = chosen;
            return 1;
        }
        if (id != IdOk)
            return 0;
        // Bits above the low four are carried over: a linkStyle of 0x13 with only Bold checked
        // gives 0x12. The result goes to param1, and linkStyle itself stays unchanged.
        x.param1 = (context->linkStyle & ~0xF) | (m.IsChecked(701) ? 0x2 : 0) | (m.IsChecked(703) ? 0x4 : 0) |
                   (m.IsChecked(702) ? 0x1 : 0) | (m.IsChecked(704) ? 0x8 : 0);
        m.End(1);
        return 1;
    case DialogCount:
        break;
    }
    return 0;
}

// Shows one dialog and returns its result. A dialog that could not be created gives 0, even for
// the list dialogs, where 0 is also the first item.
int TeskEditDialogs::Run(TeskContext* context, Dialog dialog, int extra)
{
    (void)extra;
    std::unique_ptr<TeskDialogModel> model = Create(context, dialog);
    if (!model)
        return 0;
    if (ITeskDialogHost* host = Host()) {
        host->Exec(*model, [&](int id, int notification) {
            // Events that arrive after the model has ended are dropped, so they cannot replace the
            // result or write to the exchange area again.
            if (!model->Ended())
                Command(context, dialog, *model, id, notification);
        });
    }
    // Covers a host that returns without ending the model, for example when its window is closed,
    // and the case of no host at all. Both count as Cancel, so the result is -1 for list dialogs
    // and 0 for the rest.
    if (!model->Ended())
        Command(context, dialog, *model, IdCancel, 0);
    if (IKilnerEditor* editor = TeskLibrary::Instance().Editor())
        editor->SetFocus(context->editorWnd);
    return model->Result();
}
