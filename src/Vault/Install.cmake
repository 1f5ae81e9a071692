# The install folder (Platform/InstallLayout.h): `cmake --install <build> --prefix <folder>` lays out
#   bin/drovane, bin/drovane-host (src/VaultHost/Host.cmake), share/drovane/bundle.json and THIRD_PARTY_NOTICES.md
#   and, once the repository has the browser extension under extension/ (its manifest.json), share/drovane/extension/
#   without the notes, the key and Node's package file that only the build and the tests read.
# bundle.json names the product and this build's version; the updater reads it to know what runs, and checks the one
# in a release archive before installing it. scripts/make-release turns such a folder into a signed release.
install(TARGETS drovane RUNTIME DESTINATION bin)
set(DROVANE_BUNDLE_IDENTIFIER com.qorvanti.drovane)
configure_file(${CMAKE_CURRENT_LIST_DIR}/bundle.json.in ${CMAKE_CURRENT_BINARY_DIR}/bundle.json @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/bundle.json DESTINATION share/drovane)
if(EXISTS ${PROJECT_SOURCE_DIR}/extension/manifest.json)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/extension/ DESTINATION share/drovane/extension
    PATTERN README.md EXCLUDE PATTERN key.pub EXCLUDE PATTERN package.json EXCLUDE)
endif()
# The notices the Vault settings page's "Licenses" opens.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/THIRD_PARTY_NOTICES.md DESTINATION share/drovane)
