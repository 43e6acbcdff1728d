#pragma once

#include <QIcon>
#include <QImage>

/// The tray icon made from `image` (taller than wide): for every size a panel may ask for, a
/// square pixmap of that size with the whole image, scaled to its height and centred. A null
/// icon for a null image.
QIcon trayIconOf(const QImage& image);

/// `icon` (as `trayIconOf` makes it) with an attention mark in its lower right corner: an orange
/// disc with a white rim, seen on dark and light panels alike. Shown while an alert waits; a
/// variant of the image works on both kinds of tray, which show no status of their own.
QIcon attentionIconOf(const QIcon& icon);
