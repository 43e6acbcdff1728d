#pragma once

class QWidget;
struct RulesContext;

/// Opens the rules window centred over `mainWindow` and kept above it, while `mainWindow` stays
/// disabled; runs the window's own loop over the program event queue until it is closed (or the
/// program quits), then closes it and returns.
void openRulesWindow(RulesContext& context, QWidget& mainWindow);
