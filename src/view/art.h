// The pictures of the window: SVG files compiled into the program's
// resources under :/art. A picture that is not there is no error: the window
// then falls back to plain text and simple painting, so it stays usable while
// art is being drawn.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include "app/controls.h"

namespace lampgrid::view {

// Name of the art of CommandN's own face ("command5").
QString commandArt(int n);
// Name of the art of a hidden picture holder ("image7").
QString pictureArt(Picture p);

bool hasArt(const QString& name);
// An icon that renders the SVG crisply at any size and pixel ratio; a null
// icon when the picture is missing.
QIcon artIcon(const QString& name);
// The same as a button's face: the picture is read and rendered only when
// the button is first painted, once for each size, mode and pixel ratio,
// and the icon for a name is made once. Start-up sets some forty faces
// before the window is shown, and the SVG icon engine would parse each
// picture then and again when it is painted.
QIcon artFace(const QString& name);
// The picture rendered at `width` × `height` logical pixels for a screen of
// `pixelRatio`, over `ground`; a null pixmap when it is missing. An opaque
// ground makes an opaque pixmap, which is copied onto the screen rather
// than blended.
QPixmap renderArt(const QString& name, int width, int height, qreal pixelRatio,
                  const QColor& ground = Qt::transparent);

}  // namespace lampgrid::view
