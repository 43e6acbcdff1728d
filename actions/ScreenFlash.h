#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QVariantAnimation;
class QWidget;

/// Flashes the screen to draw the eye, without waiting.
class ScreenFlash {
public:
    virtual ~ScreenFlash() = default;
    /// Starts a flash and returns at once.
    virtual void flashScreen() = 0;
};

/// A white overlay over every screen that fades out within about 0.3 s. The overlays let input
/// through and never take the focus. A flash while one runs starts it over.
class OverlayScreenFlash final : public QObject, public ScreenFlash {
    Q_OBJECT
public:
    explicit OverlayScreenFlash(QObject* parent = nullptr);
    ~OverlayScreenFlash() override;

    void flashScreen() override;

private:
    void onFadeStepped(const QVariant& opacity);
    void onFadeFinished();

    std::vector<std::unique_ptr<QWidget>> m_overlays;
    QPointer<QVariantAnimation> m_fade;
};
