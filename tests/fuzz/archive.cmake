# Appends into arbitrary existing files through the DBF writer, and the
# archive reader on arbitrary files of each type. The archive library's own
# sources are compiled into the targets, so the fuzzer sees their coverage
# and the targets cannot fall behind the library.
get_target_property(zdroje_archivu qx_archive SOURCES)
list(TRANSFORM zdroje_archivu PREPEND ${PROJECT_SOURCE_DIR}/archive/)
add_executable(fuzz_archiv fuzz_archiv.cpp ${zdroje_archivu})
add_executable(fuzz_cteni fuzz_cteni.cpp ${zdroje_archivu})
foreach(name archiv cteni)
  target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(fuzz_${name} PRIVATE qx_task)
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  qx_fuzz_test(${name})
endforeach()
