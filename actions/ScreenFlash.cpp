/*
 * Draws a near-opaque white overlay window on each screen and fades all of them together with one
 * animation, whose steps set every overlay's opacity. onFadeFinished tears down both the animation
 * and the overlays. flashScreen calls it first, so a new flash discards a running one before
 * building its own.
 */
#include "actions/ScreenFlash.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariantAnimation>
#include <QWidget>

namespace {

// Length of the fade from 0.9 to 0 opacity; the overlays are destroyed when it ends.
constexpr int FadeMilliseconds = 300;

std::unique_ptr<QWidget> makeOverlay(QScreen* screen)
{
    // Tool-tip, frameless, on-top and bypassing the window manager, so it covers everything at
    // once; transparent for input and refusing focus, so clicks and typing go on underneath.
    auto overlay = std::make_unique<QWidget>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                          Qt::X11BypassWindowManagerHint |
                                                          Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    overlay->setAttribute(Qt::WA_ShowWithoutActivating);
    overlay->setAutoFillBackground(true);
    QPalette palette = overlay->palette();
    palette.setColor(QPalette::Window, Qt::white);
    overlay->setPalette(palette);
    // Placed on this screen with its full geometry, so each screen gets its own overlay.
    overlay->setScreen(screen);
    overlay->setGeometry(screen->geometry());
    return overlay;
}

} // namespace

OverlayScreenFlash::OverlayScreenFlash(QObject* parent)
    : QObject(parent)
{
}

OverlayScreenFlash::~OverlayScreenFlash() = default;

void OverlayScreenFlash::flashScreen()
{
    // Clears any running flash first: its animation is disconnected and stopped, so it cannot step
    // or delete the new overlays.
    onFadeFinished();
    for (QScreen* screen : QGuiApplication::screens()) {
        m_overlays.push_back(makeOverlay(screen));
        m_overlays.back()->setWindowOpacity(0.9);
        m_overlays.back()->show();
    }
    // Without a compositor the opacity steps are not seen: the overlays then stay white until
    // the fade ends, which still keeps the flash short.
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(FadeMilliseconds);
    m_fade->setStartValue(0.9);
    m_fade->setEndValue(0.0);
    m_fade->setEasingCurve(QEasingCurve::OutQuad);
    connect(m_fade.data(), &QVariantAnimation::valueChanged, this, &OverlayScreenFlash::onFadeStepped);
    connect(m_fade.data(), &QVariantAnimation::finished, this, &OverlayScreenFlash::onFadeFinished);
    m_fade->start();
}

void OverlayScreenFlash::onFadeStepped(const QVariant& opacity)
{
    for (const auto& overlay : m_overlays) {
        overlay->setWindowOpacity(opacity.toDouble());
    }
}

void OverlayScreenFlash::onFadeFinished()
{
    if (m_fade) {
        m_fade->disconnect(this);
        m_fade->stop();
        // Deleted later: this may run inside the animation's own finished signal.
        m_fade->deleteLater();
        m_fade = nullptr;
    }
    m_overlays.clear();
}
