# The tests of the Windows build, run under wine (or on Windows). Included
# by CMakeLists.txt in place of tests/CMakeLists.txt when WIN32. The tests of
# the program above the machine interface run against the Windows machine
# through the same factory (support/machine_factory_win.cpp); the machine's
# own tests are in tests/dos/win. What is left out, and why, is said at each
# list.
set(TW_TESTS ${CMAKE_SOURCE_DIR}/tests)

add_library(tw_testmachine STATIC ${TW_TESTS}/support/machine_factory_win.cpp
                                  ${TW_TESTS}/support/utf16.cpp)
target_link_libraries(tw_testmachine PUBLIC tw_win)
target_include_directories(tw_testmachine PUBLIC ${TW_TESTS} ${CMAKE_SOURCE_DIR}/src)

# The support without the POSIX child process (fork, rlimits): the program
# is started with CreateProcessW by e2e/process_win.cpp instead.
add_library(tw_testsupport STATIC
  ${TW_TESTS}/support/raised.cpp ${TW_TESTS}/support/temp_drives_win.cpp ${TW_TESTS}/support/wait.cpp)
target_include_directories(tw_testsupport PUBLIC ${TW_TESTS} ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tw_testsupport PUBLIC tw_testmachine tw_fail GTest::gtest)
target_compile_definitions(tw_testsupport PUBLIC
  TARNWICK_BINARY="$<TARGET_FILE:tarnwick>"
  TARNWICK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# FILTER: a gtest filter of the cases that cannot hold on Windows (each list
# says why).
function(tw_win_tests name)
  cmake_parse_arguments(T "" "FILTER" "SOURCES" ${ARGN})
  list(TRANSFORM T_SOURCES PREPEND ${TW_TESTS}/)
  add_executable(test_${name} ${T_SOURCES})
  target_link_libraries(test_${name} PRIVATE
    tw_testsupport tw_run tw_dos_testing GTest::gtest GTest::gtest_main)
  add_dependencies(test_${name} tarnwick)
  if(NOT T_FILTER)
    set(T_FILTER "*")
  endif()
  gtest_discover_tests(test_${name} NO_PRETTY_VALUES DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       TEST_FILTER "${T_FILTER}" PROPERTIES TIMEOUT 300)
endfunction()

tw_win_tests(dos SOURCES
  dos/ansi_screen_test.cpp dos/cp437_text_test.cpp dos/drawn_video_test.cpp dos/threaded_keyboard_test.cpp
  dos/virtual_keys_test.cpp
  dos/dir_command_test.cpp dos/dos_name_test.cpp dos/dos_time_test.cpp dos/dos_wildcard_test.cpp
  dos/form_index_test.cpp dos/hidden_name_test.cpp dos/host_path_text_test.cpp dos/new_files_test.cpp
  dos/mail_listing_test.cpp dos/settle_test.cpp
  dos/path_walk_test.cpp dos/video_teletype_test.cpp
  dos/pending_record_test.cpp)
tw_win_tests(dos_win SOURCES
  dos/win/win_errors_test.cpp dos/win/win_files_test.cpp dos/win/win_keys_test.cpp
  dos/win/win_listing_test.cpp dos/win/win_names_test.cpp dos/win/win_text_test.cpp
  dos/win/win_times_test.cpp)
tw_win_tests(dos_testing SOURCES dos/testing/faulty_dos_test.cpp)
tw_win_tests(fail SOURCES
  fail/checked_test.cpp fail/hardware_error_test.cpp fail/line_mark_test.cpp
  fail/message_table_test.cpp fail/report_test.cpp)
# files/block_test.cpp is left out: its full disk comes from a file size
# limit in a forked child.
# Left out: a file grown by another process while the machine holds it open
# for reading; on Windows that writer is refused (the machine shares no
# writing), so the case cannot be staged.
tw_win_tests(files FILTER "-FilesTest.EndOfDataStaysSetWhenTheFileGrows" SOURCES
  files/append_full_test.cpp files/close_test.cpp files/error_map_test.cpp
  files/hardware_test.cpp files/line_read_test.cpp files/line_write_test.cpp files/names_test.cpp
  files/open_test.cpp files/path_completion_test.cpp files/syscall_test.cpp)
tw_win_tests(console SOURCES
  console/banner_test.cpp console/console_lifecycle_test.cpp console/console_model_test.cpp
  console/console_stream_test.cpp console/start_screen_test.cpp)
tw_win_tests(log SOURCES log/activity_log_test.cpp log/log_text_test.cpp)
# Left out for the same reason: a source rewritten by another process in
# the middle of its copy.
tw_win_tests(transfer
  FILTER "-BlockCopy.SourceThatChangesLengthDuringTheCopyStaysAndIsNotDelivered" SOURCES
  transfer/block_copy_test.cpp transfer/fault_cleanup_test.cpp transfer/findout_test.cpp)
tw_win_tests(stop SOURCES stop/fatal_stop_test.cpp stop/key_check_test.cpp stop/startup_test.cpp)
tw_win_tests(run SOURCES run/comline_test.cpp run/listing_test.cpp run/same_drive_test.cpp)
# End to end: the runs of tarnwick.exe on temporary spools. Left out: the
# stop tests (a terminal under tmux, signals), the producers, links and
# folder watch (POSIX processes, symbolic links, inotify, FUSE), the front
# door (host paths beginning with /). Left out of the runs kept: the exact
# times to the nanosecond (Windows file systems keep 100 ns steps; the
# Windows tests check the carry-over to those), the full disk (a file size
# limit of a POSIX child) and the interpreters of one's own (shell scripts).
tw_win_tests(e2e
  FILTER "-*MovesOldestFirstWithContentAndExactTime*:Sizes/CopySizeTest.*:CopyFailure.*:RenameFailure.*"
  SOURCES
  e2e/copy_test.cpp e2e/moves_test.cpp e2e/names_test.cpp e2e/process_win.cpp e2e/spool.cpp
  dos/win/win_e2e_test.cpp)
