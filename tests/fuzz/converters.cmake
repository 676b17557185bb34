# Fuzz targets of the converter drivers' parsers, run briefly as tests. The
# driver source is compiled into the target so the fuzzer sees its coverage.
foreach(unit usb:Uusb3870 lan:Uqx3870u)
  string(REPLACE ":" ";" pair ${unit})
  list(GET pair 0 name)
  list(GET pair 1 source)
  add_executable(fuzz_${name} fuzz_${name}.cpp ${PROJECT_SOURCE_DIR}/bus/${source}.cpp)
  target_link_libraries(fuzz_${name} PRIVATE qx_bus)
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  qx_fuzz_test(${name})
endforeach()
