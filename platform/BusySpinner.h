#pragma once

#include <QTimer>
#include <QWidget>

/// A small indeterminate spinner. It animates only while it is both started and visible, so a
/// hidden window costs no wake-ups.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(QWidget* parent = nullptr);

    void startAnimation();
    void stopAnimation();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateTimer();

    QTimer m_timer;
    bool m_animating = false;
    int m_step = 0;
};
