# The install folder (Platform/InstallLayout.h): `cmake --install <build> --prefix <folder>` lays out
#   bin/drovane, bin/drovane-host (src/VaultHost/Host.cmake), share/drovane/bundle.json and THIRD_PARTY_NOTICES.md,
#   the menu entry share/applications/com.qorvanti.drovane.desktop and its icon
#   share/icons/hicolor/scalable/apps/com.qorvanti.drovane.svg, and, once the repository has the browser extension
#   under extension/ (its manifest.json), share/drovane/extension/ with one copy of the extension per browser family
#   (Extension.cmake); and share/drovane/installed-files, the list of what it laid out (InstallManifest.cmake, run
#   from the top CMakeLists.txt around every install rule).
# The build folder has the same layout (bin/ and share/drovane/ at its top), so a program started from the build
# finds its host, its extension and its version as an installed one does, and the browser connection works from it.
# bundle.json names the product and this build's version; the updater reads it to know what runs, and checks the one
# in a release archive before installing it. scripts/make-release turns such a folder into a signed release.
set_target_properties(drovane PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
install(TARGETS drovane RUNTIME DESTINATION bin)
set(DROVANE_SHARE ${PROJECT_BINARY_DIR}/share/drovane)
set(DROVANE_BUNDLE_IDENTIFIER com.qorvanti.drovane)
configure_file(${CMAKE_CURRENT_LIST_DIR}/bundle.json.in ${DROVANE_SHARE}/bundle.json @ONLY)
# The notices the Vault settings page's "Licenses" opens.
configure_file(${CMAKE_CURRENT_LIST_DIR}/THIRD_PARTY_NOTICES.md ${DROVANE_SHARE}/THIRD_PARTY_NOTICES.md COPYONLY)
install(FILES ${DROVANE_SHARE}/bundle.json ${DROVANE_SHARE}/THIRD_PARTY_NOTICES.md DESTINATION share/drovane)
if(EXISTS ${PROJECT_SOURCE_DIR}/extension/manifest.json)
  include(${CMAKE_CURRENT_LIST_DIR}/Extension.cmake)
  drovane_lay_out_extension(${PROJECT_SOURCE_DIR}/extension ${DROVANE_SHARE}/extension)
  install(DIRECTORY ${DROVANE_SHARE}/extension/ DESTINATION share/drovane/extension)
endif()
# The desktop's menu entry and the icon it shows (hicolor theme, scalable), named by the bundle identifier as the
# start-at-login entry is. The entry is written at install time, when the prefix its Exec line names is known.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/UI/Icons/AppIcon.svg DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${DROVANE_BUNDLE_IDENTIFIER}.svg)
install(CODE "set(DROVANE_DESKTOP_TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/drovane.desktop.in\")
set(DROVANE_DESKTOP_ID ${DROVANE_BUNDLE_IDENTIFIER})")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/DesktopEntry.cmake)
