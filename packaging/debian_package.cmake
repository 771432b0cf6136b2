# The Debian package, built by CPack's DEB generator from the install rules (scripts/package.sh).
# The program is i386 code: on amd64 it installs with the i386 multiarch libraries, which the
# dependencies computed by dpkg-shlibdeps name. The window is laid out for Helvetica's metrics:
# with DejaVu Sans alone its captions overflow their boxes.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${QUORVANE_VERSION})
set(CPACK_PACKAGE_CONTACT "The Quorvane developers <quorvane@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "definite integral calculator for typed formulas")
set(CPACK_PACKAGE_DESCRIPTION
"Quorvane integrates a formula in x between two limits and shows the result
with 14 decimals. Each formula is compiled to x87 machine code and integrated
by double-exponential (tanh-sinh) quadrature at tolerance 1e-14.
.
The formula language has the operators + - * / ^, a postfix factorial, three
constants, five variables and 40 built-in functions, among them trigonometric,
hyperbolic, logarithmic, power and gamma functions. F1 opens a help file that
describes the language and every message.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/quorvane/quorvane)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2 | fonts-urw-base35")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
