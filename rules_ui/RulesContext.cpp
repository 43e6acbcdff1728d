/*
 * Hands tray events taken by a rules window loop on to the program, bringing the given windows
 * back first on a tray click.
 */
#include "rules_ui/RulesContext.h"

#include "platform/RestoreWindow.h"

bool handOverTrayEvent(const RulesContext& context, const ProgramEvent& event, std::initializer_list<QWidget*> windows)
{
    if (event.kind != ProgramEventKind::StatusItemClick && event.kind != ProgramEventKind::TrayMenu) {
        return false;
    }
    if (event.kind == ProgramEventKind::StatusItemClick) {
        for (QWidget* window : windows) {
            // Null entries are skipped.
            if (window) {
                restoreWindow(*window);
            }
        }
    }
    if (context.passToProgram) {
        context.passToProgram(event);
    }
    return true;
}
