# The task file and profile-file readers over arbitrary bytes.
# The task library's own sources and definitions, so the target cannot
# fall behind it.
get_target_property(zdroje_ulohy qx_task SOURCES)
list(TRANSFORM zdroje_ulohy PREPEND ${PROJECT_SOURCE_DIR}/task/)
get_target_property(definice_ulohy qx_task COMPILE_DEFINITIONS)
add_executable(fuzz_ulohy fuzz_ulohy.cpp ${zdroje_ulohy})
target_include_directories(fuzz_ulohy PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(fuzz_ulohy PRIVATE ${definice_ulohy})
target_link_libraries(fuzz_ulohy PRIVATE Threads::Threads)
target_compile_options(fuzz_ulohy PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_ulohy PRIVATE -fsanitize=fuzzer,address,undefined)
qx_fuzz_test(ulohy)
