#pragma once

#include <QByteArray>

struct HtmlData;
struct TeskContext;

// The object element and its param elements: an object with a class id
// ("clsid:...") becomes an embedded object of the editor at its place in
// the text, shown at its width and height, with one property per param
// (value "true" or "false" a boolean, a whole number an integer, anything
// else text); its fallback content is then left out. An object the editor
// cannot make, or one without a class id, shows its fallback content.
class TeskObjectElements
{
public:
    // Property types of embedded objects.
    static constexpr int BooleanProperty = 1;
    static constexpr int IntegerProperty = 2;
    static constexpr int TextProperty = 3;

    static int Process(TeskContext* context, HtmlData& data);

    // The type a param's value is kept as, and its integer value.
    static int PropertyTypeOf(const QByteArray& value, int* integer);

private:
    static int OpenObject(TeskContext* context, HtmlData& data);
    static int Param(TeskContext* context, HtmlData& data);
};
