/*
 * Keeps the starting index as given, without checking it against the list.
 */
#include "Dialogs/KNLanguagePickerData.h"

KNLanguagePickerData::KNLanguagePickerData(const QStringList& displayNames, int currentIndex, QObject* parent)
    : QObject(parent), m_names(displayNames), m_chosen(currentIndex)
{
}
