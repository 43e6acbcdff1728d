# The application id is written once, as ApplicationId in platform/Locations.h, which the program
# uses for its desktop file name and icon; the resources folder, the desktop entry and the icons
# use it through PATHWARDEN_APPLICATION_ID.
file(STRINGS ${PROJECT_SOURCE_DIR}/platform/Locations.h pathwarden_application_id
     REGEX "^inline constexpr char ApplicationId\\[\\] = \"[^\"]+\";$")
string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" PATHWARDEN_APPLICATION_ID "${pathwarden_application_id}")
if(NOT PATHWARDEN_APPLICATION_ID MATCHES "^[A-Za-z0-9_.-]+$")
    message(FATAL_ERROR "No application id found in platform/Locations.h")
endif()
# A changed id reaches the build and the install rules at the next build.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/Locations.h)
