# The fuzz build. Every object file of the tree is instrumented for coverage, so that libFuzzer
# can steer its inputs into the code under test, and the sanitizers run underneath.
#
# With Clang the compiler's own -fsanitize=fuzzer does both. GCC cannot link libFuzzer itself,
# but it emits the two kinds of hooks libFuzzer feeds on: a call at every basic block
# (trace-pc) and a call at every comparison (trace-cmp). fuzz/engine turns the first into
# libFuzzer's counters; the comparisons go to libFuzzer directly.
if(QEL_FUZZ)
  if(NOT QEL_SANITIZE)
    message(FATAL_ERROR "QEL_FUZZ needs QEL_SANITIZE=ON: a fuzz run without the sanitizers misses most faults")
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-fsanitize=fuzzer-no-link)
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fsanitize-coverage=trace-pc -fsanitize-coverage=trace-cmp)
  else()
    message(FATAL_ERROR "QEL_FUZZ supports GCC and Clang, not ${CMAKE_CXX_COMPILER_ID}")
  endif()
  # Instrumented objects need the fuzz engine at link time: only the fuzz targets have it.
  set(QEL_BUILD_TESTS OFF)
  set(QEL_BUILD_BENCH OFF)
  set(QEL_BUILD_EXAMPLES OFF)
endif()
