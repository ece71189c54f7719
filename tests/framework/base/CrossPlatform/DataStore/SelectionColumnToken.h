#pragma once

#include "DataStore/Values/ZDataToken.h"

#include <QUuid>

// The column token the selection tests select on.
const ZDataToken kColumn(QUuid("{11111111-2222-3333-4444-555555555555}"),
                         QUuid("{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}"), 1001, 3);
