#pragma once

#include <QString>

/// True when a kernel release such as "6.1.0-28-amd64" is Linux 5.0 or later.
bool kernelIsSupported(const QString& release);

/// The message shown before quitting on an older kernel.
QString unsupportedSystemMessage();
