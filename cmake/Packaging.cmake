# Installing. The layout is fixed relative to the program, since it finds its icons and sounds at
# <exe>/../share/pathwarden/: bin/pathwarden, share/pathwarden/, plus the desktop entry and the
# application icon for menus, the service's systemd units and their presets, the manual page; and
# the optional helper sbin/pathwarden-origin with its units and manual page. The program and its
# resources install from shell/ and resources/. The Debian package is made from this install by
# debian/ (scripts/build-deb.sh), which adds the copyright, the changelog and the maintainer
# scripts.

set(pathwarden_desktop_files ${PROJECT_SOURCE_DIR}/resources/desktop/${PATHWARDEN_APPLICATION_ID})
install(FILES ${pathwarden_desktop_files}.desktop DESTINATION share/applications)
install(FILES ${pathwarden_desktop_files}.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size IN ITEMS 48 256)
    install(FILES ${pathwarden_desktop_files}-${size}.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps
            RENAME ${PATHWARDEN_APPLICATION_ID}.png)
endforeach()

# Where the system units and their presets go. Debian 12's dh_installsystemd finds system units
# only in /lib/systemd/system, so the package's build sets /lib/systemd/system; an install into a
# prefix keeps them under it. User units and their presets go under the prefix either way.
set(PATHWARDEN_SYSTEM_UNIT_DIR "" CACHE STRING
    "Folder of the system units (empty: <prefix>/lib/systemd/system)")

# The systemd units run the program by its installed path, which is known only when installing
# (`cmake --install --prefix P`, or the package's install into a staging DESTDIR for /usr). So
# they are written then, and added to the install manifest like every other installed file.
# pathwarden_write_units(ENTRY...) writes each "unit|source|folder" entry; @PATHWARDEN_BINDIR@
# and @PATHWARDEN_SBINDIR@ in a source become the installed program's folders.
install(CODE "set(pathwarden_units_source \"${PROJECT_SOURCE_DIR}/resources/systemd\")
              set(pathwarden_system_unit_dir \"${PATHWARDEN_SYSTEM_UNIT_DIR}\")")
install(CODE [[
    if(NOT pathwarden_system_unit_dir)
        set(pathwarden_system_unit_dir "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
    endif()
    set(pathwarden_user_unit_dir "${CMAKE_INSTALL_PREFIX}/lib/systemd/user")
    function(pathwarden_write_units)
        set(PATHWARDEN_BINDIR "${CMAKE_INSTALL_PREFIX}/bin")
        set(PATHWARDEN_SBINDIR "${CMAKE_INSTALL_PREFIX}/sbin")
        foreach(entry IN LISTS ARGN)
            string(REPLACE "|" ";" entry "${entry}")
            list(GET entry 0 unit)
            list(GET entry 1 source)
            list(GET entry 2 folder)
            cmake_path(NORMAL_PATH folder)
            set(unit_file "$ENV{DESTDIR}${folder}/${unit}")
            message(STATUS "Installing: ${unit_file}")
            configure_file("${pathwarden_units_source}/${source}" "${unit_file}" @ONLY)
            file(CHMOD "${unit_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
            list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${unit_file}")
        endforeach()
        set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
    endfunction()
    pathwarden_write_units(
        "pathwarden.service|pathwarden.service.in|${pathwarden_user_unit_dir}"
        "pathwarden@.service|pathwarden@.service.in|${pathwarden_system_unit_dir}"
        # The presets keep the units off under `systemctl preset-all`, as the package installs
        # them: each is for its administrator or user to enable.
        "80-pathwarden.preset|system.preset|${pathwarden_system_unit_dir}/../system-preset"
        "80-pathwarden.preset|user.preset|${pathwarden_user_unit_dir}/../user-preset")
]])

# The manual pages, compressed as Debian ships them: -n leaves out the name and time, so that the
# package's bytes do not change from one build to the next.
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
                  DEPENDS ${pathwarden_doc_dir}/pathwarden.1.gz
                          ${pathwarden_doc_dir}/pathwarden-origin.8.gz ${pathwarden_origin_protocol})
install(FILES ${pathwarden_doc_dir}/pathwarden.1.gz DESTINATION share/man/man1)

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
    install(CODE [[
        pathwarden_write_units(
            "pathwarden-origin.socket|pathwarden-origin.socket|${pathwarden_system_unit_dir}"
            "pathwarden-origin.service|pathwarden-origin.service.in|${pathwarden_system_unit_dir}")
    ]])
endfunction()
cmake_language(DEFER CALL pathwarden_install_origin)
