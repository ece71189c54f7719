#pragma once

#include "Dialogs/KNProfilePickerData.h"
#include "Plot/ZAppDialog.h"

// Ten profile buttons in two rows of five; clicking button i chooses that
// profile and ends with i; the close button and Escape end with -1 and
// choose nothing. GUI thread.
class KNProfilePicker : public ZAppDialog
{
    Q_OBJECT

public:
    KNProfilePicker(const QVector<KNProfilePickerData::Profile>& profiles, const QUuid& currentId,
                    QQmlEngine* engine, QWidget* owner);
    ~KNProfilePicker() override;

    QUuid GetChosenProfileId() const;
    const KNProfilePickerData* GetData() const { return m_data; }

private:
    KNProfilePickerData* m_data;
};
