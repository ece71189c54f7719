#pragma once

// The expression texts the calculator benchmarks share: a 20-token expression
// and one of about 2 kB, both written so that muParser reads them as well.

#include <QByteArray>

namespace calcbench {

inline QByteArray ShortExpression()
{
    return QByteArrayLiteral("a*sin(x)+2.5*b-c/3+d^2");
}

inline QByteArray LongExpression()
{
    QByteArray text;
    for (int i = 0; text.size() < 2000; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (i > 0)
            text += '+';
        text += "a" + n + "*sin(x" + n + ")+2.5*b" + n + "-c" + n + "/3+(d" + n + "-1.25)^2";
    }
    return text;
}

} // namespace calcbench
