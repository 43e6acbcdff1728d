# Installing and packaging. The layout is fixed relative to the program, since it finds its
# icons and sounds at <exe>/../share/pathwarden/: bin/pathwarden, share/pathwarden/, plus the
# desktop entry and the application icon for menus, the service's systemd units, the manual page
# and the package's copyright and changelog; and the optional helper sbin/pathwarden-origin with
# its units and manual page. The program and its resources install from shell/ and resources/.

set(pathwarden_desktop_files ${PROJECT_SOURCE_DIR}/resources/desktop/${PATHWARDEN_APPLICATION_ID})
install(FILES ${pathwarden_desktop_files}.desktop DESTINATION share/applications)
install(FILES ${pathwarden_desktop_files}.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size IN ITEMS 48 256)
    install(FILES ${pathwarden_desktop_files}-${size}.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps
            RENAME ${PATHWARDEN_APPLICATION_ID}.png)
endforeach()

# The systemd units run the program by its installed path, which is known only when installing:
# cpack installs for /usr into a staging DESTDIR, `cmake --install --prefix P` for P. So they
# are written then, and added to the install manifest like every other installed file.
install(CODE "set(pathwarden_units_source \"${PROJECT_SOURCE_DIR}/resources/systemd\")")
install(CODE [[
    set(PATHWARDEN_BINDIR "${CMAKE_INSTALL_PREFIX}/bin")
    foreach(unit_and_folder IN ITEMS "pathwarden.service|lib/systemd/user"
                                     "pathwarden@.service|lib/systemd/system")
        string(REPLACE "|" ";" unit_and_folder "${unit_and_folder}")
        list(GET unit_and_folder 0 unit)
        list(GET unit_and_folder 1 folder)
        set(unit_file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${folder}/${unit}")
        message(STATUS "Installing: ${unit_file}")
        configure_file("${pathwarden_units_source}/${unit}.in" "${unit_file}" @ONLY)
        file(CHMOD "${unit_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${unit_file}")
    endforeach()
]])

# The manual page and the changelog, compressed as Debian ships them: -n leaves out the name and
# time, so that the package's bytes do not change from one build to the next.
find_program(PATHWARDEN_GZIP gzip REQUIRED)
set(pathwarden_doc_dir ${CMAKE_BINARY_DIR}/package-doc)
configure_file(${PROJECT_SOURCE_DIR}/resources/man/pathwarden.1 ${pathwarden_doc_dir}/pathwarden.1.in @ONLY)
add_custom_command(
    OUTPUT ${pathwarden_doc_dir}/pathwarden.1.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${pathwarden_doc_dir}/pathwarden.1.in ${pathwarden_doc_dir}/pathwarden.1
    COMMAND ${PATHWARDEN_GZIP} -9nf ${pathwarden_doc_dir}/pathwarden.1
    DEPENDS ${pathwarden_doc_dir}/pathwarden.1.in
    COMMENT "Compressing the manual page"
    VERBATIM)
add_custom_command(
    OUTPUT ${pathwarden_doc_dir}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/resources/package/changelog ${pathwarden_doc_dir}/changelog
    COMMAND ${PATHWARDEN_GZIP} -9nf ${pathwarden_doc_dir}/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/package/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
# The helper's manual page, and the description of its protocol where the source has one.
configure_file(${PROJECT_SOURCE_DIR}/resources/man/pathwarden-origin.8 ${pathwarden_doc_dir}/pathwarden-origin.8.in
               @ONLY)
add_custom_command(
    OUTPUT ${pathwarden_doc_dir}/pathwarden-origin.8.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${pathwarden_doc_dir}/pathwarden-origin.8.in ${pathwarden_doc_dir}/pathwarden-origin.8
    COMMAND ${PATHWARDEN_GZIP} -9nf ${pathwarden_doc_dir}/pathwarden-origin.8
    DEPENDS ${pathwarden_doc_dir}/pathwarden-origin.8.in
    COMMENT "Compressing the helper's manual page"
    VERBATIM)
set(pathwarden_origin_protocol)
if(EXISTS ${PROJECT_SOURCE_DIR}/docs/origin-protocol.md)
    add_custom_command(
        OUTPUT ${pathwarden_doc_dir}/origin-protocol.md.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/origin-protocol.md ${pathwarden_doc_dir}/origin-protocol.md
        COMMAND ${PATHWARDEN_GZIP} -9nf ${pathwarden_doc_dir}/origin-protocol.md
        DEPENDS ${PROJECT_SOURCE_DIR}/docs/origin-protocol.md
        COMMENT "Compressing the helper's protocol"
        VERBATIM)
    set(pathwarden_origin_protocol ${pathwarden_doc_dir}/origin-protocol.md.gz)
endif()
add_custom_target(pathwarden_package_docs ALL
                  DEPENDS ${pathwarden_doc_dir}/pathwarden.1.gz ${pathwarden_doc_dir}/changelog.gz
                          ${pathwarden_doc_dir}/pathwarden-origin.8.gz ${pathwarden_origin_protocol})
install(FILES ${pathwarden_doc_dir}/pathwarden.1.gz DESTINATION share/man/man1)
# A package whose version has no Debian revision is a native one: its changelog is changelog.gz.
install(FILES ${PROJECT_SOURCE_DIR}/resources/package/copyright ${pathwarden_doc_dir}/changelog.gz
        DESTINATION share/doc/pathwarden)

# pathwarden-origin, the optional helper that names the process behind a file change, ships in
# this package: it stays off until an administrator enables its socket, and a package of its own
# would double the packaging for one small binary. Its units, manual page and protocol come only
# with its binary (target pathwarden_origin), so that the package never has units that start a
# program it lacks. The check waits for the end of the top-level CMakeLists, so that it does not
# depend on whether origin/ is added before or after this file.
function(pathwarden_install_origin)
    if(NOT TARGET pathwarden_origin)
        message(STATUS "pathwarden_origin is not defined: the package leaves the helper out")
        return()
    endif()
    install(TARGETS pathwarden_origin RUNTIME DESTINATION sbin)
    install(FILES ${pathwarden_doc_dir}/pathwarden-origin.8.gz DESTINATION share/man/man8)
    if(pathwarden_origin_protocol)
        install(FILES ${pathwarden_origin_protocol} DESTINATION share/doc/pathwarden)
    endif()
    # Written when installing, as the other units are, for the path of the installed helper.
    install(CODE "set(pathwarden_units_source \"${PROJECT_SOURCE_DIR}/resources/systemd\")")
    install(CODE [[
        set(PATHWARDEN_SBINDIR "${CMAKE_INSTALL_PREFIX}/sbin")
        foreach(unit_and_source IN ITEMS "pathwarden-origin.socket|pathwarden-origin.socket"
                                         "pathwarden-origin.service|pathwarden-origin.service.in")
            string(REPLACE "|" ";" unit_and_source "${unit_and_source}")
            list(GET unit_and_source 0 unit)
            list(GET unit_and_source 1 source)
            set(unit_file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/systemd/system/${unit}")
            message(STATUS "Installing: ${unit_file}")
            configure_file("${pathwarden_units_source}/${source}" "${unit_file}" @ONLY)
            file(CHMOD "${unit_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
            list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${unit_file}")
        endforeach()
    ]])
endfunction()
cmake_language(DEFER CALL pathwarden_install_origin)

# `cpack` in the build folder makes pathwarden_<version>_<arch>.deb for /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pathwarden)
set(CPACK_PACKAGE_VENDOR "Qelvo")
set(CPACK_PACKAGE_CONTACT "Pathwarden maintainers <maintainers@pathwarden.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Folder watcher in the system tray that acts on file events")
# dpkg shows the description as it is, so its lines stay within 80 columns with the space that
# CPack puts before each.
set(CPACK_PACKAGE_DESCRIPTION
    "Pathwarden watches your folders from the system tray. It turns file-system
activity under the watched folders into events (created, deleted, renamed,
moved to the Trash, changed owner, modified, volume mounted or unmounted),
matches them against your rules and shows an alert, plays a sound, flashes
the screen, writes a log line or opens an application. The tray program needs
a desktop with a system tray (XEmbed or StatusNotifierItem).
.
Without a desktop, pathwarden --headless runs the same rules as a service and
writes every match to the systemd journal; systemd units run it for a user's
own login or for a dedicated account.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://pathwarden.example.org/")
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
