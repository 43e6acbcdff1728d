#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

/// Makes a top-level window that appears on its own (raised by a file event or a finished check)
/// appear on top without taking the keyboard from the application the user is typing in, so that
/// no key meant for it answers the window. It takes the keyboard once the user clicks it, or
/// through `takeFocus` (the user came to it from the tray).
///
/// Made after the last change of the window's parent or flags (a new parent drops the flags set
/// here) and before the window is shown. Under X11 only `Qt::WindowDoesNotAcceptFocus` keeps a
/// window manager such as openbox from focusing the new window; the other hints put it on top and
/// ask for no activation.
class QuietWindow final : public QObject {
    Q_OBJECT
public:
    explicit QuietWindow(QWidget& window);

    /// Lets the window take the keyboard, raises it and activates it.
    void takeFocus();
    /// Whether the window still refuses the keyboard.
    bool isQuiet() const { return m_quiet; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    bool m_quiet = true;
};
