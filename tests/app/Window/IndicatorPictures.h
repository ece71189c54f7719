#pragma once

#include <QString>

// The picture the connection indicator's warning button shows.
const QString kWarning = QStringLiteral(":/Resources/Images/AppWarning.ico");
