#pragma once

#include "IKilnerEditor.h"
#include "TeskDialogModel.h"

#include <QByteArray>

#include <functional>
#include <memory>

struct TeskContext;
struct TeskDialogExchange;

// A font as the font chooser shows and returns it.
struct TeskFontChoice
{
    char typeface[32];
    // Size in tenths of a point.
    int tenths;
    int weight;
    bool italic;
    bool underline;
    bool strikeOut;
    KilnerColor color;
};

// What shows the editing dialogs to a person: runs a dialog until it ends,
// handing each command (control id, notification) to the dialog's
// procedure, and offers the colour and file choosers the dialogs open.
class ITeskDialogHost
{
public:
    virtual ~ITeskDialogHost() = default;
    using Command = std::function<void(int id, int notification)>;
    virtual void Exec(TeskDialogModel& dialog, const Command& command) = 0;
    // A colour starting at `start` with 16 custom colours; false when none was chosen.
    virtual bool ChooseColor(KilnerColor start, const KilnerColor custom[16], KilnerColor* chosen) = 0;
    // A font starting at `font`; false when the chooser was cancelled.
    virtual bool ChooseFont(TeskFontChoice* font) = 0;
    // A file to open, with a filter of "label|pattern|" pairs and a default extension.
    virtual bool ChooseOpenFile(const QByteArray& filter, const QByteArray& defaultExtension,
                                QByteArray* fileName) = 0;
};

// The fourteen editing dialogs: each is built as a TeskDialogModel from the
// context's exchange area, reacts to commands by control id, and on OK
// writes its results back to the exchange area. They never touch the
// document. Without a host a dialog is cancelled.
class TeskEditDialogs
{
public:
    enum Dialog
    {
        AddSelectionItem,
        SelectFieldParam,
        ButtonFieldParam,
        TextFieldParam,
        FormEditParam,
        FormListParam,
        SetFormParam,
        LinkParam,
        LinkDataParam,
        PictureParam,
        RuleParam,
        SelectFontElement,
        FontSizeParam,
        SelectLinkAttrib,
        DialogCount
    };
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;
    // List box notification of a double click.
    static constexpr int DoubleClick = 2;
    static constexpr int ClickedNotification = 0;

    static const char* Name(Dialog dialog);
    static TeskDialogExchange& Exchange(TeskContext* context);

    // The host of the process (null: dialogs are cancelled).
    static void SetHost(ITeskDialogHost* host);
    static ITeskDialogHost* Host();

    // The dialog filled from the exchange area, as its procedure starts it.
    static std::unique_ptr<TeskDialogModel> Create(TeskContext* context, Dialog dialog);
    // The procedure's answer to a command of a control: 1 when it knows it.
    static int Command(TeskContext* context, Dialog dialog, TeskDialogModel& model, int id, int notification);
    // Runs the dialog through the host; its end value (0 or -1 when cancelled).
    static int Run(TeskContext* context, Dialog dialog, int extra);

    // Tells the form dialogs a form's method (1 post) and action: the
    // window's form records unless replaced; an empty one shows "Get" and
    // no action.
    using FormDescriberFn = std::function<bool(TeskContext*, int index, int* method, QByteArray* action)>;
    static FormDescriberFn& FormDescriber();

    // The grey levels the colour chooser offers as custom colours.
    static void CustomGreys(KilnerColor colors[16]);
};
