# The task file and profile-file readers over arbitrary bytes.
add_executable(fuzz_ulohy fuzz_ulohy.cpp
  ${PROJECT_SOURCE_DIR}/task/Cisla.cpp
  ${PROJECT_SOURCE_DIR}/task/Cp1250.cpp
  ${PROJECT_SOURCE_DIR}/task/Nastaveni.cpp
  ${PROJECT_SOURCE_DIR}/task/Profil.cpp
  ${PROJECT_SOURCE_DIR}/task/Regional.cpp
  ${PROJECT_SOURCE_DIR}/task/Slozka.cpp
  ${PROJECT_SOURCE_DIR}/task/SouborUlohy.cpp
  ${PROJECT_SOURCE_DIR}/task/Uloha.cpp
)
target_include_directories(fuzz_ulohy PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(fuzz_ulohy PRIVATE QX_KNIHOVNY_Z_PROGRAMU="${QX_KNIHOVNY_Z_PROGRAMU}"
                                              QX_DATA_Z_PROGRAMU="${QX_DATA_Z_PROGRAMU}")
target_compile_options(fuzz_ulohy PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_ulohy PRIVATE -fsanitize=fuzzer,address,undefined)
qx_fuzz_test(ulohy)
