# drovane_app_test(<target> LABELS <label>... SOURCES <file>... [WINDOW_MANAGER])
# A test program of the Qt application: linked with VaultApp and Qt Test, run by tests/Vault/run-under-xvfb under an
# X server of its own (and openbox with WINDOW_MANAGER). Every test case becomes a CTest test carrying the labels.
# The logic's test doubles (VirtualScheduler, ManualExecutor) are linked in too.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/LogicTest.cmake)

find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
set(DROVANE_APP_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(DrovaneAppTestSupport STATIC
  ${DROVANE_APP_TEST_DIR}/Support/AppTestMain.cpp ${DROVANE_APP_TEST_DIR}/Support/AppTest.cpp)
target_include_directories(DrovaneAppTestSupport PUBLIC ${DROVANE_APP_TEST_DIR}/Support)
target_link_libraries(DrovaneAppTestSupport PUBLIC VaultApp DrovaneLogicTestSupport Qt6::Test)

function(drovane_app_test target)
  cmake_parse_arguments(ARG "WINDOW_MANAGER" "" "LABELS;SOURCES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_link_libraries(${target} PRIVATE DrovaneAppTestSupport)
  set(launcher ${DROVANE_APP_TEST_DIR}/run-under-xvfb)
  if(ARG_WINDOW_MANAGER)
    list(APPEND launcher --wm)
  endif()
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  drovane_label_discovered_tests(${target} ${ARG_LABELS})
endfunction()
