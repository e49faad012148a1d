# The Windows build: the machine of src/dos/win in place of the POSIX one,
# GoogleTest built from Debian's sources (/usr/src/googletest, package
# googletest) for the target, and the tests that run under wine
# (tests/CMakeLists.txt declares each group for both builds). Included by
# CMakeLists.txt when WIN32.

# The POSIX machine is not made; tw_win stands in its place.
set(TW_ROOMS_LEFT_OUT tw_host)
set(TW_WIN_SOURCES
  src/dos/win/win_cause.cpp src/dos/win/win_config.cpp src/dos/win/win_dir_cache.cpp src/dos/win/win_display.cpp
  src/dos/win/win_dos.cpp src/dos/win/win_errors.cpp src/dos/win/win_exec.cpp
  src/dos/win/win_keyboard.cpp src/dos/win/win_machine.cpp src/dos/win/win_paths.cpp
  src/dos/win/win_printer.cpp src/dos/win/win_pending.cpp src/dos/win/win_publish.cpp src/dos/win/win_time.cpp)
# The test programs run under wine, a start that wine fails to make tried
# again (scripts/wine_run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR sh;${CMAKE_SOURCE_DIR}/scripts/wine_run.sh)
set(TARNWICK_BENCH OFF CACHE BOOL "Build the benchmarks" FORCE)
set(TARNWICK_FUZZ OFF CACHE BOOL "Build the libFuzzer targets (clang++ only)" FORCE)

set(TARNWICK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the target")

# GTest::gtest and GTest::gtest_main from the sources, as find_package gives
# them on the host.
function(tw_windows_gtest)
  if(TARGET gtest)
    return()
  endif()
  if(NOT EXISTS ${TARNWICK_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's sources are not at ${TARNWICK_GTEST_SOURCE} (apt-get install googletest)")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TARNWICK_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Its own sources are not held to this project's warnings.
  foreach(t gtest gtest_main)
    set_property(TARGET ${t} PROPERTY COMPILE_OPTIONS "")
    target_compile_options(${t} PRIVATE -w)
  endforeach()
  # GoogleTest's own build names them GTest::gtest and GTest::gtest_main
  # already.
endfunction()
