#pragma once

#include <QIcon>
#include <QImage>

/// The tray icon made from `image` (taller than wide): for every size a panel may ask for, a
/// square pixmap of that size with the whole image, scaled to its height and centred. A null
/// icon for a null image.
QIcon trayIconOf(const QImage& image);
