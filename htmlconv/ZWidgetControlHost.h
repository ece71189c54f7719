#pragma once

#include "IKilnerControlView.h"

#include <QHash>
#include <QPointer>
#include <QSize>

class QWidget;
class ZKilnerChildControl;
class ZKilnerDocumentModel;

// Shows the form controls of the in-memory editor's windows (the child
// controls the text holds as objects) as Qt widgets:
// an edit box as a line edit (a multi-line one as a plain text edit, a
// password box hiding its text), a button as a push button, check box or
// radio button, a combo box and a list box as their Qt kinds; each widget
// named "control<id>" in the page of its editor window. The widgets show
// what the model's controls hold after every message; what a person types,
// checks or selects goes back to the control as the messages the library
// reads, and clicks, selections and the Enter key reach the library as the
// control's commands and keys, as an outside editor's controls would send
// them.
class ZWidgetControlHost : public IKilnerControlView
{
public:
    // Attaches itself to the model as its control view; it goes before the
    // model does, and takes its widgets with it.
    explicit ZWidgetControlHost(ZKilnerDocumentModel& model);
    ~ZWidgetControlHost() override;
    ZWidgetControlHost(const ZWidgetControlHost&) = delete;
    ZWidgetControlHost& operator=(const ZWidgetControlHost&) = delete;

    // The widget the controls of an editor window sit in (made on first use).
    QWidget* Page(KilnerWnd editor);
    // The widget of a control; null when it has none.
    QWidget* Widget(KilnerWnd control) const;

    void ControlChanged(KilnerWnd control) override;
    void ControlGone(KilnerWnd control) override;

private:
    QWidget* Make(KilnerWnd control, const ZKilnerChildControl& state);
    void Show(QWidget* widget, const ZKilnerChildControl& state);
    void Connect(KilnerWnd control, QWidget* widget);
    // The size the text keeps for the control's object, in pixels (the
    // size set on the object, else its own at 96 dots per inch); empty
    // when the control has no object.
    QSize ObjectSize(KilnerWnd control, const ZKilnerChildControl& state) const;
    // The person's text of an edit box goes to the control.
    void TextEdited(KilnerWnd control, const QString& text);

    ZKilnerDocumentModel& m_model;
    QHash<KilnerWnd, QPointer<QWidget>> m_widgets;
    QHash<KilnerWnd, QPointer<QWidget>> m_pages;
    // Set while a widget is made to show the model: its signals are not the person's.
    bool m_showing = false;
};
