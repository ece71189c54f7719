/*
 * Keeps one process-wide table of texts, indexed by the Text enum, that starts from the defaults
 * and can be overwritten entry by entry or reset as a whole.
 */
#include "DataStore/Repository/ZDataSourceTexts.h"

#include <array>

namespace {

std::array<QString, ZDataSourceTexts::TextCount> Defaults()
{
    // The order must follow the Text enum, since a text's position is its index: Frequency is 7
    // and finds the eighth string.
    return {QStringLiteral("!Auto!"),   QStringLiteral("!Time!"),      QStringLiteral("!Time!"),
            QStringLiteral("!Time!"),   QStringLiteral("!Time!"),      QStringLiteral("!t!"),
            QStringLiteral("!Run %1!"), QStringLiteral("!Frequency!"), QStringLiteral("!Model!"),
            QStringLiteral("!Set!"),    QStringLiteral("!Range!")};
}

std::array<QString, ZDataSourceTexts::TextCount>& Texts()
{
    static std::array<QString, ZDataSourceTexts::TextCount> texts = Defaults();
    return texts;
}

bool IsValid(ZDataSourceTexts::Text text)
{
    // TextCount itself is rejected, as it is one past the last entry.
    return text >= 0 && text < ZDataSourceTexts::TextCount;
}

} // namespace

QString ZDataSourceTexts::GetText(Text text)
{
    return IsValid(text) ? Texts()[size_t(text)] : QString();
}

void ZDataSourceTexts::SetText(Text text, const QString& value)
{
    if (IsValid(text))
        Texts()[size_t(text)] = value;
}

void ZDataSourceTexts::ResetAll()
{
    Texts() = Defaults();
}
