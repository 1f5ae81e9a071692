# The browser extension's public key (extension/key.pub, PEM) compiled into BrowserIntegration.cpp as the Base64 of
# its DER form, the manifest's "key" value; Chromium derives our extension id from it.
set(EXTENSION_KEY_FILE ${PROJECT_SOURCE_DIR}/extension/key.pub)
file(READ ${EXTENSION_KEY_FILE} extension_key_pem)
string(REGEX REPLACE "-----[A-Z ]+-----|[\r\n]" "" extension_public_key "${extension_key_pem}")
if(NOT extension_public_key MATCHES "^[A-Za-z0-9+/]+=*$")
  message(FATAL_ERROR "${EXTENSION_KEY_FILE} is not a PEM public key")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${EXTENSION_KEY_FILE})
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/BrowserIntegration.cpp PROPERTIES
  COMPILE_DEFINITIONS DROVANE_EXTENSION_PUBLIC_KEY="${extension_public_key}")
