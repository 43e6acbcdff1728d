// The tray icon's words, its clicks and its pixmaps.
#include "shell/TrayClickFilter.h"
#include "shell/TrayIconImage.h"
#include "shell/TrayTexts.h"

#include "tests/core/QtPrinters.h"

#include <QFile>
#include <QImage>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cmath>

// Each case gives the watching state, the path count and the latest warning; an empty warning adds
// no second line, and the count chooses between path and paths.
TEST(Tray, ToolTipSaysWhatIsWatchedThenTheLatestWarning)
{
    const struct {
        bool watching;
        qsizetype paths;
        const char* warning;
        const char* expected;
    } cases[] = {
        {true, 1, "", "Pathwarden: watching 1 watch path"},
        {true, 4, "", "Pathwarden: watching 4 watch paths"},
        {false, 4, "", "Pathwarden: not watching"},
        {true, 2, "The system's limit of inotify watches was reached",
         "Pathwarden: watching 2 watch paths\nThe system's limit of inotify watches was reached"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trayToolTip(c.watching, c.paths, QString::fromUtf8(c.warning)), QString::fromUtf8(c.expected));
    }
    // Whatever the warning holds, the first line keeps Qt from reading the tip as markup.
    EXPECT_FALSE(Qt::mightBeRichText(trayToolTip(true, 1, QStringLiteral("/home/ann/a<b>x</b>.sh"))));
}

TEST(Tray, ASecondClickWithinTheDoubleClickIntervalIsIgnored)
{
    // The double-click interval in milliseconds; counts takes a click's time in milliseconds and
    // says whether that click is acted on.
    TrayClickFilter clicks(400);
    // A double click (two clicks 150 ms apart), then clicks further apart, then three quick ones.
    const std::pair<qint64, bool> sequence[] = {{1000, true}, {1150, false}, {1700, true}, {2150, true},
                                                {2300, false}, {2500, false}, {2549, false}, {2551, true}};
    // The interval runs from the last click that counted, not the last click: 2549 is 399 ms after
    // 2150 and is ignored, while 2551 is 401 ms after it and counts, though it is only 2 ms after
    // 2549.
    for (const auto& [at, counts] : sequence) {
        EXPECT_EQ(clicks.counts(at), counts) << at;
    }
}

TEST(Tray, EverySizeIsTheWholeShieldCentred)
{
    // A shield 12 by 18, off-centre in an image with transparent margins, as icon files come.
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The shield's box is x 3 to 14 and y 5 to 22, so the checks below pass only if the margins
    // are cropped away before scaling.
    painter.fillRect(QRect(3, 5, 12, 18), Qt::blue);
    painter.end();

    const QIcon icon = trayIconOf(image);
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        const QImage pixmap = icon.pixmap(size, size).toImage();
        ASSERT_EQ(pixmap.size(), QSize(size, size)) << size;
        // The bounding box of pixels more than half opaque; the starting values lie outside the
        // square, so a pixmap with no such pixel fails the checks.
        int left = size, right = -1, top = size, bottom = -1;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                if (qAlpha(pixmap.pixel(x, y)) > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        // The shield is 12 by 18, so its height, not its width, reaches the top and bottom to
        // within a pixel.
        EXPECT_LE(top, 1) << size;
        EXPECT_GE(bottom, size - 2) << size;
        // Left and right margins match within one pixel; if the shield were 11 wide at size 16,
        // margins of 2 and 3 would pass.
        EXPECT_LE(std::abs(left - (size - 1 - right)), 1) << size;
    }
    // A null image gives a null icon, not empty pixmaps.
    EXPECT_TRUE(trayIconOf(QImage()).isNull());
}

TEST(Tray, TheAttentionIconMarksEverySizeInItsCorner)
{
    // A uniformly dark fill, so the orange mark is found by colour alone.
    QImage image(12, 18, QImage::Format_ARGB32);
    image.fill(QColor(30, 30, 30));
    const QIcon plain = trayIconOf(image);
    const QIcon marked = attentionIconOf(plain);
    ASSERT_EQ(marked.availableSizes(), plain.availableSizes());
    for (const QSize& size : plain.availableSizes()) {
        const QImage before = plain.pixmap(size).toImage();
        const QImage after = marked.pixmap(size).toImage();
        ASSERT_EQ(after.size(), size);
        // The shield's top is as it was; the lower right corner holds the orange disc.
        EXPECT_EQ(after.pixel(size.width() / 2, 1), before.pixel(size.width() / 2, 1)) << size.width();
        // Three quarters across and down lies inside the lower right corner; red above 200 with
        // blue under 80 can't be the fill of 30, 30, 30.
        const QColor corner = after.pixelColor(size.width() * 3 / 4, size.height() * 3 / 4);
        EXPECT_GT(corner.red(), 200) << size.width();
        EXPECT_LT(corner.blue(), 80) << size.width();
    }
}

namespace {

// Relative luminance: each sRGB channel in 0 to 1 is made linear, then weighted, giving 0 for
// black and 1 for white.
double luminance(const QColor& colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// A ratio from 1 for equal colours up to 21 for black on white, since (1 + 0.05) / (0 + 0.05) is
// 21; the 0.05 keeps it finite for black.
double contrast(const QColor& a, const QColor& b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

/// The share of the pixmap's pixels that, drawn on `panel`, stand out from it by 3:1 or more.
double shareStandingOut(const QPixmap& pixmap, const QColor& panel)
{
    // RGB32 has no alpha, so transparent pixels take the panel colour, contrast at 1:1 and never
    // count.
    QImage onPanel(pixmap.size(), QImage::Format_RGB32);
    onPanel.fill(panel);
    QPainter painter(&onPanel);
    painter.drawPixmap(0, 0, pixmap);
    painter.end();
    int standingOut = 0;
    for (int y = 0; y < onPanel.height(); ++y) {
        for (int x = 0; x < onPanel.width(); ++x) {
            standingOut += contrast(onPanel.pixelColor(x, y), panel) >= 3.0 ? 1 : 0;
        }
    }
    // Divided by the whole square, so transparent margins lower the share.
    return double(standingOut) / (onPanel.width() * onPanel.height());
}

} // namespace

TEST(Tray, EveryIconIsNamedInTheThemeAndReadableOnDarkAndLightPanels)
{
    // The macro must expand to a string literal, because it is joined to the slash by
    // adjacent-literal concatenation.
    const QString resources = QStringLiteral(PATHWARDEN_TEST_RESOURCES_DIR "/");
    // Each picture file paired with the theme name its icon gets; the name also locates the
    // symbolic SVG under ../icons.
    const std::pair<const char*, const char*> icons[] = {
        {"app_icon.png", "com.qelvo.Pathwarden-watching"},
        {"inv_app_icon.png", "com.qelvo.Pathwarden-watching-on-dark"},
        {"dimmed_app_icon.png", "com.qelvo.Pathwarden-stopped"},
    };
    for (const auto& [file, name] : icons) {
        const QIcon pixmaps = trayIconOf(QImage(resources + QLatin1String(file)));
        ASSERT_FALSE(pixmaps.isNull()) << file;
        // The theme folder lies beside the resources folder; the named icon must carry the
        // requested name.
        const QIcon named = namedTrayIconOf(QLatin1String(name), pixmaps, resources + QStringLiteral("../icons"));
        EXPECT_EQ(named.name(), QLatin1String(name));
        // The symbolic variant is well-formed SVG (without Qt's SVG plugin a lookup by name would
        // fall back to the plain icon, so the file itself is read).
        QFile symbolic(resources + QStringLiteral("../icons/hicolor/scalable/status/") + QLatin1String(name) +
                       QStringLiteral("-symbolic.svg"));
        ASSERT_TRUE(symbolic.open(QIODevice::ReadOnly)) << name;
        // Only well-formedness is checked: the first element must be svg, and reading to the end
        // must raise no error.
        QXmlStreamReader svg(&symbolic);
        ASSERT_TRUE(svg.readNextStartElement()) << name;
        EXPECT_EQ(svg.name(), QLatin1String("svg"));
        while (!svg.atEnd()) {
            svg.readNext();
        }
        EXPECT_FALSE(svg.hasError()) << name << " " << svg.errorString().toStdString();
        // A sixth of the square is about a third of the shield: its edge and eye at least.
        for (const QIcon& icon : {pixmaps, named}) {
            for (const int size : {16, 22, 24, 32, 48}) {
                const QPixmap pixmap = icon.pixmap(size, size);
                // A dark grey and a light grey panel, so every icon must stand out on both at
                // every size.
                for (const QColor& panel : {QColor(0x1e, 0x1e, 0x1e), QColor(0xf0, 0xf0, 0xf0)}) {
                    // At least 15 percent of the square at 3:1 or more; at size 16 that means 39
                    // of the 256 pixels.
                    EXPECT_GE(shareStandingOut(pixmap, panel), 0.15) << name << " " << size << " on " << panel.name().toStdString();
                }
            }
        }
    }
}

TEST(Tray, AnIconTheThemeLacksIsThePixmaps)
{
    // A name no theme file provides, so the lookup under ../icons finds nothing.
    QImage image(12, 18, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const QIcon pixmaps = trayIconOf(image);
    const QIcon icon = namedTrayIconOf(QStringLiteral("pathwardenlacksthisicon"), pixmaps,
                                       QStringLiteral(PATHWARDEN_TEST_RESOURCES_DIR "/../icons"));
    // An empty name shows that the pixmaps came back rather than a themed icon.
    EXPECT_TRUE(icon.name().isEmpty());
    EXPECT_EQ(icon.availableSizes(), pixmaps.availableSizes());
}
