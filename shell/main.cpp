#include "core/RulesFile.h"
#include "platform/Locations.h"

#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Pathwarden"));
    application.setQuitOnLastWindowClosed(false);

    const Locations locations = Locations::linux();
    createDataFolder(locations);
    RuleList rules;
    loadRules(rules, locations.rulesFile());
    if (rules.isEmpty()) {
        installDefaultRules(rules, locations);
    }

    QSystemTrayIcon trayIcon(QApplication::style()->standardIcon(QStyle::SP_DirIcon));
    QMenu menu;
    menu.addAction(QStringLiteral("Quit"), &application, &QApplication::quit);
    trayIcon.setContextMenu(&menu);
    trayIcon.setToolTip(QStringLiteral("Pathwarden"));
    trayIcon.show();
    return application.exec();
}
