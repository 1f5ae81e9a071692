# drovane_logic_test(<target> LABELS <label>... SOURCES <file>...)
# A test program of the application's logic: linked with VaultAppLogic only (QtCore, no display) and with the test
# doubles of tests/Vault/Support (VirtualScheduler, ManualExecutor, waitUntil, RecordingSync, SessionRig,
# FakeClipboard, RecordingTyper), under a QCoreApplication. Every test case becomes a CTest test carrying the labels.
# Included by every test folder of the application: Qt's imported targets are visible only in the folder that found
# them, so each inclusion finds them again; the support library is made once.
find_package(Qt6 REQUIRED COMPONENTS Core)
if(NOT TARGET DrovaneLogicTestSupport)
  add_library(DrovaneLogicTestSupport STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Support/VirtualScheduler.cpp ${CMAKE_CURRENT_LIST_DIR}/Support/ManualExecutor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Support/WaitUntil.cpp ${CMAKE_CURRENT_LIST_DIR}/Support/RecordingSync.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Support/SessionRig.cpp ${CMAKE_CURRENT_LIST_DIR}/Support/FakeClipboard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Support/RecordingTyper.cpp)
  target_include_directories(DrovaneLogicTestSupport PUBLIC ${CMAKE_CURRENT_LIST_DIR}/Support)
  target_link_libraries(DrovaneLogicTestSupport PUBLIC VaultAppLogic DrovaneTestSupport)
endif()

function(drovane_logic_test target)
  cmake_parse_arguments(ARG "" "" "LABELS;SOURCES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Support/LogicTestMain.cpp)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_link_libraries(${target} PRIVATE DrovaneLogicTestSupport GTest::gtest)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  drovane_label_discovered_tests(${target} ${ARG_LABELS})
endfunction()
