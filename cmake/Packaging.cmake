# Installing and packaging. The layout is fixed relative to the program, since it finds its
# icons and sounds at <exe>/../share/pathwarden/: bin/pathwarden, share/pathwarden/, plus the
# desktop entry and the application icon for menus. The program and its resources install from
# shell/ and resources/.

install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/com.qelvo.Pathwarden.desktop
        DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/com.qelvo.Pathwarden.svg
        DESTINATION share/icons/hicolor/scalable/apps)
foreach(size IN ITEMS 48 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/com.qelvo.Pathwarden-${size}.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps
            RENAME com.qelvo.Pathwarden.png)
endforeach()

# `cpack` in the build folder makes pathwarden_<version>_<arch>.deb for /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pathwarden)
set(CPACK_PACKAGE_VENDOR "Qelvo")
set(CPACK_PACKAGE_CONTACT "Pathwarden maintainers <maintainers@pathwarden.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Folder watcher in the system tray that acts on file events")
set(CPACK_PACKAGE_DESCRIPTION
    "Pathwarden watches your folders from the system tray. It turns file-system activity under
the watched folders into events (created, deleted, renamed, moved to the Trash, changed owner,
modified, volume mounted or unmounted), matches them against your rules and shows an alert,
plays a sound, flashes the screen, writes a log line or opens an application.
It needs a desktop with a system tray (XEmbed or StatusNotifierItem).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from dpkg-shlibdeps; the platform and audio plugins that Qt loads at
# run time come with the Qt libraries it finds.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "sound-theme-freedesktop")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-shell-extension-appindicator | trayer")
include(CPack)
