"""What the end-to-end checks of journal entries share: collecting problems instead of stopping at
the first, and reading a field of an entry as `journalctl -o json` gives it.

Import it with the scripts' folder on sys.path (the scripts pass it in PATHWARDEN_E2E_DIR).
"""

import sys

problems = []


def check(condition, what):
    if not condition:
        problems.append(what)


def value(entry, field):
    """The field's bytes: journalctl gives a value that is not printable UTF-8 as a list of byte
    values; a field given more than once (a list of values) or missing comes back as it is."""
    v = entry.get(field)
    if isinstance(v, list) and all(isinstance(b, int) for b in v):
        return bytes(v)
    if isinstance(v, str):
        return v.encode()
    return v


def finish():
    """Says every problem found and ends: status 1 when there was one."""
    for problem in problems:
        print("FAIL:", problem)
    sys.exit(1 if problems else 0)


def log_event_entry(entries, path, pattern, more_fields):
    """The one entry among `entries` that records rule 1 (Log Event, `pattern`) matching the
    creation of `path` (bytes), with its fields checked, those of `more_fields` too; None, with
    the problem noted, when there is not exactly one."""
    found = [e for e in entries if value(e, "PATHWARDEN_PATH") == path]
    check(len(found) == 1, f"{len(found)} journal entries with PATHWARDEN_PATH {path!r}")
    if len(found) != 1:
        return None
    entry = found[0]
    expected = {
        "PATHWARDEN_KIND": b"Created",
        "PATHWARDEN_RULE": b"1",
        "PATHWARDEN_PATTERN": pattern,
        "PATHWARDEN_ACTION": b"Log Event",
        "SYSLOG_IDENTIFIER": b"pathwarden",
        **more_fields,
    }
    for field, wanted in expected.items():
        check(value(entry, field) == wanted, f"{field} {value(entry, field)!r} for {path!r}, not {wanted!r}")
    return entry
