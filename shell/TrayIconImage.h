#pragma once

#include <QIcon>
#include <QImage>

/// The tray icon made from `image` (taller than wide): for every size a panel may ask for, a
/// square pixmap of that size with the whole image, scaled to its height and centred. A null
/// icon for a null image.
QIcon trayIconOf(const QImage& image);

/// The icon theme's icon `name` when the theme has it, else `fallback`. The theme's icon carries
/// its name, which a StatusNotifierItem hands to the panel (`IconName`) beside the pixmaps, so that
/// panels that draw icons by name, and recolour the symbolic variants, can. `themeFolder` (the
/// program's own `share/icons`) is searched first, so the build tree finds its icons too.
QIcon namedTrayIconOf(const QString& name, const QIcon& fallback, const QString& themeFolder);

/// `icon` (as `trayIconOf` makes it) with an attention mark in its lower right corner: an orange
/// disc with a white rim, seen on dark and light panels alike. Shown while an alert waits; a
/// variant of the image works on both kinds of tray, which show no status of their own.
QIcon attentionIconOf(const QIcon& icon);
