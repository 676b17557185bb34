# The card drivers against their stand-in libraries. The single-port card's
# emulation thread runs beside the driver, so these also run under
# ThreadSanitizer.
foreach(card pci3870 pci3890u)
  add_executable(test_${card} test_${card}.cpp)
  target_link_libraries(test_${card} PRIVATE qx_bus GTest::gtest_main)
  target_include_directories(test_${card} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(test_${card} PRIVATE
    QX_OX9162_STANDIN="$<TARGET_FILE:ORBEX_OX9162>"
    QX_OX9162_BEZIRQ="$<TARGET_FILE:ORBEX_OX9162_bezirq>"
    QX_OX952_STANDIN="$<TARGET_FILE:ORBEX_OX952>"
    QX_OX952_BEZBAR05="$<TARGET_FILE:ORBEX_OX952_bezbar05>")
  add_dependencies(test_${card} ORBEX_OX9162 ORBEX_OX9162_bezirq ORBEX_OX952 ORBEX_OX952_bezbar05)
  gtest_discover_tests(test_${card} DISCOVERY_TIMEOUT 30 PROPERTIES LABELS tsan)
endforeach()

# qxlog run end to end through each card's stand-in library.
add_executable(test_pci_qxlog_run test_pci_qxlog_run.cpp)
target_link_libraries(test_pci_qxlog_run PRIVATE qx_task GTest::gtest_main)
target_compile_definitions(test_pci_qxlog_run PRIVATE
  QXLOG_PATH="$<TARGET_FILE:qxlog>"
  QX_OX9162_STANDIN="$<TARGET_FILE:ORBEX_OX9162>"
  QX_OX952_STANDIN="$<TARGET_FILE:ORBEX_OX952>")
add_dependencies(test_pci_qxlog_run qxlog ORBEX_OX9162 ORBEX_OX952)
gtest_discover_tests(test_pci_qxlog_run DISCOVERY_TIMEOUT 30 PROPERTIES LABELS tsan TIMEOUT 300)
