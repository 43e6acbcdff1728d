/*
 * Draws twelve spokes around the centre, the one at m_step darkest, and advances m_step on a timer
 * that updateTimer runs only while startAnimation is in effect and the widget is visible; show and
 * hide events re-check it.
 */
#include "platform/BusySpinner.h"

#include <QPainter>

namespace {

constexpr int Spokes = 12;
constexpr int StepMs = 80;

} // namespace

BusySpinner::BusySpinner(QWidget* parent)
    : QWidget(parent)
{
    m_timer.setInterval(StepMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % Spokes;
        update();
    });
}

void BusySpinner::startAnimation()
{
    m_animating = true;
    updateTimer();
}

void BusySpinner::stopAnimation()
{
    m_animating = false;
    updateTimer();
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal radius = qMin(width(), height()) / 2.0;
    QColor colour = palette().color(QPalette::WindowText);
    for (int spoke = 0; spoke < Spokes; ++spoke) {
        // The spoke at the current step is darkest; the others fade behind it.
        const int age = (m_step - spoke + Spokes) % Spokes;
        colour.setAlphaF(1.0 - 0.75 * age / Spokes);
        painter.setPen(QPen(colour, radius / 5.0, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.85));
        painter.rotate(360.0 / Spokes);
    }
}

void BusySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void BusySpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

void BusySpinner::updateTimer()
{
    // Called from start, stop, show and hide alike, so a change in either condition alone can
    // start or stop the timer.
    if (m_animating && isVisible()) {
        m_timer.start();
    } else {
        m_timer.stop();
    }
}
