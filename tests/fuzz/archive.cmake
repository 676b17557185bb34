# Appends into arbitrary existing files through the DBF writer. The archive
# sources are compiled into the target so the fuzzer sees their coverage.
add_executable(fuzz_archiv fuzz_archiv.cpp
  ${PROJECT_SOURCE_DIR}/archive/Archiv.cpp
  ${PROJECT_SOURCE_DIR}/archive/Soubor.cpp
  ${PROJECT_SOURCE_DIR}/archive/ZapisDBF.cpp
  ${PROJECT_SOURCE_DIR}/archive/ZapisText.cpp)
target_include_directories(fuzz_archiv PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(fuzz_archiv PRIVATE qx_task)
target_compile_options(fuzz_archiv PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_archiv PRIVATE -fsanitize=fuzzer,address,undefined)
qx_fuzz_test(archiv)
