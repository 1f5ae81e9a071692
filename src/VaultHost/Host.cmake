add_executable(drovane-host ${HOST_SOURCES})
target_link_libraries(drovane-host PRIVATE VaultCore)
# VaultCore is static, so only the objects the host uses (framing, sockets, identity, errors) are linked in;
# --as-needed keeps the shared libraries the rest of the core needs (libcurl among them) out of the program.
target_link_options(drovane-host PRIVATE LINKER:--as-needed)
# Beside drovane in the build folder too (src/Vault/Install.cmake), as in an install folder.
set_target_properties(drovane-host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
install(TARGETS drovane-host RUNTIME DESTINATION bin)
