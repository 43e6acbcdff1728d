// The tray icon's words, its clicks and its pixmaps.
#include "shell/TrayClickFilter.h"
#include "shell/TrayIconImage.h"
#include "shell/TrayTexts.h"

#include "tests/core/QtPrinters.h"

#include <QImage>
#include <QTextDocument>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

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
    TrayClickFilter clicks(400);
    // A double click (two clicks 150 ms apart), then clicks further apart, then three quick ones.
    const std::pair<qint64, bool> sequence[] = {{1000, true}, {1150, false}, {1700, true}, {2150, true},
                                                {2300, false}, {2500, false}, {2549, false}, {2551, true}};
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
    painter.fillRect(QRect(3, 5, 12, 18), Qt::blue);
    painter.end();

    const QIcon icon = trayIconOf(image);
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        const QImage pixmap = icon.pixmap(size, size).toImage();
        ASSERT_EQ(pixmap.size(), QSize(size, size)) << size;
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
        EXPECT_LE(top, 1) << size;
        EXPECT_GE(bottom, size - 2) << size;
        EXPECT_LE(std::abs(left - (size - 1 - right)), 1) << size;
    }
    EXPECT_TRUE(trayIconOf(QImage()).isNull());
}

TEST(Tray, TheAttentionIconMarksEverySizeInItsCorner)
{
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
        const QColor corner = after.pixelColor(size.width() * 3 / 4, size.height() * 3 / 4);
        EXPECT_GT(corner.red(), 200) << size.width();
        EXPECT_LT(corner.blue(), 80) << size.width();
    }
}
