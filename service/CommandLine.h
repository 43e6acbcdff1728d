#pragma once

#include <QByteArrayList>
#include <QString>

/// What the command line asks for, read before any application object exists (the tray
/// program's application object needs a display; the service must never ask for one).
struct CommandLine {
    enum class Mode {
        /// The tray program; the arguments not read here go to Qt (-platform and the like).
        TrayProgram,
        /// `--headless`: the service.
        Service,
        /// `--check-rules [FILE]`: check a rules file and end.
        CheckRules,
        /// `--help` or `--version`: print `output` and end with status 0.
        Print,
        /// Arguments that make no sense: print `output` on standard error, end with status 2.
        Refuse,
    };

    Mode mode = Mode::TrayProgram;
    /// `--json`: the service also writes one JSON object per match on standard output.
    bool jsonLines = false;
    QString output;
    /// The rules file `--check-rules` names; empty for the user's own.
    QString rulesFile;
};

/// Reads the program's arguments (`arguments[0]` is the program's name).
CommandLine readCommandLine(const QByteArrayList& arguments);
