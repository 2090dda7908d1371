# Installation into the GNU places, the Debian package, and their tests.
include(GNUInstallDirs)

install(TARGETS krel krel-log RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES man/krel.1 man/krel-log.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES examples/krel.cfg examples/report.tpl
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# cpack -G DEB in the build folder writes krel_<version>_<arch>.deb.
set(KREL_PACKAGE_MAINTAINER "Krel maintainers <krel@localhost>"
    CACHE STRING "Maintainer field of the Debian package")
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
    "and one line per node. krel-log dumps, composes, synthesises and\n"
    "repairs such logs.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KREL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# A fixed line: dpkg-shlibdeps is not everywhere. tests/install/package_test.sh
# checks that the binaries need no newer symbol versions than these give.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 12)")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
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
                   ${CMAKE_CURRENT_SOURCE_DIR}/man/krel.1 ${CMAKE_CURRENT_SOURCE_DIR}/man/krel-log.1)
  add_test(NAME Install.DebPackageHoldsEverything
           COMMAND bash ${KREL_INSTALL_TESTS}/package_test.sh ${CMAKE_CPACK_COMMAND}
                   ${CMAKE_BINARY_DIR} $<BOOL:${KREL_SANITIZE}>)
endif()
