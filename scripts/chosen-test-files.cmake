# The files of a build tree that the tests ctest chose run: run as
#   cmake -DBUILD=<build tree> -DCHOSEN=<json> -DALL=<json> -DOUT=<file> -P chosen-test-files.cmake
# with CHOSEN and ALL what `ctest -N --show-only=json-v1` printed with the caller's
# arguments and with none. Writes to OUT every argument of a chosen test's command that
# names a file in the build tree, relative to it, one a line; or the single line "ALL"
# when the arguments chose every test. scripts/setup.sh builds those files.
cmake_minimum_required(VERSION 3.19)

load_cache(${BUILD} READ_WITH_PREFIX CACHED_ CMAKE_CACHEFILE_DIR)
file(READ ${CHOSEN} chosen)
file(READ ${ALL} all)
string(JSON chosen_count LENGTH "${chosen}" tests)
string(JSON all_count LENGTH "${all}" tests)
if(chosen_count EQUAL all_count)
    file(WRITE ${OUT} "ALL\n")
    return()
endif()

set(files "")
if(chosen_count GREATER 0)
    math(EXPR last "${chosen_count} - 1")
    foreach(test RANGE ${last})
        string(JSON argument_count ERROR_VARIABLE no_command LENGTH "${chosen}" tests ${test} command)
        if(no_command OR argument_count EQUAL 0)
            continue()
        endif()
        math(EXPR last_argument "${argument_count} - 1")
        foreach(at RANGE ${last_argument})
            string(JSON argument GET "${chosen}" tests ${test} command ${at})
            string(FIND "${argument}" "${CACHED_CMAKE_CACHEFILE_DIR}/" start)
            if(start EQUAL 0)
                string(LENGTH "${CACHED_CMAKE_CACHEFILE_DIR}/" prefix)
                string(SUBSTRING "${argument}" ${prefix} -1 relative)
                list(APPEND files "${relative}")
            endif()
        endforeach()
    endforeach()
endif()
list(REMOVE_DUPLICATES files)
list(JOIN files "\n" lines)
file(WRITE ${OUT} "${lines}\n")
