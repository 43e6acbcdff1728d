#pragma once

#include "core/Rule.h"
#include "platform/ProgramEvent.h"

#include <functional>
#include <initializer_list>

class Dialogs;
class ListFiles;
class FileChooser;
class ProgramEventQueue;
class QWidget;
class SoundPlayer;
struct Locations;
struct SoundChoice;

/// What the rules window and the rule editor work with: the rule list, the program event
/// queue their loops pull from, and the seams for dialogs, choosers and sounds.
struct RulesContext {
    RuleList& rules;
    const Locations& locations;
    /// Where the rules are saved, unless this run keeps the rules file as it is.
    const ListFiles& listFiles;
    ProgramEventQueue& events;
    Dialogs& dialogs;
    FileChooser& fileChooser;
    SoundPlayer& sounds;
    SoundChoice& soundChoice;
    /// Set when the program must end (a quit signal); the windows' loops then close at once.
    const bool& quitRequested;
    /// Hands the program a tray click or a tray menu choice that the windows' loops took from the
    /// queue: the tray works while they run. May be empty.
    std::function<void(const ProgramEvent&)> passToProgram = {};
};

/// In the rules window's loops: a tray click brings `windows` back (a window manager may have
/// minimised them) and, like a tray menu choice, goes to `passToProgram`. False for any other
/// event, which the loop handles itself.
bool handOverTrayEvent(const RulesContext& context, const ProgramEvent& event,
                       std::initializer_list<QWidget*> windows);
