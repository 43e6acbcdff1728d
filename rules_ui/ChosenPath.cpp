#include "rules_ui/ChosenPath.h"

#include "core/RuleValidation.h"
#include "platform/Dialogs.h"

bool mayUseChosenPath(Dialogs& dialogs, const QString& path)
{
    const QString refusal = unusableChosenPathMessage(path);
    if (refusal.isEmpty()) {
        return true;
    }
    // Stored as it is, the rules file would split the path into fields or lines.
    dialogs.messageBox(QStringLiteral("Error!"), refusal, MessageBoxFlag::StopIcon);
    return false;
}
