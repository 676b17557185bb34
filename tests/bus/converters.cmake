# The converter drivers against their emulators: the stand-in FTD2XX library
# and the LAN converter emulator.
add_executable(test_usb test_usb.cpp)
target_link_libraries(test_usb PRIVATE qx_bus GTest::gtest_main)
target_compile_definitions(test_usb PRIVATE
  QX_FTD2XX_STANDIN="$<TARGET_FILE:qxsim_ftd2xx>"
  QX_FTD2XX_NOLIST="$<TARGET_FILE:qxsim_ftd2xx_nolist>")
add_dependencies(test_usb qxsim_ftd2xx qxsim_ftd2xx_nolist)
gtest_discover_tests(test_usb)

# The LAN converter emulator answers from its own thread: also under
# ThreadSanitizer.
add_executable(test_lan test_lan.cpp)
target_link_libraries(test_lan PRIVATE qx_bus qx_simlan GTest::gtest_main)
gtest_discover_tests(test_lan DISCOVERY_TIMEOUT 30 PROPERTIES LABELS tsan)

# One table of module faults through every interface kind.
add_executable(test_faults_all test_faults_all.cpp)
target_link_libraries(test_faults_all PRIVATE qx_bus qx_sim qx_simlan qx_simusb GTest::gtest_main)
target_compile_definitions(test_faults_all PRIVATE
  QX_FTD2XX_STANDIN="$<TARGET_FILE:qxsim_ftd2xx>"
  QX_FTD2XX_KERNEL="$<TARGET_FILE:qx-ftd2xx-kernel>"
  QX_OX9162_STANDIN="$<TARGET_FILE:ORBEX_OX9162>"
  QX_OX952_STANDIN="$<TARGET_FILE:ORBEX_OX952>")
add_dependencies(test_faults_all qxsim_ftd2xx qx-ftd2xx-kernel ORBEX_OX9162 ORBEX_OX952)
gtest_discover_tests(test_faults_all DISCOVERY_TIMEOUT 30 PROPERTIES LABELS tsan)

# qxlog run end to end through each converter emulator.
add_executable(test_usb_lan_qxlog_run test_usb_lan_qxlog_run.cpp)
target_link_libraries(test_usb_lan_qxlog_run PRIVATE qx_task qx_simusb GTest::gtest_main)
target_compile_definitions(test_usb_lan_qxlog_run PRIVATE
  QXLOG_PATH="$<TARGET_FILE:qxlog>"
  QXSIM_LAN_PATH="$<TARGET_FILE:qxsim-lan>"
  QX_FTD2XX_STANDIN="$<TARGET_FILE:qxsim_ftd2xx>")
add_dependencies(test_usb_lan_qxlog_run qxlog qxsim-lan qxsim_ftd2xx qx-ftd2xx-kernel)
gtest_discover_tests(test_usb_lan_qxlog_run DISCOVERY_TIMEOUT 30 PROPERTIES LABELS tsan TIMEOUT 300)

# Every kind's open with each of its allocations failing in turn.
add_executable(test_otevreni_pameti test_otevreni_pameti.cpp)
target_link_libraries(test_otevreni_pameti PRIVATE qx_bus qx_sim qx_simlan qx_simusb GTest::gtest_main)
target_compile_definitions(test_otevreni_pameti PRIVATE
  QX_FTD2XX_STANDIN="$<TARGET_FILE:qxsim_ftd2xx>"
  QX_FTD2XX_KERNEL="$<TARGET_FILE:qx-ftd2xx-kernel>"
  QX_OX9162_STANDIN="$<TARGET_FILE:ORBEX_OX9162>"
  QX_OX952_STANDIN="$<TARGET_FILE:ORBEX_OX952>")
add_dependencies(test_otevreni_pameti qxsim_ftd2xx qx-ftd2xx-kernel ORBEX_OX9162 ORBEX_OX952)
gtest_discover_tests(test_otevreni_pameti DISCOVERY_TIMEOUT 30)

# The library on the kernel's FTDI driver against the converter emulator on
# pseudo-terminals, found through a sysfs and /dev tree of the test's own.
add_executable(test_ftd2xx_kernel test_ftd2xx_kernel.cpp)
target_link_libraries(test_ftd2xx_kernel PRIVATE qx_bus qx_simusb qx_ftdi_seznam GTest::gtest_main)
target_compile_definitions(test_ftd2xx_kernel PRIVATE
  QX_FTD2XX_KERNEL="$<TARGET_FILE:qx-ftd2xx-kernel>"
  QX_FTD2XX_NOLIST="$<TARGET_FILE:qxsim_ftd2xx_nolist>")
add_dependencies(test_ftd2xx_kernel qx-ftd2xx-kernel qxsim_ftd2xx_nolist)
gtest_discover_tests(test_ftd2xx_kernel DISCOVERY_TIMEOUT 30 PROPERTIES LABELS tsan)
