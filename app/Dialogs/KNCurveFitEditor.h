#pragma once

#include "Plot/ZAppDialog.h"

class ICurveFitControls;
class KNCurveFitEditorData;

// The editor of one curve fit shown on the game's graph: its parameters'
// initial values and locks with the fitted values beside them, the term count
// or the formula where the fit has one, the results, and whether the fit's
// label is shown. Every change reaches the fit at once; Fit fits again, Reset
// restores the fit's defaults, Close (1) and the close button (-1) end it.
// The editor closes by itself when the fit goes. GUI thread.
class KNCurveFitEditor : public ZAppDialog
{
    Q_OBJECT

public:
    KNCurveFitEditor(ICurveFitControls& controls, QQmlEngine* engine, QWidget* owner);
    ~KNCurveFitEditor() override;

    KNCurveFitEditorData& GetData() const { return *m_data; }

private:
    KNCurveFitEditorData* m_data;
};
