#include "TeskReaderFixture.h"

#include <QDebug>

TEST_F(TeskReaderTest, Smoke)
{
    const KilnerWnd wnd = ReaderWindow();
    EXPECT_EQ(ReadHtml(wnd, "<html><head><title>T</title></head><body><h1>Head</h1><p>One <b>two</b> three</p>"
                            "<ul><li>a<li>b</ul><table><tr><td>c1<td>c2</table>after</body></html>"), 1);
    qDebug().noquote() << DocumentText(wnd);
    for (int i = 0; i < model.LineCount(wnd); ++i)
        qDebug() << model.LineTextOf(wnd, i) << model.LineParaId(wnd, i) << model.LineCellId(wnd, i);
}
