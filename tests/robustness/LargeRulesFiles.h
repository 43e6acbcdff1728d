#pragma once

#include <QByteArray>

// Rules files far beyond what the rules window makes, for the load tests and benchmarks.

/// A rules file of `lines` rule lines of the kinds users write, each line different.
inline QByteArray manyRulesFile(int lines)
{
    static const char* const triggers[] = {"Created", "Modified", "Deleted", "Renamed", "Moved to Trash"};
    QByteArray contents;
    contents.reserve(qsizetype(lines) * 80);
    for (int i = 0; i < lines; ++i) {
        contents +=
            "/home/*/Projects/p" + QByteArray::number(i) + "/*|" + triggers[i % 5] + "|.PDF, odt ,.txt|||Log Event|\n";
    }
    return contents;
}

/// A rules file of one line of about `bytes` bytes: a rule whose extension list never ends.
inline QByteArray oneLongLineFile(qsizetype bytes)
{
    QByteArray contents = "/home/*/Downloads/*|Created|";
    contents.reserve(bytes + 64);
    for (int i = 0; contents.size() < bytes; ++i) {
        contents += "Ext" + QByteArray::number(i % 1000) + ',';
    }
    contents += "|||Display Alert|Too long\n";
    return contents;
}
