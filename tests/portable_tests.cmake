# The test files that need nothing of POSIX (no fork, no rlimit, no FIFO,
# no chmod): the Linux build and the Windows build both run them, each
# with the support and the other suites of its own platform.
set(portable ${CMAKE_CURRENT_LIST_DIR})

set(QUILLET_PORTABLE_CONVERSION_TESTS
  ${portable}/conversion/page_reader_test.cpp
  ${portable}/conversion/bmp_header_test.cpp
  ${portable}/conversion/run_expansion_test.cpp
  ${portable}/conversion/pixel_writers_test.cpp
  ${portable}/conversion/byte_sink_test.cpp
  ${portable}/conversion/differential_test.cpp
  ${portable}/conversion/standard_bitmap_test.cpp
  ${portable}/conversion/drop_batch_test.cpp
  ${portable}/conversion/report_text_test.cpp
  ${portable}/conversion/thread_buffers_test.cpp
)
set(QUILLET_PORTABLE_PARALLEL_TESTS ${portable}/conversion/parallel_conversion_test.cpp)
# Replaces the global allocator to make allocations fail on demand, so it
# gets a program of its own.
set(QUILLET_PORTABLE_MEMORY_FAILURE_TESTS ${portable}/conversion/memory_failure_test.cpp)
# Pages a cheater could send; the cases that need a child process of their
# own (dropped privileges, file size limits, peak memory) are Linux's.
set(QUILLET_PORTABLE_HOSTILE_TESTS ${portable}/hostile/hostile_pages_test.cpp)
set(QUILLET_PORTABLE_CLI_TESTS ${portable}/cli/convert_command_test.cpp)
