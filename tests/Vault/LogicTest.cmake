# drovane_logic_test(<target> LABELS <label>... SOURCES <file>...)
# A test program of the application's logic: linked with VaultAppLogic only (QtCore, no display) and with the test
# doubles of tests/Vault/Support (VirtualScheduler, ManualExecutor), under a QCoreApplication. Every test case
# becomes a CTest test carrying the labels.
include_guard(GLOBAL)

find_package(Qt6 REQUIRED COMPONENTS Core)
set(DROVANE_LOGIC_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(DrovaneLogicTestSupport STATIC
  ${DROVANE_LOGIC_TEST_DIR}/Support/VirtualScheduler.cpp ${DROVANE_LOGIC_TEST_DIR}/Support/ManualExecutor.cpp)
target_include_directories(DrovaneLogicTestSupport PUBLIC ${DROVANE_LOGIC_TEST_DIR}/Support)
target_link_libraries(DrovaneLogicTestSupport PUBLIC VaultAppLogic DrovaneTestSupport)

function(drovane_logic_test target)
  cmake_parse_arguments(ARG "" "" "LABELS;SOURCES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES} ${DROVANE_LOGIC_TEST_DIR}/Support/LogicTestMain.cpp)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_link_libraries(${target} PRIVATE DrovaneLogicTestSupport GTest::gtest)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  drovane_label_discovered_tests(${target} ${ARG_LABELS})
endfunction()
