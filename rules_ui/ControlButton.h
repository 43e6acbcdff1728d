#pragma once

#include <QString>

class QPushButton;
class QRect;
class QWidget;

/// A push button of the rules window or the rule editor at `place`, named `objectName`. It never
/// becomes the default button, so Return in a field does not press it; `accessibleName`, when
/// given, also serves as its tool tip.
QPushButton* makeControlButton(QWidget& parent, const QString& objectName, const QString& caption, const QRect& place,
                               const QString& accessibleName);
