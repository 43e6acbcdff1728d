#pragma once

class QWidget;

/// The window a modal dialog opened now belongs over: the active window or, while none is, the
/// window-modal window at work; never one that takes no focus (an overlay such as the screen
/// flash); null when there is none. A dialog with it as parent is centred over it and kept above
/// it by the window manager.
QWidget* dialogParentWindow();
