# The settings of the release tree the Debian package is made from (cmake -C): an
# optimised build without the arithmetic checks the tests use, and without the tests.
set(CMAKE_BUILD_TYPE Release CACHE STRING "")
set(VARNDEL_CHECKED_ARITHMETIC OFF CACHE BOOL "")
set(BUILD_TESTING OFF CACHE BOOL "")
