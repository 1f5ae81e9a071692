# Run by `cmake --install` twice (the top CMakeLists.txt): with DROVANE_MANIFEST_STEP "begin" before anything is
# installed, and "end" after everything. The end writes share/drovane/installed-files into the install folder: what
# this install and the earlier ones into the same folder laid out, so that scripts/uninstall removes exactly that,
# also from a prefix shared with other programs (~/.local, /usr/local). One entry a line:
#
#   file <SHA-256> <path>    a file installed, as it was installed (a file changed since is no longer ours)
#   folder <path>            a folder the install made ("." for the install folder itself)
#   above <n> <dev>:<inode>  the n-th folder above the install folder, made by the install (a moved install folder
#                            has other folders above it, which the device and inode tell apart)
#
# Paths are relative to the install folder, so a moved folder keeps its list. A staged install (DESTDIR) lists its
# files only: the folders it makes are the stage's, not those of the system the package goes to. But with the
# environment's DROVANE_REPLACING_PREFIX set to 1 (scripts/install), the stage's folder is to take the place of the
# one at the prefix as a whole: the list is then what an install straight into the prefix would write, what was there
# before and what the earlier list names looked at in the prefix, and a file only the earlier version had is gone.

# The prefix as cmake --install's own list names the files (without DESTDIR), and the folder they are in now.
cmake_path(SET drovane_prefix NORMALIZE "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "(.)/+$" "\\1" drovane_prefix "${drovane_prefix}")
set(drovane_folder "$ENV{DESTDIR}${drovane_prefix}")
# Where what was there before is looked at: the folder the files go to, or the one the stage is to replace.
# Whether the folders it made are known (not for a package's stage).
set(drovane_before "${drovane_folder}")
set(drovane_judged FALSE)
if("$ENV{DROVANE_REPLACING_PREFIX}" STREQUAL "1")
  set(drovane_before "${drovane_prefix}")
  set(drovane_judged TRUE)
elseif("$ENV{DESTDIR}" STREQUAL "")
  set(drovane_judged TRUE)
endif()
set(drovane_start "${drovane_prefix}/")
if(drovane_prefix STREQUAL "/")
  set(drovane_start "/")
endif()
set(drovane_manifest "${drovane_folder}/share/drovane/installed-files")
set(drovane_earlier_manifest "${drovane_before}/share/drovane/installed-files")

# The folders an install lays files into, and those between them and the install folder. Which of them were there
# before this install is looked at first; a folder of share/drovane is Drovane's whole, so each of those too.
set(drovane_known_folders . bin share share/applications share/icons share/icons/hicolor share/icons/hicolor/scalable
    share/icons/hicolor/scalable/apps share/drovane)

if(DROVANE_MANIFEST_STEP STREQUAL "begin")
  set(DROVANE_FOLDERS_BEFORE "")
  foreach(drovane_relative IN LISTS drovane_known_folders)
    if(IS_DIRECTORY "${drovane_before}/${drovane_relative}")
      list(APPEND DROVANE_FOLDERS_BEFORE "${drovane_relative}")
    endif()
  endforeach()
  if(IS_DIRECTORY "${drovane_before}/share/drovane")
    file(GLOB_RECURSE drovane_below LIST_DIRECTORIES true RELATIVE "${drovane_before}"
         "${drovane_before}/share/drovane/*")
    foreach(drovane_relative IN LISTS drovane_below)
      if(IS_DIRECTORY "${drovane_before}/${drovane_relative}")
        list(APPEND DROVANE_FOLDERS_BEFORE "${drovane_relative}")
      endif()
    endforeach()
  endif()
  # How many folders above the install folder are missing, and so made by this install.
  set(DROVANE_MISSING_ABOVE 0)
  if(drovane_judged)
    cmake_path(GET drovane_before PARENT_PATH drovane_above)
    while(NOT EXISTS "${drovane_above}" AND NOT drovane_above STREQUAL "/")
      math(EXPR DROVANE_MISSING_ABOVE "${DROVANE_MISSING_ABOVE} + 1")
      cmake_path(GET drovane_above PARENT_PATH drovane_above)
    endwhile()
  endif()
  return()
endif()

# The files: those cmake --install laid out below the prefix (its list names them without DESTDIR), with their hash.
set(drovane_files "")
set(drovane_lines "")
foreach(drovane_installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  cmake_path(SET drovane_path NORMALIZE "${drovane_installed}")
  string(FIND "${drovane_path}" "${drovane_start}" drovane_at)
  if(NOT drovane_at EQUAL 0)
    continue()
  endif()
  file(RELATIVE_PATH drovane_relative "${drovane_prefix}" "${drovane_path}")
  set(drovane_file "${drovane_folder}/${drovane_relative}")
  if(IS_SYMLINK "${drovane_file}" OR IS_DIRECTORY "${drovane_file}" OR NOT EXISTS "${drovane_file}")
    continue()
  endif()
  if(drovane_relative MATCHES "\n")
    message(FATAL_ERROR "An installed file's name holds a line break: ${drovane_relative}")
  endif()
  file(SHA256 "${drovane_file}" drovane_hash)
  list(APPEND drovane_files "${drovane_relative}")
  string(APPEND drovane_lines "file ${drovane_hash} ${drovane_relative}\n")
endforeach()

# The folders this install made: the parents of its files that were not there before it. Only folders it looked at
# first count; a folder an install rule of the future lays files into without being named above stays unlisted (and
# so is never removed), with a warning for whoever added the rule.
set(drovane_made "")
if(drovane_judged)
  foreach(drovane_relative IN LISTS drovane_files)
    cmake_path(GET drovane_relative PARENT_PATH drovane_parent)
    while(NOT drovane_parent STREQUAL "")
      list(APPEND drovane_made "${drovane_parent}")
      cmake_path(GET drovane_parent PARENT_PATH drovane_parent)
    endwhile()
  endforeach()
  list(APPEND drovane_made .)
  list(REMOVE_DUPLICATES drovane_made)
  foreach(drovane_relative IN LISTS drovane_made)
    list(FIND drovane_known_folders "${drovane_relative}" drovane_known)
    if(drovane_known EQUAL -1 AND NOT drovane_relative MATCHES "^share/drovane/")
      message(WARNING "InstallManifest.cmake does not look at ${drovane_relative} before the install, so it does "
                      "not list it as made by the install")
      list(REMOVE_ITEM drovane_made "${drovane_relative}")
    endif()
  endforeach()
  foreach(drovane_relative IN LISTS DROVANE_FOLDERS_BEFORE)
    list(REMOVE_ITEM drovane_made "${drovane_relative}")
  endforeach()
endif()

# What an earlier install here listed stays listed while it is there: its files this one did not replace (a file a
# newer version no longer has, unless the stage replaces the folder), the folders it made, and those above.
if(EXISTS "${drovane_earlier_manifest}")
  file(STRINGS "${drovane_earlier_manifest}" drovane_earlier)
  foreach(drovane_entry IN LISTS drovane_earlier)
    if(drovane_entry MATCHES "^file [0-9a-f]+ (.+)$")
      set(drovane_relative "${CMAKE_MATCH_1}")
      list(FIND drovane_files "${drovane_relative}" drovane_replaced)
      if(drovane_replaced EQUAL -1 AND EXISTS "${drovane_folder}/${drovane_relative}")
        string(APPEND drovane_lines "${drovane_entry}\n")
      endif()
    elseif(drovane_entry MATCHES "^folder (.+)$")
      if(IS_DIRECTORY "${drovane_folder}/${CMAKE_MATCH_1}")
        list(APPEND drovane_made "${CMAKE_MATCH_1}")
      endif()
    elseif(drovane_entry MATCHES "^above [0-9]+ [0-9]+:[0-9]+$")
      string(APPEND drovane_lines "${drovane_entry}\n")
    endif()
  endforeach()
endif()
list(REMOVE_DUPLICATES drovane_made)
list(SORT drovane_made)
foreach(drovane_relative IN LISTS drovane_made)
  string(APPEND drovane_lines "folder ${drovane_relative}\n")
endforeach()

set(drovane_level 0)
set(drovane_above "${drovane_before}")
while(drovane_level LESS DROVANE_MISSING_ABOVE)
  math(EXPR drovane_level "${drovane_level} + 1")
  cmake_path(GET drovane_above PARENT_PATH drovane_above)
  execute_process(COMMAND stat --format=%d:%i -- "${drovane_above}" OUTPUT_VARIABLE drovane_identity
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE drovane_status)
  if(drovane_status EQUAL 0)
    string(APPEND drovane_lines "above ${drovane_level} ${drovane_identity}\n")
  endif()
endwhile()

message(STATUS "Installing: ${drovane_manifest}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${drovane_start}share/drovane/installed-files")
file(WRITE "${drovane_manifest}"
     "# What Drovane's install laid out here, which scripts/uninstall removes (see InstallManifest.cmake).\n"
     "${drovane_lines}")
