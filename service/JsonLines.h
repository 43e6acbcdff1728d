#pragma once

#include "core/MatchListener.h"

#include <QByteArray>

#include <cstdio>

/// The JSON object of one pair of an event and a rule it matched, on one line without its end:
/// time (ISO 8601 with the offset), kind, path, rule (from 1), pattern and action. A path whose
/// bytes are not UTF-8 is given as its printable form in `path` and byte by byte in
/// `path_bytes`, as `journalctl -o json` gives binary fields. When the processes behind the event
/// are known, `origins` lists them: pid, uid, user, executable (and `executable_bytes`, as for the
/// path), command_line (the arguments) and gap ("ended", "other-user", "hidden"), each only when
/// known.
QByteArray jsonLine(const RuleMatch& match, const FileEvent& event);

/// Writes `jsonLine` of every match to a stream, one line each, flushed at once so that a
/// reader at the other end of a pipe sees each match as it happens.
class JsonLines final : public MatchListener {
public:
    explicit JsonLines(std::FILE* stream)
        : m_stream(stream)
    {
    }
    void ruleMatched(const RuleMatch& match, const FileEvent& event) override;

    /// The error of the first line that could not be written (EPIPE: the reader went away), 0
    /// while every line got through; after it nothing more is written.
    int error() const { return m_error; }

private:
    std::FILE* m_stream;
    int m_error = 0;
};
