#pragma once

#include "platform/UniqueFd.h"

#include <QObject>

class QSocketNotifier;

/// Turns SIGTERM and SIGHUP (the end of the desktop session) into an orderly quit, so both lists
/// are saved as at Quit. Only one instance may exist.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

signals:
    /// A quit signal arrived; emitted on the main thread from its event loop.
    void quitRequested();

private:
    void onSignalByte();

    UniqueFd m_readEnd;
    UniqueFd m_writeEnd;
    QSocketNotifier* m_notifier = nullptr;
};
