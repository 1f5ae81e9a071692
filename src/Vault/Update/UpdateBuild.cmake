# The updater's build constants: the version and the update key, compiled into Update/UpdateBuild.cpp.
#
# DROVANE_UPDATE_PUBLIC_KEY is Base64 of the raw 32-byte Ed25519 public key whose private half signs the release
# archives. Left empty (the default), the program never checks for updates and says so when asked.
set(DROVANE_UPDATE_PUBLIC_KEY "" CACHE STRING
  "Base64 of the raw 32-byte Ed25519 key that signs updates; empty: the program never updates itself")
string(LENGTH "${DROVANE_UPDATE_PUBLIC_KEY}" update_key_length)
if(NOT update_key_length EQUAL 0 AND
   (NOT update_key_length EQUAL 44 OR NOT DROVANE_UPDATE_PUBLIC_KEY MATCHES "^[A-Za-z0-9+/]+=$"))
  message(FATAL_ERROR "DROVANE_UPDATE_PUBLIC_KEY must be Base64 of a 32-byte Ed25519 public key (44 characters)")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/UpdateBuildConstants.h.in
  ${CMAKE_CURRENT_BINARY_DIR}/update-build/Update/UpdateBuildConstants.h @ONLY)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/UpdateBuild.cpp APPEND PROPERTY
  INCLUDE_DIRECTORIES ${CMAKE_CURRENT_BINARY_DIR}/update-build)
