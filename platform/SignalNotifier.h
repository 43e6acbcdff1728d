#pragma once

#include "platform/UniqueFd.h"

#include <QObject>

#include <initializer_list>
#include <vector>

class QSocketNotifier;

/// Turns Unix signals into a Qt signal on the main thread, from its event loop, so that what
/// they ask for (an orderly quit, reading the rules again) runs as ordinary code. Only one
/// instance may exist at a time; the signals go back to their defaults when it is destroyed.
class SignalNotifier : public QObject {
    Q_OBJECT
public:
    explicit SignalNotifier(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~SignalNotifier() override;

signals:
    /// `signalNumber` arrived (once for several arrivals of one signal between two turns of the
    /// event loop).
    void received(int signalNumber);

private:
    void onSignalBytes();

    std::vector<int> m_signals;
    UniqueFd m_readEnd;
    UniqueFd m_writeEnd;
    QSocketNotifier* m_notifier = nullptr;
};
