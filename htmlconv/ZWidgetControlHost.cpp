/*
 * Mirrors the model's child controls as Qt widgets and carries the person's input back to them.
 * The model calls ControlChanged, which makes the widget the first time, connects its signals,
 * shows the control's state in it and fixes its size. In the other direction the signal handlers
 * send messages and commands to the model, which may call ControlChanged again while a handler
 * still runs. The m_showing flag breaks that circle: signals caused by showing the model are not
 * sent back to it. The model must outlive the host, since the destructor still calls it.
 */
#include "ZWidgetControlHost.h"

#include "ZKilnerDocumentModel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QVector>

namespace {

using HostControlKind = ZKilnerChildControl::Kind;

// The style bits are read from the object's record, and their meaning depends on the control's
// kind: 0x4 is a multi-line flag for an edit box, while 4 in the low bits of a button is a radio
// button.
constexpr int HostMultiLineStyle = 0x4;
constexpr int HostPasswordStyle = 0x20;
// A button's type is a number in the low four bits, not a set of flags, so it is masked and
// compared: 0x13 & 0xF = 3 is a check box.
constexpr int HostButtonTypeMask = 0xF;
constexpr int HostCheckBoxStyle = 3;
constexpr int HostRadioStyle = 4;
constexpr int HostListMultipleStyle = 0x8;
constexpr int HostKeyEnter = 13;
// The notification a combo or list box sends when its selection changes.
constexpr int HostSelectionChanged = 1;
constexpr int HostTwipsPerPixel = 15; // at 96 dots per inch

// Control text is held as bytes in the local 8-bit encoding; TextEdited converts the other way
// with the same encoding.
QString HostShown(const QByteArray& text)
{
    return QString::fromLocal8Bit(text);
}

} // namespace

ZWidgetControlHost::ZWidgetControlHost(ZKilnerDocumentModel& model) : m_model(model)
{
    m_model.SetControlView(this);
}

ZWidgetControlHost::~ZWidgetControlHost()
{
    // Detach first, so that the model cannot call back into a host whose widgets are being
    // deleted.
    m_model.SetControlView(nullptr);
    for (const QPointer<QWidget>& page : m_pages)
        delete page.data();
    // Deleting a page deletes the widgets in it and clears their QPointers, so this loop only
    // finds widgets that were moved out of their page.
    for (const QPointer<QWidget>& widget : m_widgets)
        delete widget.data();
}

QWidget* ZWidgetControlHost::Page(KilnerWnd editor)
{
    if (!m_model.IsWindow(editor))
        return nullptr;
    // The reference points into the hash, so assigning to it stores the page. A page deleted
    // elsewhere reads as null here and is made anew.
    QPointer<QWidget>& page = m_pages[editor];
    if (!page) {
        page = new QWidget;
        page->setObjectName(QStringLiteral("page%1").arg(editor));
        // The controls keep the sizes the text gives them, from the top.
        auto* layout = new QVBoxLayout(page);
        layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    }
    return page;
}

// Also null once the widget was deleted elsewhere, for instance together with its page; the next
// ControlChanged then makes a new one.
QWidget* ZWidgetControlHost::Widget(KilnerWnd control) const
{
    return m_widgets.value(control).data();
}

// Safe to call repeatedly: an unknown control is ignored, and a control whose widget cannot be
// made yet is tried again at the next change, as nothing is stored for it.
void ZWidgetControlHost::ControlChanged(KilnerWnd control)
{
    const ZKilnerChildControl* state = m_model.ChildControl(control);
    if (!state)
        return;
    QWidget* widget = Widget(control);
    if (!widget) {
        widget = Make(control, *state);
        if (!widget)
            return;
        m_widgets.insert(control, widget);
        Connect(control, widget);
    }
    // The signals are already connected at this point, so the first fill relies on the m_showing
    // guard just as later ones do.
    Show(widget, *state);
    // The text's size for the control, grown where the widget's font needs
    // more to show a button's caption or a combo box's items whole.
    QSize size = ObjectSize(control, *state);
    // Without an object, or with a width or height of zero, the layout is left to size the widget.
    if (size.isEmpty())
        return;
    const bool captioned = qobject_cast<QPushButton*>(widget) || qobject_cast<QComboBox*>(widget);
    // Takes the larger value in each direction: an object of 40 x 20 pixels whose button wants 80
    // x 16 becomes 80 x 20. Other kinds only grow to their minimum hint and so stay nearer the
    // text's size.
    size = size.expandedTo(captioned ? widget->sizeHint() : widget->minimumSizeHint());
    // setFixedSize sets both minimum and maximum, so both are compared, and an unchanged size
    // causes no new layout.
    if (widget->minimumSize() != size || widget->maximumSize() != size)
        widget->setFixedSize(size);
}

QSize ZWidgetControlHost::ObjectSize(KilnerWnd control, const ZKilnerChildControl& state) const
{
    const ZKilnerFormControls::ControlObject* object =
        m_model.FormControls().ObjectOfControl(m_model.GetParent(control), state.Id());
    if (!object)
        return QSize();
    // A negative pixel size means none was set, and each direction is decided on its own. The
    // twips are divided as integers: 1510 / 15 gives 100 pixels.
    const int width = object->pixelWidth >= 0 ? object->pixelWidth : object->width / HostTwipsPerPixel;
    const int height = object->pixelHeight >= 0 ? object->pixelHeight : object->height / HostTwipsPerPixel;
    return QSize(width, height);
}

void ZWidgetControlHost::ControlGone(KilnerWnd control)
{
    // take removes the entry before the widget is deleted, so no lookup can find it half
    // destroyed. For a control that never had a widget this deletes null, which does nothing.
    delete m_widgets.take(control).data();
}

QWidget* ZWidgetControlHost::Make(KilnerWnd control, const ZKilnerChildControl& state)
{
    const KilnerWnd editor = m_model.GetParent(control);
    // Only the controls the text shows: those with their object's record.
    const ZKilnerFormControls::ControlObject* object =
        m_model.FormControls().ObjectOfControl(editor, state.Id());
    // The page is asked for only when there is an object, so a control that the text does not show
    // creates no empty page.
    QWidget* page = object ? Page(editor) : nullptr;
    if (!page)
        return nullptr;
    const int style = object->style;
    QWidget* widget = nullptr;
    // Each kind needs a case that sets widget, because the code after the switch uses it without a
    // null check.
    switch (state.ControlKind()) {
    case HostControlKind::Edit:
        if (style & HostMultiLineStyle) {
            widget = new QPlainTextEdit(page);
        } else {
            auto* line = new QLineEdit(page);
            // The password style counts only for a single-line box; the multi-line branch does not
            // look at it.
            if (style & HostPasswordStyle)
                line->setEchoMode(QLineEdit::Password);
            widget = line;
        }
        break;
    case HostControlKind::Button:
        if ((style & HostButtonTypeMask) == HostCheckBoxStyle) {
            widget = new QCheckBox(page);
        } else if ((style & HostButtonTypeMask) == HostRadioStyle) {
            auto* radio = new QRadioButton(page);
            // The library keeps the radio groups of a form.
            radio->setAutoExclusive(false);
            widget = radio;
        } else {
            widget = new QPushButton(page);
        }
        break;
    case HostControlKind::Combo:
        widget = new QComboBox(page);
        break;
    case HostControlKind::List: {
        auto* list = new QListWidget(page);
        list->setSelectionMode((style & HostListMultipleStyle) ? QAbstractItemView::MultiSelection
                                                               : QAbstractItemView::SingleSelection);
        widget = list;
        break;
    }
    }
    widget->setObjectName(QStringLiteral("control%1").arg(state.Id()));
    // Widgets stand in the page in the order in which they were made.
    page->layout()->addWidget(widget);
    return widget;
}

void ZWidgetControlHost::Show(QWidget* widget, const ZKilnerChildControl& state)
{
    // The old value is kept and put back at the end, so that a nested call does not lift the guard
    // while an outer one is still filling its widget.
    const bool wasShowing = m_showing;
    m_showing = true;
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        // Setting the text moves the cursor to the end. While a person types, the model already
        // holds the same text when it comes back here, so the comparison leaves the cursor where
        // it is.
        if (line->text() != HostShown(state.Text()))
            line->setText(HostShown(state.Text()));
    } else if (auto* area = qobject_cast<QPlainTextEdit*>(widget)) {
        QString text = HostShown(state.Text());
        // The widget separates lines with "\n" alone. Without this step a text of several lines
        // would differ at every comparison and be set again each time.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        if (area->toPlainText() != text)
            area->setPlainText(text);
    } else if (auto* box = qobject_cast<QAbstractButton*>(widget)) {
        // A push button shows the control's text; check boxes and radio buttons take only their
        // check state from it.
        if (qobject_cast<QPushButton*>(widget))
            box->setText(HostShown(state.Text()));
        else
            box->setChecked(state.Check() != 0);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QStringList items;
        for (const QByteArray& item : state.Items())
            items.append(HostShown(item));
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown.append(combo->itemText(i));
        // The items are rebuilt only when they differ. The current index is set afterwards,
        // because clearing and refilling a combo box changes it.
        if (shown != items) {
            combo->clear();
            combo->addItems(items);
        }
        combo->setCurrentIndex(state.CurrentItem());
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
        QStringList items;
        for (const QByteArray& item : state.Items())
            items.append(HostShown(item));
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown.append(list->item(i)->text());
        if (shown != items) {
            list->clear();
            list->addItems(items);
        }
        // Single lists report their choice as the current item and multiple ones as a mark on each
        // row, so either makes a row show as selected.
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(state.IsSelected(i) || state.CurrentItem() == i);
    }
    m_showing = wasShowing;
}

void ZWidgetControlHost::TextEdited(KilnerWnd control, const QString& text)
{
    // The message carries a bare pointer into these bytes, so they must stay in a local variable
    // until SendMessage returns.
    const QByteArray bytes = text.toLocal8Bit();
    m_model.SendMessage(control, KilnerMsgSetText, 0, reinterpret_cast<std::intptr_t>(bytes.constData()));
}

// To be called once for each widget, since a second call would send every input twice. The
// handlers hold the control's handle, not its state, and look the state up again when they need
// it. Text and selection signals also fire when the program changes the widget, so those handlers
// test m_showing; clicked and returnPressed come only from real input and need no test.
void ZWidgetControlHost::Connect(KilnerWnd control, QWidget* widget)
{
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        QObject::connect(line, &QLineEdit::textChanged, [this, control](const QString& text) {
            if (!m_showing)
                TextEdited(control, text);
        });
        // Enter reaches the control as its key, which submits a text line's form.
        QObject::connect(line, &QLineEdit::returnPressed,
                         [this, control] { m_model.SendMessage(control, KilnerMsgKeyUp, HostKeyEnter, 0); });
    } else if (auto* area = qobject_cast<QPlainTextEdit*>(widget)) {
        QObject::connect(area, &QPlainTextEdit::textChanged, [this, control, area] {
            // Turns line ends back into the "\r\n" that Show removes, so "a\nb" reaches the
            // control as "a\r\nb".
            if (!m_showing)
                TextEdited(control, area->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")));
        });
    } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
        QObject::connect(radio, &QRadioButton::clicked, [this, control] {
            // A press: the library checks the button and clears its group.
            m_model.SendMessage(control, KilnerMsgLButtonDown, 0, 0);
            const ZKilnerChildControl* state = m_model.ChildControl(control);
            // If the press left the button unchecked, it is checked here and its command sent
            // directly.
            if (state && !state->Check()) {
                m_model.SendMessage(control, KilnerMsgButtonSetCheck, 1, 0);
                m_model.ControlCommand(control, 0);
            }
            // Qt has already toggled the widget, and with autoExclusive off a click on a checked
            // radio button unchecks it. Showing the control again restores what the model holds.
            ControlChanged(control);
        });
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        QObject::connect(check, &QCheckBox::clicked, [this, control](bool checked) {
            // The new state goes first, so that whoever handles the command reads the changed
            // check mark.
            m_model.SendMessage(control, KilnerMsgButtonSetCheck, checked ? 1 : 0, 0);
            m_model.ControlCommand(control, 0);
        });
    } else if (auto* push = qobject_cast<QPushButton*>(widget)) {
        QObject::connect(push, &QPushButton::clicked,
                         [this, control] { m_model.ControlCommand(control, 0); });
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QObject::connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged),
                         [this, control](int index) {
                             if (m_showing)
                                 return;
                             m_model.SendMessage(control, KilnerMsgComboSetCurSel, std::uintptr_t(index), 0);
                             m_model.ControlCommand(control, HostSelectionChanged);
                         });
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
        QObject::connect(list, &QListWidget::itemSelectionChanged, [this, control, list] {
            if (m_showing)
                return;
            if (list->selectionMode() == QAbstractItemView::MultiSelection) {
                // The whole selection first: each message shows the model again.
                QVector<bool> selected;
                for (int i = 0; i < list->count(); ++i)
                    selected.append(list->item(i)->isSelected());
                // Rows that are not selected are sent too, with 0, so that deselected ones are
                // cleared. The command follows once, after the whole selection is in place.
                for (int i = 0; i < selected.size(); ++i)
                    m_model.SendMessage(control, KilnerMsgListSetSel, selected[i] ? 1 : 0, i);
            } else {
                m_model.SendMessage(control, KilnerMsgListSetCurSel, std::uintptr_t(list->currentRow()), 0);
            }
            m_model.ControlCommand(control, HostSelectionChanged);
        });
    }
}
