#pragma once

#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>

class QColor;
class QPainter;
class ZLinearAxis;

// Where an axis's tick marks and tick labels go, how thick the axis must be
// to hold them, and their painting. Every loop over ticks is capped at the
// largest division count, whatever size a document gave.
class ZAxisTickLayout
{
public:
    struct Label
    {
        QRectF box;
        QString text;
        int alignment = 0;
    };

    ZAxisTickLayout() = delete;

    // The tick lines of the axis for its own orientation and rectangle.
    static void ComputeTickLines(const ZLinearAxis& axis, QList<QLineF>& major, QList<QLineF>& minor);
    // The labels of the major lines that lie within 2 pixels of the axis,
    // pushed at least 3 pixels inside (a pushed label's text hugs that
    // edge); where labels would run into each other inner ones are left
    // out, the labels of both ends kept (the first alone when the two ends
    // cover each other); none while scale values are hidden.
    static QList<Label> LayoutLabels(ZLinearAxis& axis, const QList<QLineF>& major);
    // The extent the axis needs across its direction, never below 15.
    static double Thickness(ZLinearAxis& axis);
    // Draws the labels and then the tick lines; fills the axis's label
    // rectangles.
    static void Paint(ZLinearAxis& axis, QPainter& painter, const QColor& majorColor,
                      const QColor& minorColor, const QColor& valueColor);
};
