#pragma once

class ZDataToken;

// An item of a view that is given what to show from outside: a meter or a
// graph placed in the game's view takes the token of the measurement (or
// score) in the run to show. GUI thread only.
class IEmbeddableContent
{
public:
    virtual ~IEmbeddableContent() = default;
    // Shows the data the token names from now on.
    virtual void ShowToken(const ZDataToken& token) = 0;
};
