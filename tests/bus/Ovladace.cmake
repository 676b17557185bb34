# Nothing of the program outside bus/ includes a driver's header: the rest of
# the program meets the drivers through the dispatcher (bus/Rozhrani.h) and
# the device lists (bus/Porty.h) only, so that a driver can change, or a new
# one come, without touching the windows and the commands.
#
# A driver's header is the header beside a bus source that defines a
# TOvladac, the D2XX library's types (bus/Ftd2xx.h), and anything in a folder
# under bus/ (the libraries the drivers load). Tests, benchmarks and the
# simulators exercise a driver itself and may include it; build trees are
# generated code.
#
#   cmake -DKOREN=<source tree> -P Ovladace.cmake
if(NOT KOREN)
  message(FATAL_ERROR "KOREN (the source tree to check) is not set")
endif()

set(hlavicky)
if(EXISTS "${KOREN}/bus/Ftd2xx.h")
  list(APPEND hlavicky "bus/Ftd2xx.h")
endif()
file(GLOB zdroje RELATIVE "${KOREN}" "${KOREN}/bus/*.cpp")
foreach(zdroj IN LISTS zdroje)
  file(STRINGS "${KOREN}/${zdroj}" definice REGEX "TOvladac[ \t]+Ovladac[A-Za-z0-9_]*[ \t]*(=|{)")
  if(definice)
    string(REGEX REPLACE "\\.cpp$" ".h" hlavicka "${zdroj}")
    list(APPEND hlavicky "${hlavicka}")
  endif()
endforeach()
if(NOT hlavicky)
  message(FATAL_ERROR "no driver found under ${KOREN}/bus: the check would check nothing")
endif()

file(GLOB polozky RELATIVE "${KOREN}" LIST_DIRECTORIES true "${KOREN}/*")
set(soubory)
foreach(polozka IN LISTS polozky)
  if(NOT IS_DIRECTORY "${KOREN}/${polozka}" OR polozka MATCHES "^(bus|tests|bench|tools|build.*|\\..*)$")
    continue()
  endif()
  file(GLOB_RECURSE nalezene RELATIVE "${KOREN}" "${KOREN}/${polozka}/*.h" "${KOREN}/${polozka}/*.hpp"
       "${KOREN}/${polozka}/*.c" "${KOREN}/${polozka}/*.cpp")
  list(APPEND soubory ${nalezene})
endforeach()

set(nalezy)
foreach(soubor IN LISTS soubory)
  file(STRINGS "${KOREN}/${soubor}" radky REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]bus/")
  foreach(radek IN LISTS radky)
    string(REGEX REPLACE "^[^\"<]*[\"<]([^\">]*)[\">].*$" "\\1" cil "${radek}")
    list(FIND hlavicky "${cil}" i)
    if(NOT i EQUAL -1 OR cil MATCHES "^bus/[^/]+/")
      list(APPEND nalezy "${soubor}: ${cil}")
    endif()
  endforeach()
endforeach()

list(LENGTH hlavicky pocetHlavicek)
list(LENGTH soubory pocetSouboru)
if(nalezy)
  list(LENGTH nalezy n)
  list(JOIN nalezy "\n  " text)
  message(FATAL_ERROR "${n} include(s) of a driver's header outside bus/:\n  ${text}")
endif()
message(STATUS "${pocetSouboru} files outside bus/ include none of the ${pocetHlavicek} drivers' headers")
