#include "shell/TrayIconImage.h"

#include <QDir>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QStandardPaths>

#include <algorithm>

namespace {

/// The smallest rectangle that holds every pixel of `image` that is not transparent.
QRect opaqueBounds(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QRect bounds;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) > 0) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds.isEmpty() ? image.rect() : bounds;
}

} // namespace

QIcon trayIconOf(const QImage& image)
{
    if (image.isNull()) {
        return {};
    }
    // The sizes panels ask for: GNOME's and KDE's 16 to 24, high-density and large panels above.
    static constexpr int Sizes[] = {16, 20, 22, 24, 32, 36, 40, 48, 64};
    // The image's own transparent margins would shift and shrink the shield in the square.
    const QImage shield = image.copy(opaqueBounds(image));
    QIcon icon;
    for (const int size : Sizes) {
        const QImage scaled = shield.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmap square(size, size);
        square.fill(Qt::transparent);
        QPainter painter(&square);
        painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
        painter.end();
        icon.addPixmap(square);
    }
    return icon;
}

QIcon namedTrayIconOf(const QString& name, const QIcon& fallback, const QString& themeFolder)
{
    // The system's folders first, where the theme's index lies, then the program's own; without a
    // desktop's platform theme Qt would search none of the system's.
    QStringList searchPaths = QIcon::themeSearchPaths();
    const QStringList systemFolders =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                  QStandardPaths::LocateDirectory);
    for (const QString& folder : systemFolders + QStringList{QDir::cleanPath(themeFolder)}) {
        if (!searchPaths.contains(folder)) {
            searchPaths.append(folder);
        }
    }
    searchPaths.removeAll(QString());
    QIcon::setThemeSearchPaths(searchPaths);
    // Without a desktop's theme, Qt looks in no theme at all; hicolor is every theme's base.
    if (QIcon::themeName().isEmpty()) {
        QIcon::setThemeName(QStringLiteral("hicolor"));
    }
    return QIcon::fromTheme(name, fallback);
}

QIcon attentionIconOf(const QIcon& icon)
{
    // A theme's scalable icon may list no sizes; then the sizes panels ask for.
    QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty()) {
        for (const int side : {16, 22, 24, 32, 48, 64}) {
            sizes.append(QSize(side, side));
        }
    }
    QIcon marked;
    for (const QSize& size : sizes) {
        QPixmap pixmap = icon.pixmap(size);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal diameter = size.width() * 0.5;
        const QRectF disc(size.width() - diameter, size.height() - diameter, diameter, diameter);
        painter.setPen(QPen(Qt::white, std::max(1.0, size.width() / 16.0)));
        painter.setBrush(QColor(0xF5, 0x79, 0x00));
        painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.end();
        marked.addPixmap(pixmap);
    }
    return marked;
}
