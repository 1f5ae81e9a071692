# The Public Suffix List is compiled into the library at build time from Debian's `publicsuffix` package, with the
# punycode form of each internationalised rule added through libidn2 (which the library itself links for hosts).
set(DROVANE_PUBLIC_SUFFIX_LIST_FILE /usr/share/publicsuffix/public_suffix_list.dat
    CACHE FILEPATH "The Public Suffix List compiled into the vault core")
if(NOT EXISTS ${DROVANE_PUBLIC_SUFFIX_LIST_FILE})
  message(FATAL_ERROR "No Public Suffix List at ${DROVANE_PUBLIC_SUFFIX_LIST_FILE} (install the publicsuffix package)")
endif()

# The compiler is a program of its own; the library's source glob must leave it out.
set(psl_compiler_source ${CMAKE_CURRENT_SOURCE_DIR}/Browser/PublicSuffixCompiler.cpp)
get_target_property(vaultcore_sources VaultCore SOURCES)
list(REMOVE_ITEM vaultcore_sources ${psl_compiler_source})
set_property(TARGET VaultCore PROPERTY SOURCES ${vaultcore_sources})

# It lower-cases and converts names as the library does, with the library's own code (which wipes its copies with
# libsodium).
add_executable(drovane-psl-compiler ${psl_compiler_source} ${CMAKE_CURRENT_SOURCE_DIR}/Model/CanonicalText.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Browser/IDNA.cpp)
target_include_directories(drovane-psl-compiler PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(drovane-psl-compiler PRIVATE PkgConfig::IDN2 PkgConfig::UTF8PROC PkgConfig::SODIUM)

set(psl_generated_source ${CMAKE_CURRENT_BINARY_DIR}/PublicSuffixListData.cpp)
add_custom_command(
  OUTPUT ${psl_generated_source}
  COMMAND drovane-psl-compiler ${DROVANE_PUBLIC_SUFFIX_LIST_FILE} ${psl_generated_source}
  DEPENDS drovane-psl-compiler ${DROVANE_PUBLIC_SUFFIX_LIST_FILE}
  COMMENT "Compiling the Public Suffix List into the vault core"
  VERBATIM)
target_sources(VaultCore PRIVATE ${psl_generated_source})
