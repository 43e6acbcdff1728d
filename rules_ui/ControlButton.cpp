/*
 * Builds one push button as a child of `parent`, whose widget tree then owns and deletes it, and
 * returns it without auto-default.
 */
#include "rules_ui/ControlButton.h"

#include <QPushButton>

QPushButton* makeControlButton(QWidget& parent, const QString& objectName, const QString& caption, const QRect& place,
                               const QString& accessibleName)
{
    auto* pushButton = new QPushButton(caption, &parent);
    pushButton->setObjectName(objectName);
    // An empty name leaves the default accessible name and gives no tool tip.
    if (!accessibleName.isEmpty()) {
        pushButton->setAccessibleName(accessibleName);
        pushButton->setToolTip(accessibleName);
    }
    pushButton->setGeometry(place);
    pushButton->setAutoDefault(false);
    return pushButton;
}
