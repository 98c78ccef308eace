#pragma once

// Outlines of label texts, kept once made: loading glyph outlines (with the font's hinting) is
// the largest cost of building a depiction.

#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QString>

/// What QPainterPath::addText adds for the text at the point (its baseline's left end), from a
/// cache of outlines made at the origin. Safe on any thread.
QPainterPath textOutline(const QPointF& point, const QFont& font, const QString& text);
