# The browser extension as users load it: one folder per browser family, each with a manifest that family accepts
# without warnings. The repository keeps one manifest for both; Chromium warns about the members only Firefox reads
# ("background.scripts", "browser_specific_settings") and Firefox about those only Chromium reads
# ("background.service_worker", "key"). The notes, the key file and Node's package file stay behind: only the build
# and the tests read them. Laid out when CMake configures, and again whenever a file of the extension changes.
function(drovane_lay_out_extension source destination)
  file(GLOB files CONFIGURE_DEPENDS ${source}/*)
  list(FILTER files EXCLUDE REGEX "/(README\\.md|key\\.pub|package\\.json|manifest\\.json)$")
  file(READ ${source}/manifest.json manifest)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source}/manifest.json)

  string(JSON chromium REMOVE "${manifest}" background scripts)
  string(JSON chromium REMOVE "${chromium}" browser_specific_settings)
  string(JSON firefox REMOVE "${manifest}" background service_worker)
  string(JSON firefox REMOVE "${firefox}" key)

  file(REMOVE_RECURSE ${destination})
  foreach(family chromium firefox)
    file(COPY ${files} DESTINATION ${destination}/${family})
    file(WRITE ${destination}/${family}/manifest.json "${${family}}\n")
  endforeach()
endfunction()
