#pragma once

#include "core/EventOrigin.h"

#include <QString>

// Whoever starts a process chooses its executable's name and its arguments: everything here is
// plain, printable text (as `printablePath` makes it), one line, never markup.

/// The executable of `origin` as it may be shown: its bytes read leniently, then printable; empty
/// when unknown.
QString printableExecutable(const EventOrigin& origin);

/// The command line of `origin` as it may be shown: the arguments read leniently, joined by single
/// spaces, then printable; empty when unknown.
QString printableCommandLine(const EventOrigin& origin);

/// One origin in words: "/usr/bin/curl (pid 4242)", or what is known of a process that had ended,
/// belongs to another user or is hidden by /proc.
QString originText(const EventOrigin& origin);

/// The line that names the origins of an event, "by " and each origin's text, separated by ", ";
/// empty when there are none.
QString originLine(const EventOrigins& origins);
