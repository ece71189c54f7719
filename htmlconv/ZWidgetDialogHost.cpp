/*
 * Shows the editor's dialogs with Qt. Exec builds a modal dialog from a TeskDialogModel and then
 * repeats one cycle for each click: widget values go into the model, the command runs, and the
 * model's state goes back to the widgets. The dialog closes when the model says it has ended, with
 * the model's result. The other methods wrap Qt's colour, font and file dialogs, converting values
 * both ways and leaving the caller's output untouched on a cancel.
 */
#include "ZWidgetDialogHost.h"

#include "TeskContext.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

using Kind = TeskDialogModel::Kind;

// Red is in the lowest byte, then green, then blue: 0xFF8040 gives red 0x40, green 0x80 and blue
// 0xFF. FromQColor packs them the same way and drops any alpha.
QColor ToQColor(KilnerColor color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

KilnerColor FromQColor(const QColor& color)
{
    return KilnerColor(color.red() | (color.green() << 8) | (color.blue() << 16));
}

// The dialog's widgets by control id, and the moves between them and the model.
class DialogWidgets
{
public:
    // Does not own the widgets; they belong to the dialog in Exec, so the map is of use only while
    // that dialog exists.
    QHash<int, QWidget*> widgets;

    // What the person typed, checked and selected goes into the model.
    void Pull(TeskDialogModel& model) const
    {
        // The hash has no fixed order, so nothing here may depend on one control being handled
        // before another. Ids that the model does not know are skipped.
        for (auto it = widgets.constBegin(); it != widgets.constEnd(); ++it) {
            const TeskDialogModel::Control* control = model.At(it.key());
            if (!control)
                continue;
            if (auto* edit = qobject_cast<QLineEdit*>(it.value()))
                model.SetText(it.key(), edit->text().toLocal8Bit());
            else if (auto* box = qobject_cast<QAbstractButton*>(it.value()); box && box->isCheckable())
                model.SetChecked(it.key(), box->isChecked());
            else if (auto* list = qobject_cast<QListWidget*>(it.value()))
                model.SetSelection(it.key(), list->currentRow());
        }
    }

    // What the procedure decided shows.
    void Push(const TeskDialogModel& model) const
    {
        for (auto it = widgets.constBegin(); it != widgets.constEnd(); ++it) {
            const TeskDialogModel::Control* control = model.At(it.key());
            if (!control)
                continue;
            // None of the changes below emits a signal that Exec listens to, so showing the model
            // cannot start another command.
            QWidget* widget = it.value();
            widget->setEnabled(control->enabled);
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                const QString text = QString::fromLocal8Bit(control->text);
                // Leaves an unchanged text alone, as setting it would move the cursor to the end.
                if (edit->text() != text)
                    edit->setText(text);
            } else if (auto* box = qobject_cast<QAbstractButton*>(widget); box && box->isCheckable()) {
                box->setChecked(control->checked);
            } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
                list->setCurrentRow(control->selection);
            } else if (auto* label = qobject_cast<QLabel*>(widget)) {
                // A label shows its text once it has one, and until then the caption it was
                // defined with.
                label->setText(
                    QString::fromLocal8Bit(control->text.isEmpty() ? control->label : control->text));
            }
        }
        // With no widget for the model's focus id, the focus stays where it is.
        if (QWidget* focus = widgets.value(model.Focus()))
            focus->setFocus();
    }
};

} // namespace

// Returns only after the dialog has closed; the outcome is then in the model, which the caller
// keeps.
void ZWidgetDialogHost::Exec(TeskDialogModel& model, const Command& command)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QString::fromLocal8Bit(model.Title()));
    dialog.setObjectName(QString::fromLatin1(model.Name()));
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    DialogWidgets widgets;
    QHash<int, QButtonGroup*> groups;

    // Pull comes before the command so that it sees what was typed, and Push after it so that its
    // changes show. The lambda refers to locals of Exec, which is sound because the handlers using
    // it run only inside dialog.exec().
    const auto run = [&](int id, int notification) {
        widgets.Pull(model);
        command(id, notification);
        widgets.Push(model);
        if (model.Ended())
            dialog.done(model.Result());
    };

    for (int id : model.Ids()) {
        const TeskDialogModel::Control* control = model.At(id);
        const QString label = QString::fromLocal8Bit(control->label);
        QWidget* widget = nullptr;
        switch (control->kind) {
        case Kind::Edit: {
            auto* edit = new QLineEdit(&dialog);
            edit->setMaxLength(TeskLongTextSize - 1);
            form->addRow(label, edit);
            widget = edit;
            break;
        }
        case Kind::Check:
        case Kind::Radio: {
            // Made without a parent; adding the row to the form gives it to the dialog, which then
            // deletes it.
            QAbstractButton* box = control->kind == Kind::Check
                                       ? static_cast<QAbstractButton*>(new QCheckBox(label))
                                       : new QRadioButton(label);
            if (control->kind == Kind::Radio) {
                // The first radio button with a given group number creates the group. Without
                // groups, Qt would treat all radio buttons under the dialog as one set, and a
                // choice in one group would clear the choice in another.
                QButtonGroup*& group = groups[control->group];
                if (!group)
                    group = new QButtonGroup(&dialog);
                group->addButton(box);
            }
            form->addRow(box);
            // Uses clicked rather than toggled, because Push checks and unchecks boxes as well and
            // must not trigger a command.
            QObject::connect(box, &QAbstractButton::clicked, &dialog, [run, id] { run(id, 0); });
            widget = box;
            break;
        }
        case Kind::Button: {
            auto* button = new QPushButton(label, &dialog);
            // Buttons in a QDialog are auto-default unless told otherwise, so Enter in an edit box
            // could press any of them. This leaves it to OK.
            button->setAutoDefault(id == TeskEditDialogs::IdOk);
            // OK and Cancel go to the row below the form; other buttons keep their place among the
            // controls.
            if (id == TeskEditDialogs::IdOk || id == TeskEditDialogs::IdCancel)
                buttons->addWidget(button);
            else
                form->addRow(button);
            QObject::connect(button, &QPushButton::clicked, &dialog, [run, id] { run(id, 0); });
            widget = button;
            break;
        }
        case Kind::List: {
            auto* list = new QListWidget(&dialog);
            for (const auto& item : control->items)
                list->addItem(QString::fromLocal8Bit(item.first));
            form->addRow(label, list);
            // Only a double click runs a command. A plain selection reaches the model with the
            // next Pull.
            QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog,
                             [run, id] { run(id, TeskEditDialogs::DoubleClick); });
            widget = list;
            break;
        }
        case Kind::Label: {
            // Starts empty; the Push before the dialog opens gives it its text.
            auto* text = new QLabel(&dialog);
            form->addRow(text);
            widget = text;
            break;
        }
        }
        widget->setObjectName(QStringLiteral("control%1").arg(id));
        widgets.widgets.insert(id, widget);
    }
    layout->addLayout(buttons);
    // Fills in the starting texts, checks, selections and focus before the dialog appears.
    widgets.Push(model);
    // Escape or the window's close button is Cancel.
    QObject::connect(&dialog, &QDialog::rejected, &dialog, [&] {
        // Closing through done() with a result of 0 also emits rejected, so a model that has
        // already ended must not get a second Cancel. Nothing is pulled from the widgets here.
        if (!model.Ended())
            command(TeskEditDialogs::IdCancel, 0);
    });
    // Points to a local dialog, so it is set only while exec runs and cleared before the dialog is
    // destroyed.
    m_dialog = &dialog;
    dialog.exec();
    m_dialog = nullptr;
}

bool ZWidgetDialogHost::ChooseColor(KilnerColor start, const KilnerColor custom[16], KilnerColor* chosen)
{
    // Qt keeps the custom colours for the whole program, so they are loaded before each use.
    // Changes made to them in the dialog do not come back to the caller's array.
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, ToQColor(custom[i]));
    const QColor color = QColorDialog::getColor(ToQColor(start), QApplication::activeWindow());
    // An invalid colour is how Qt reports a cancel.
    if (!color.isValid())
        return false;
    *chosen = FromQColor(color);
    return true;
}

// The font serves as both starting value and result.
bool ZWidgetDialogHost::ChooseFont(TeskFontChoice* font)
{
    QFont initial(QString::fromLocal8Bit(font->typeface));
    initial.setPointSizeF(font->tenths / 10.0);
    // Weight is reduced to two steps: above 500 starts as bold, so 600 goes in as bold and comes
    // back as 700.
    initial.setWeight(font->weight > 500 ? QFont::Bold : QFont::Normal);
    initial.setItalic(font->italic);
    initial.setUnderline(font->underline);
    initial.setStrikeOut(font->strikeOut);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, QApplication::activeWindow());
    if (!ok)
        return false;
    // Cut to one byte less than the field, which leaves room for the closing zero that qstrncpy
    // writes.
    const QByteArray family = chosen.family().toLocal8Bit().left(int(sizeof font->typeface) - 1);
    qstrncpy(font->typeface, family.constData(), sizeof font->typeface);
    // Adding 0.5 rounds to the nearest tenth of a point: 10.5 points give 105.5, cut to 105.
    font->tenths = int(chosen.pointSizeF() * 10 + 0.5);
    font->weight = chosen.bold() ? 700 : 400;
    font->italic = chosen.italic();
    font->underline = chosen.underline();
    font->strikeOut = chosen.strikeOut();
    return true;
}

// Turns pairs of label and patterns separated by '|' into Qt's filter list. "Text
// (*.TXT)|*.TXT;*.LOG|" becomes "Text (*.TXT *.LOG *.txt *.log)".
QString ZWidgetDialogHost::FileDialogFilter(const QByteArray& filter)
{
    const QList<QByteArray> parts = filter.split('|');
    QStringList filters;
    // Stops when a label has no patterns after it, which also passes over the empty part behind a
    // closing '|'.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            continue;
        QString label = QString::fromLocal8Bit(parts[i]);
        const QString patterns =
            QString::fromLocal8Bit(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the parentheses of the label: give it
        // this pair's patterns whatever the label says.
        const int open = label.indexOf(QLatin1Char('('));
        if (open >= 0)
            label.truncate(open);
        // The lower-case copy lets upper-case patterns match lower-case names on case-sensitive
        // file systems.
        filters.append(QStringLiteral("%1 (%2 %3)").arg(label.trimmed(), patterns, patterns.toLower()));
    }
    return filters.join(QStringLiteral(";;"));
}

bool ZWidgetDialogHost::ChooseOpenFile(const QByteArray& filter, const QByteArray& defaultExtension,
                                       QByteArray* fileName)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setFileMode(QFileDialog::ExistingFile);
    // setNameFilter splits the string at ";;", the separator that FileDialogFilter puts between
    // filters.
    dialog.setNameFilter(FileDialogFilter(filter));
    dialog.setDefaultSuffix(QString::fromLatin1(defaultExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    *fileName = QFile::encodeName(dialog.selectedFiles().first());
    return true;
}
