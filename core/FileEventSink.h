#pragma once

#include "core/FileEvent.h"

/// Receives the events that classification reports, one at a time.
class FileEventSink {
public:
    virtual ~FileEventSink() = default;
    /// Handles one event; every action it causes is finished when this returns.
    virtual void handleFileEvent(const FileEvent& event) = 0;
};
