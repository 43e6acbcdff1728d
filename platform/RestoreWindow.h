#pragma once

class QWidget;

/// Brings `window` back as it was before a window manager minimised it: shown, not minimised,
/// raised and active. A window that is hidden on purpose stays hidden.
void restoreWindow(QWidget& window);
