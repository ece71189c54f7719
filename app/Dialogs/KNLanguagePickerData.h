#pragma once

#include <QObject>
#include <QStringList>

// The languages the picker lists and the one chosen.
class KNLanguagePickerData : public QObject
{
    Q_OBJECT

public:
    KNLanguagePickerData(const QStringList& displayNames, int currentIndex, QObject* parent);

    // The chosen index, at first the current language's.
    Q_INVOKABLE int GetCurrentLanguageIndex() const { return m_chosen; }
    Q_INVOKABLE int GetNumberOfLanguages() const { return m_names.size(); }
    // Empty outside the list.
    Q_INVOKABLE QString GetLanguageString(int index) const { return m_names.value(index); }
    Q_INVOKABLE void ChooseLanguage(int index) { m_chosen = index; }

private:
    QStringList m_names;
    int m_chosen;
};
