# Writes the C++ source that holds the statistics page's style sheet and
# script (tools/krel_log/page/page_style.css and page_script.js), each with
# the SHA-256 of its text in base64, as the page's content security policy
# names them, so that the browser runs only these two:
#
#   cmake -DSTYLE=<css> -DSCRIPT=<js> -DOUT=<page_text.cc> -P page_text.cmake
#
# The style sheet ends with one rule a length of the time lines' hour grid,
# ".hours-N .tl{--hour:P%}" for N hours from 1 to kStyleMostHours, so that
# a page picks its grid by a class and its style stays one fixed text.
cmake_minimum_required(VERSION 3.25)

set(kMostHours 25)  # the report's graphs show 1 to 25 hours

# The base64 of the bytes that the hexadecimal digits `hex` spell.
function(hex_to_base64 hex result)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(text "")
  set(i 0)
  while(i LESS length)
    string(SUBSTRING "${hex}" ${i} 6 group)
    string(LENGTH "${group}" digits)
    math(EXPR value "0x${group} << (4 * (6 - ${digits}))")
    math(EXPR chars "${digits} / 2 + 1")
    foreach(shift 18 12 6 0)
      if(chars GREATER 0)
        math(EXPR index "(${value} >> ${shift}) & 63")
        string(SUBSTRING "${alphabet}" ${index} 1 char)
        string(APPEND text "${char}")
        math(EXPR chars "${chars} - 1")
      else()
        string(APPEND text "=")
      endif()
    endforeach()
    math(EXPR i "${i} + 6")
  endwhile()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${STYLE}" style)
foreach(hours RANGE 1 ${kMostHours})
  math(EXPR whole "100000 / ${hours} / 1000")
  math(EXPR thousandths "100000 / ${hours} % 1000 + 1000")
  string(SUBSTRING "${thousandths}" 1 3 thousandths)
  string(APPEND style ".hours-${hours} .tl{--hour:${whole}.${thousandths}%}\n")
endforeach()
file(READ "${SCRIPT}" script)
foreach(part style script)
  string(FIND "${${part}}" ")krel\"" end)
  if(NOT end EQUAL -1)
    message(FATAL_ERROR "page_text.cmake: the ${part} holds )krel\", which ends its C++ string")
  endif()
  string(SHA256 digest "${${part}}")
  hex_to_base64("${digest}" ${part}_hash)
endforeach()

file(WRITE "${OUT}.new" "// Made by cmake/page_text.cmake from page_style.css and page_script.js.
#include \"page/html_style.h\"

extern const char kPageStyle[] = R\"krel(${style})krel\";
extern const char kPageStyleHash[] = \"sha256-${style_hash}\";
extern const char kPageScript[] = R\"krel(${script})krel\";
extern const char kPageScriptHash[] = \"sha256-${script_hash}\";
extern const int kStyleMostHours = ${kMostHours};
")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
