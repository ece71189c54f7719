/*
 * Builds the page on the first call and hands each caller a reference to that one buffer, so the
 * benchmarks that read it all work on identical bytes.
 */
#pragma once

#include <QByteArray>

// The HTML benchmarks' page: paragraphs, headers, nested lists, inline
// formats and a small table, repeated to 1 MB.
inline const QByteArray& HtmlBenchPage()
{
    static const QByteArray page = [] {
        const QByteArray piece =
            "<h2>Walking away from the sensor</h2>\n"
            "<p>Stand <b>still</b> for one second, then walk <i>slowly</i> away from the motion sensor; "
            "the <font color=\"#C00000\">position</font> graph rises in a straight line whose slope is "
            "your <span style=\"font-weight:bold\">velocity</span>.</p>\n"
            "<ol type=\"a\"><li>Start at 0.5 m.<li>Walk for three seconds."
            "<ul><li>Keep the pace even.</li><li>Do not turn round.</li></ul></ol>\n"
            "<p align=center>Distance &amp; time: <u>x = v&middot;t</u> &ndash; try it again.<br>"
            "Second line of the paragraph.</p>\n"
            "<table><tr><td>t (s)</td><td>x (m)</td></tr><tr><td>1</td><td>0.8</td></tr></table>\n";
        QByteArray all = "<html><head><title>Motion</title></head><body>\n";
        // The size is tested before each append, so the last piece stays whole and the page passes
        // 1048576 bytes by less than one piece plus the closing tags.
        while (all.size() < 1024 * 1024)
            all += piece;
        all += "</body></html>\n";
        return all;
    }();
    return page;
}
