#pragma once

// The compiled-in assets: fonts and Material icons. Icons are named by
// variant and name, for example "round/check_circle"; a name without a
// variant is the filled one.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace AppAssets {

// Registers the resources and every font; safe to call more than once.
void ensureLoaded();
// Registers the resources and only the faces of ordinary text (Roboto
// regular, medium and bold): what the first screen needs. The italics and
// the Arabic-script faces come with ensureLoaded().
void ensureTextFacesLoaded();

// Resource path of an icon, for example ":/icons/round/check_circle.svg".
QString iconPath(const QString& name);
bool hasIcon(const QString& name);

// The icon drawn in one colour at size x size logical pixels.
QPixmap iconPixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio = 1.0);
QIcon icon(const QString& name, const QColor& color, int size = 20);
// Draws the icon centred in rect, size logical pixels square.
void paintIcon(QPainter& painter, const QString& name, const QColor& color, const QRectF& rect, qreal size);

}  // namespace AppAssets
