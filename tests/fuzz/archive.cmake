# Appends into arbitrary existing files through the DBF writer, and the
# archive reader on arbitrary files of each type. The archive sources are
# compiled into the targets so the fuzzer sees their coverage.
add_executable(fuzz_archiv fuzz_archiv.cpp
  ${PROJECT_SOURCE_DIR}/archive/Archiv.cpp
  ${PROJECT_SOURCE_DIR}/archive/Soubor.cpp
  ${PROJECT_SOURCE_DIR}/archive/Synchronizace.cpp
  ${PROJECT_SOURCE_DIR}/archive/ZapisDBF.cpp
  ${PROJECT_SOURCE_DIR}/archive/ZapisText.cpp)
add_executable(fuzz_cteni fuzz_cteni.cpp
  ${PROJECT_SOURCE_DIR}/archive/Cteni.cpp
  ${PROJECT_SOURCE_DIR}/archive/CteniPole.cpp)
foreach(name archiv cteni)
  target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(fuzz_${name} PRIVATE qx_task)
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  qx_fuzz_test(${name})
endforeach()
