#pragma once

#include "DataStore/Values/ZDataToken.h"

// A data token carried as a property value by the render properties.
class ZDataTokenProperty : public ZDataToken
{
public:
    using ZDataToken::ZDataToken;
    ZDataTokenProperty() = default;
    explicit ZDataTokenProperty(const ZDataToken& token) : ZDataToken(token) {}
};
