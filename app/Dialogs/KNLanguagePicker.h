#pragma once

#include "Plot/ZAppDialog.h"

class KNLanguagePickerData;

// Picks the language of the next start from a drop-down list: OK ends with
// 1, Cancel with -1. GUI thread.
class KNLanguagePicker : public ZAppDialog
{
    Q_OBJECT

public:
    // The display names of the available languages and the current one's index.
    KNLanguagePicker(const QStringList& displayNames, int currentIndex, QQmlEngine* engine, QWidget* owner);
    // The installed languages (ZLocaleSettings).
    KNLanguagePicker(QQmlEngine* engine, QWidget* owner);
    ~KNLanguagePicker() override;

    // The index chosen with OK (the current one otherwise).
    int GetChosenLanguageIndex() const;
    // The settings value for the chosen index: its abbreviation, empty for
    // an index outside the installed languages.
    static QString AbbreviationOf(int index);

private:
    void Build(const QStringList& displayNames, int currentIndex);

    KNLanguagePickerData* m_data = nullptr;
};
