# Installation into the GNU places, the Debian package, and their tests.
include(GNUInstallDirs)

install(TARGETS krel krel-log RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS tools/krel-run DESTINATION ${CMAKE_INSTALL_BINDIR})

# The maintainer of the package, also named in its changelog: Debian's
# DEBFULLNAME and DEBEMAIL when they are set at the first configure.
if(DEFINED ENV{DEBEMAIL})
  if(DEFINED ENV{DEBFULLNAME})
    set(KREL_DEFAULT_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  else()
    set(KREL_DEFAULT_MAINTAINER "Krel maintainers <$ENV{DEBEMAIL}>")
  endif()
else()
  set(KREL_DEFAULT_MAINTAINER "The Krel authors <krel@example.org>")
endif()
# A build folder of an older version holds its default, which names no
# mail host: it gives way to the new one.
if(KREL_PACKAGE_MAINTAINER STREQUAL "Krel maintainers <krel@localhost>")
  unset(KREL_PACKAGE_MAINTAINER CACHE)
endif()
set(KREL_PACKAGE_MAINTAINER "${KREL_DEFAULT_MAINTAINER}"
    CACHE STRING "Maintainer field of the Debian package, as: Name <address>")

# Man pages and the changelog are installed compressed, without the time
# of compression in them (gzip -n), so the same sources give the same files.
find_program(KREL_GZIP gzip REQUIRED)
configure_file(packaging/changelog.in changelog @ONLY)
set(KREL_GZIPPED)
foreach(source man/krel.1 man/krel-log.1 man/krel-run.1 ${CMAKE_CURRENT_BINARY_DIR}/changelog)
  get_filename_component(name ${source} NAME)
  set(gzipped ${CMAKE_CURRENT_BINARY_DIR}/gz/${name}.gz)
  add_custom_command(OUTPUT ${gzipped}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/gz
    COMMAND ${KREL_GZIP} -9 -n -c ${source} > ${gzipped}
    DEPENDS ${source}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    VERBATIM)
  list(APPEND KREL_GZIPPED ${gzipped})
endforeach()
# README.md and the reference in docs/ (every docs/*.md: a new one
# configures again) go to the documentation folder compressed the same
# way, docs/ below it, with the picture that docs/krel-log.md shows.
file(GLOB KREL_DOCS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/docs/*.md)
set(KREL_GZIPPED_DOCS)
foreach(source README.md ${KREL_DOCS})
  set(gzipped ${CMAKE_CURRENT_BINARY_DIR}/gz/${source}.gz)
  get_filename_component(folder ${gzipped} DIRECTORY)
  add_custom_command(OUTPUT ${gzipped}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${KREL_GZIP} -9 -n -c ${source} > ${gzipped}
    DEPENDS ${source}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    VERBATIM)
  list(APPEND KREL_GZIPPED_DOCS ${gzipped})
  get_filename_component(place ${source} DIRECTORY)
  install(FILES ${gzipped} DESTINATION ${CMAKE_INSTALL_DOCDIR}/${place})
endforeach()
add_custom_target(krel_gzipped ALL DEPENDS ${KREL_GZIPPED} ${KREL_GZIPPED_DOCS})
set(KREL_GZ ${CMAKE_CURRENT_BINARY_DIR}/gz)
install(FILES ${KREL_GZ}/krel.1.gz ${KREL_GZ}/krel-log.1.gz ${KREL_GZ}/krel-run.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${KREL_GZ}/changelog.gz packaging/copyright docs/export.schema.json
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/html-page.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
# Each override stands below the comment that explains it.
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME krel)
install(FILES examples/krel.cfg examples/report.tpl examples/krel.service examples/krel.timer
              examples/krel.cron
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# cpack -G DEB in the build folder writes krel_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME krel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "statistics reports of a mail-exchange station from its event log")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Krel reads the binary event log of a store-and-forward mail station's\n"
    "mailer (calls, dials, and the mail sessions with nodes of\n"
    "zone:net/node.point addresses) over a span of days and a daily work\n"
    "window, and writes a plain-text report from a template: counters,\n"
    "durations, traffic sizes, character graphs over the hours of the day\n"
    "and one line per node. Its companion krel-log looks into such logs\n"
    "and mends them (dump, repair), writes them from text or synthesises\n"
    "them (compose, synth), joins a rotated set, gzip, xz and zstd files\n"
    "too, into one log for krel (cat), and writes a run's figures as JSON,\n"
    "CSV or OpenMetrics (export) or as one self-contained web page with\n"
    "charts (html).")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KREL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# A fixed line: dpkg-shlibdeps is not everywhere. tests/install/package_test.sh
# checks that the binaries need no newer symbol versions than these give.
# krel-log cat unpacks rotated logs with zlib, liblzma and libzstd, and
# krel-log history keeps its database with SQLite (STRICT tables: 3.37);
# krel needs none of them.
set(KREL_PACKING_DEPENDS "zlib1g (>= 1:1.2.3.3), liblzma5 (>= 5.1.1alpha+20120614), libzstd1 (>= 1.5.2), libsqlite3-0 (>= 3.37.0)")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 12), ${KREL_PACKING_DEPENDS}")
# Built with clang++ -stdlib=libc++ (cmake/toolchain-libcxx.cmake), the
# binaries need LLVM's C++ library of the compiler's version instead.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND CMAKE_CXX_FLAGS MATCHES "-stdlib=libc\\+\\+")
  string(REGEX MATCH "^[0-9]+" KREL_LLVM_MAJOR "${CMAKE_CXX_COMPILER_VERSION}")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6 (>= 2.34), libc++1-${KREL_LLVM_MAJOR}, libc++abi1-${KREL_LLVM_MAJOR}, libunwind-${KREL_LLVM_MAJOR}, libgcc-s1, ${KREL_PACKING_DEPENDS}")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The architecture is the target's, not the build machine's: a cross build
# (cmake/toolchain-*.cmake) makes krel_<version>_arm64.deb. Debian's name of
# the target's multiarch triplet; a triplet not named here leaves it to
# dpkg, which names the build machine's.
set(KREL_DEBIAN_ARCHITECTURES
    x86_64-linux-gnu=amd64 aarch64-linux-gnu=arm64 arm-linux-gnueabihf=armhf
    i386-linux-gnu=i386 s390x-linux-gnu=s390x powerpc64le-linux-gnu=ppc64el
    riscv64-linux-gnu=riscv64)
foreach(pair ${KREL_DEBIAN_ARCHITECTURES})
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 triplet)
  list(GET pair 1 architecture)
  if(CMAKE_LIBRARY_ARCHITECTURE STREQUAL triplet)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${architecture})
  endif()
endforeach()
set(CPACK_STRIP_FILES ON)
include(CPack)

if(KREL_TESTS)
  set(KREL_INSTALL_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/install)
  add_test(NAME Install.InstalledKrelRunsTheExample
           COMMAND bash ${KREL_INSTALL_TESTS}/install_test.sh ${CMAKE_COMMAND}
                   ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_INSTALL_BINDIR}
                   ${CMAKE_INSTALL_MANDIR} ${CMAKE_INSTALL_DOCDIR})
  add_test(NAME Install.ManPagesHaveNoWarnings
           COMMAND bash ${KREL_INSTALL_TESTS}/man_pages_test.sh
                   ${CMAKE_CURRENT_SOURCE_DIR}/man/krel.1 ${CMAKE_CURRENT_SOURCE_DIR}/man/krel-log.1
                   ${CMAKE_CURRENT_SOURCE_DIR}/man/krel-run.1)
  add_test(NAME Install.DebPackageHoldsEverything
           COMMAND bash ${KREL_INSTALL_TESTS}/package_test.sh ${CMAKE_CPACK_COMMAND}
                   ${CMAKE_BINARY_DIR} $<BOOL:${KREL_SANITIZE}> "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}"
                   ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME Install.DebPackagePassesLintian
           COMMAND bash ${KREL_INSTALL_TESTS}/lintian_test.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR}
                   ${CMAKE_CURRENT_SOURCE_DIR}/packaging/lintian-overrides)
  set_tests_properties(Install.DebPackagePassesLintian PROPERTIES SKIP_RETURN_CODE 77)
  add_test(NAME Install.KrelRunFailsWhereKrelWroteNoReport
           COMMAND bash ${KREL_INSTALL_TESTS}/krel_run_test.sh $<TARGET_FILE:krel>
                   $<TARGET_FILE:krel-log> ${CMAKE_CURRENT_SOURCE_DIR}/tools/krel-run)
  add_test(NAME Install.KrelRunSeesAllOfKrelsOutputOnAFullTmpdir
           COMMAND bash ${KREL_INSTALL_TESTS}/krel_run_full_tmpdir_test.sh $<TARGET_FILE:krel>
                   $<TARGET_FILE:krel-log> ${CMAKE_CURRENT_SOURCE_DIR}/tools/krel-run)
  add_test(NAME Install.SystemdUnitIsValidAndHardened
           COMMAND bash ${KREL_INSTALL_TESTS}/systemd_unit_test.sh ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(Install.InstalledKrelRunsTheExample Install.KrelRunFailsWhereKrelWroteNoReport
                       Install.KrelRunSeesAllOfKrelsOutputOnAFullTmpdir
                       Install.SystemdUnitIsValidAndHardened PROPERTIES SKIP_RETURN_CODE 77)
  if(NOT KREL_TEST_FIXED_CLOCK)
    set_tests_properties(Install.InstalledKrelRunsTheExample Install.KrelRunFailsWhereKrelWroteNoReport
                         Install.KrelRunSeesAllOfKrelsOutputOnAFullTmpdir
                         PROPERTIES ENVIRONMENT KREL_TEST_NO_FIXED_CLOCK=1)
  elseif(KREL_FIXED_CLOCK_PRELOAD)
    set_tests_properties(Install.InstalledKrelRunsTheExample Install.KrelRunFailsWhereKrelWroteNoReport
                         Install.KrelRunSeesAllOfKrelsOutputOnAFullTmpdir PROPERTIES ENVIRONMENT "KREL_TEST_FIXED_CLOCK_PRELOAD=${KREL_FIXED_CLOCK_PRELOAD}")
  endif()
  # cmake --install and cpack read the build folder (cpack may build in it):
  # one at a time.
  set_tests_properties(Install.InstalledKrelRunsTheExample Install.DebPackageHoldsEverything
                       Install.DebPackagePassesLintian PROPERTIES RESOURCE_LOCK build_folder)
  # A whole build of its own: the other tests go on beside it.
  add_test(NAME Install.BuildsWithoutGoogleTest
           COMMAND bash ${KREL_INSTALL_TESTS}/bare_build_test.sh ${CMAKE_COMMAND}
                   ${CMAKE_CURRENT_SOURCE_DIR})
endif()
