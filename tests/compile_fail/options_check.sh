#!/usr/bin/env bash
# krel-log's options are read by their index in the command's table: the
# name that the table holds compiles, a misspelt one stops the compiler.
#   options_check.sh CXX SOURCE_DIR
set -uo pipefail
cxx=$1 src=$2
flags=(-std=c++20 -fsyntax-only -fno-exceptions "-I$src/tools/krel_log")
if ! "$cxx" "${flags[@]}" "$src/tests/compile_fail/spelt_option.cc"; then
  echo "FAIL: the name that the table holds does not compile"
  exit 1
fi
if err=$("$cxx" "${flags[@]}" "$src/tests/compile_fail/misspelt_option.cc" 2>&1); then
  echo "FAIL: a misspelt option name compiles"
  exit 1
fi
if ! grep -q optionNotInTable <<<"$err"; then
  echo "FAIL: a misspelt option name fails for another reason:"
  echo "$err"
  exit 1
fi
echo "ok"
