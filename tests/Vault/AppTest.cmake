# drovane_app_test(<target> LABELS <label>... SOURCES <file>... [WINDOW_MANAGER] [ACCESSIBILITY_BUS] [SCREEN <W>x<H>])
# A test program of the Qt application: linked with VaultApp and Qt Test, run by tests/Vault/run-under-xvfb under an
# X server of its own (and openbox with WINDOW_MANAGER; a screen of 1280x800 unless SCREEN says otherwise; with
# ACCESSIBILITY_BUS, on a session and accessibility bus of its own with Qt's accessibility on, through
# tests/Vault/with-accessibility-bus). Every test case becomes a CTest test carrying the labels.
# The logic's test doubles (VirtualScheduler, ManualExecutor) are linked in too.
# Included by every test folder of the application: Qt's imported targets are visible only in the folder that found
# them, so each inclusion finds them again; the support library is made once.
include(${CMAKE_CURRENT_LIST_DIR}/LogicTest.cmake)

find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
if(NOT TARGET DrovaneAppTestSupport)
  add_library(DrovaneAppTestSupport STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Support/AppTestMain.cpp ${CMAKE_CURRENT_LIST_DIR}/Support/AppTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Support/TextFieldProcess.cpp ${CMAKE_CURRENT_LIST_DIR}/Support/Xclip.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Support/DesktopInput.cpp ${CMAKE_CURRENT_LIST_DIR}/Support/MainWindowRig.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Support/HeldClipboard.cpp ${CMAKE_CURRENT_LIST_DIR}/Support/DragSource.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Support/ThreadNames.cpp)
  target_include_directories(DrovaneAppTestSupport PUBLIC ${CMAKE_CURRENT_LIST_DIR}/Support)
  find_package(X11 REQUIRED COMPONENTS Xtst)
  target_link_libraries(DrovaneAppTestSupport PUBLIC VaultApp DrovaneLogicTestSupport Qt6::Test PRIVATE X11::X11 X11::Xtst)

  # Another program with a text field, for tests that type into other applications (TextFieldProcess).
  add_executable(drovane-text-field ${CMAKE_CURRENT_LIST_DIR}/Support/TextFieldWindow.cpp)
  find_package(X11 REQUIRED COMPONENTS xcb)
  target_link_libraries(drovane-text-field PRIVATE Qt6::Widgets X11::xcb)
  target_compile_definitions(DrovaneAppTestSupport PRIVATE
    DROVANE_TEXT_FIELD_PROGRAM="$<TARGET_FILE:drovane-text-field>")
  add_dependencies(DrovaneAppTestSupport drovane-text-field)
endif()

# drovane_app_rules_test(<target> LABELS <label>... SOURCES <file>...)
# Tests of the pure rules of the application's screens (which rows a page shows, what a tile says): linked with
# VaultApp but run without a display, under a QCoreApplication.
function(drovane_app_rules_test target)
  cmake_parse_arguments(ARG "" "" "LABELS;SOURCES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Support/LogicTestMain.cpp)
  target_link_libraries(${target} PRIVATE VaultApp DrovaneLogicTestSupport GTest::gtest)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  drovane_label_discovered_tests(${target} ${ARG_LABELS})
endfunction()

function(drovane_app_test target)
  cmake_parse_arguments(ARG "WINDOW_MANAGER;ACCESSIBILITY_BUS" "SCREEN" "LABELS;SOURCES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_link_libraries(${target} PRIVATE DrovaneAppTestSupport)
  set(launcher ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run-under-xvfb)
  if(ARG_WINDOW_MANAGER)
    list(APPEND launcher --wm)
  endif()
  if(ARG_SCREEN)
    list(APPEND launcher --screen ${ARG_SCREEN})
  endif()
  if(ARG_ACCESSIBILITY_BUS)
    list(APPEND launcher ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/with-accessibility-bus)
  endif()
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  drovane_label_discovered_tests(${target} ${ARG_LABELS})
endfunction()
