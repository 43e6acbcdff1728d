#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

/// The whole contents of the file at `path`, or "<unreadable>" when it cannot be opened (missing,
/// a folder, no permission), so that a comparison with the expected contents fails legibly.
inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
