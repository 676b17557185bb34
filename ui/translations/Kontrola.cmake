# Fails the build when a text of the desktop program has no finished English
# translation. TS is the translation file as lupdate brings it up to date with
# the sources (new texts come in unfinished); ZDROJ the committed one.
file(READ "${TS}" obsah)
string(REGEX MATCHALL "<message>([^<]|<[^/]|</[^m])*type=\"unfinished\"([^<]|<[^/]|</[^m])*</message>" nedodelane "${obsah}")
list(LENGTH nedodelane pocet)
if(pocet GREATER 0)
  set(seznam "")
  foreach(m IN LISTS nedodelane)
    string(REGEX MATCH "<source>([^<]*)</source>" _ "${m}")
    string(APPEND seznam "\n    ${CMAKE_MATCH_1}")
  endforeach()
  message(FATAL_ERROR
    "${pocet} text(s) of the desktop program have no English translation:${seznam}\n"
    "Run `cmake --build <build folder> --target qx_lupdate` to bring ${ZDROJ} up to date "
    "with the sources, translate the entries marked unfinished (Qt Linguist: "
    "`/usr/lib/qt6/bin/linguist ${ZDROJ}`, or any editor: fill <translation> and drop "
    "type=\"unfinished\"), then build again.")
endif()
