# Shared build rules: warnings, sanitizers, and helpers for libraries, tests,
# fuzz targets and benchmarks.

add_compile_options(-Wall -Wextra -Werror)

if(KELVRA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -O1)
  add_link_options(-fsanitize=address,undefined)
endif()

if(KELVRA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KELVRA_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -O1 -g)
  add_link_options(-fsanitize=address,undefined)
endif()

# kelvra_library(<name> [DEPS <targets>...] [SOURCES <files>...])
# A static library of the product from the *.cpp files of the calling folder (or the
# given sources). Product code builds without exceptions and RTTI.
function(kelvra_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(srcs ${ARG_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT srcs)
    # A folder whose code has not landed yet: a header-only interface library.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    if(ARG_DEPS)
      target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti)
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# kelvra_test(<name> SOURCES <files>... [LIBS <targets>...] [TIMEOUT <s>])
# A GoogleTest executable; every test case becomes a ctest test with a timeout.
function(kelvra_test name)
  if(NOT KELVRA_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  find_package(GTest REQUIRED)
  # The product keeps its memory until the process ends, so leak reports are noise.
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/sanitizer_defaults.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # g++ 12 at -O2 and above reports std::string concatenations and vector copies in test
  # code as overlapping or overflowing copies (false alarms inside the standard library);
  # the product's own code keeps every warning.
  target_compile_options(${name} PRIVATE
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict -Wno-stringop-overflow>)
  target_compile_definitions(${name} PRIVATE
    KELVRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KELVRA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "KELVRA_LAUNCHER=$<TARGET_FILE:kelvra-launcher>")
endfunction()

# kelvra_fuzzer(<name> SOURCES <files>... [LIBS <targets>...] [CORPUS <dir>] [SECONDS <n>])
# A libFuzzer target, built only in the fuzz configuration; ctest runs it for a short
# time over its corpus folder from a fixed seed (every run tries the same inputs in the
# same order, so a finding is reproducible), and any crash or slow input fails the test.
function(kelvra_fuzzer name)
  if(NOT KELVRA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "CORPUS;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 3)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  set(cmd ${CMAKE_COMMAND} -E make_directory ${work})
  if(ARG_CORPUS)
    add_test(NAME fuzz.${name}
      COMMAND sh -c "mkdir -p '${work}' && '$<TARGET_FILE:${name}>' -seed=1 -max_total_time=${ARG_SECONDS} -timeout=10 -rss_limit_mb=2048 -artifact_prefix='${CMAKE_CURRENT_BINARY_DIR}/${name}-' '${work}' '${ARG_CORPUS}'")
  else()
    add_test(NAME fuzz.${name}
      COMMAND sh -c "mkdir -p '${work}' && '$<TARGET_FILE:${name}>' -seed=1 -max_total_time=${ARG_SECONDS} -timeout=10 -rss_limit_mb=2048 -artifact_prefix='${CMAKE_CURRENT_BINARY_DIR}/${name}-' '${work}'")
  endif()
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 300)
endfunction()

# kelvra_bench(<name> SOURCES <files>... [LIBS <targets>...])
# A Google Benchmark executable (Release builds with -DKELVRA_BENCH=ON).
function(kelvra_bench name)
  if(NOT KELVRA_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE KELVRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# Adds every immediate subfolder of the calling folder that has a CMakeLists.txt.
function(kelvra_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
