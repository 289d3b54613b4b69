# Helpers shared by every folder's CMakeLists.txt.

# qr_library(name [DEPS lib...]): a static library from every *.cc of the folder (and of its
# posix/ subfolder) that is not a test (*_test.cc), a fuzz target (*_fuzz.cc) or a main (*_main.cc).
function(qr_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc ${CMAKE_CURRENT_SOURCE_DIR}/posix/*.cc)
  list(FILTER srcs EXCLUDE REGEX "(_test|_fuzz|_main)\\.cc$")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# qr_tests(name [DEPS lib...] [EXTRA src...]): one GoogleTest program from the folder's *_test.cc.
function(qr_tests name)
  cmake_parse_arguments(A "" "" "DEPS;EXTRA" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc ${CMAKE_CURRENT_SOURCE_DIR}/posix/*_test.cc)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs} ${A_EXTRA})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-bin)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE QR_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
                                             QR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # Label "unit" for the tests beside their code, "e2e" for tests/ (ctest -L unit).
  set(kind unit)
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/tests/" at)
  if(at EQUAL 0)
    set(kind e2e)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 LABELS ${kind})
endfunction()

# qr_program(Name SOURCES src... [DEPS lib...] DESCRIPTION text): a deliverable. The build writes
# its version block (FileVersion, FileDescription, InternalName, LegalCopyright) into the ELF
# section .qr_version, where the version reader of the platform layer finds it by file path.
function(qr_program name)
  cmake_parse_arguments(A "" "DESCRIPTION" "SOURCES;DEPS" ${ARGN})
  if(NOT A_DESCRIPTION)
    set(A_DESCRIPTION "${name}")
  endif()
  set(QR_VB_NAME "${name}")
  set(QR_VB_DESCRIPTION "${A_DESCRIPTION}")
  set(QR_VB_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(vb ${CMAKE_BINARY_DIR}/version_blocks/${name}_version.cc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version_block.cc.in ${vb} @ONLY)
  add_executable(${name} ${A_SOURCES} ${vb})
  target_link_libraries(${name} PRIVATE ${A_DEPS} Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  qr_install_unless_test(${name} RUNTIME)
endfunction()

# Installs a target into <prefix>/bin, unless it lives in tests/ or sim/ (test programs,
# simulators and stand-ins are not part of an installation).
function(qr_install_unless_test name kind)
  if(NOT CMAKE_CURRENT_SOURCE_DIR MATCHES "^${CMAKE_SOURCE_DIR}/(tests|sim)(/|$)")
    install(TARGETS ${name} ${kind} DESTINATION bin)
  endif()
endfunction()

# qr_fuzz(name SOURCES src... [DEPS lib...] [SEEDS dir]): a libFuzzer target when QR_FUZZ is on
# (clang), which ctest then runs for QR_FUZZ_SECONDS from its seeds (new inputs go to a corpus
# folder of the build, never into the seed folder); otherwise a replay program that feeds every
# seed file to the target once, run by ctest, so that each fuzz target at least builds and passes
# its seeds in every build.
set(QR_FUZZ_SECONDS 30 CACHE STRING "How long ctest runs each fuzz target under the fuzz preset")
# With SUITE_SECONDS n, the ordinary suite also builds the target with clang (its own build
# folder) and fuzzes it for n seconds under ASan and UBSan.
function(qr_fuzz name)
  cmake_parse_arguments(A "" "SEEDS;SUITE_SECONDS" "SOURCES;DEPS" ${ARGN})
  if(QR_FUZZ)
    add_executable(${name} ${A_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers ${name})
    set(corpus ${CMAKE_BINARY_DIR}/fuzz/${name}_corpus)
    file(MAKE_DIRECTORY ${corpus})
    add_test(NAME ${name}.run
             COMMAND ${name} -max_total_time=${QR_FUZZ_SECONDS} -rss_limit_mb=2048
                     -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz/${name}- ${corpus} ${A_SEEDS})
    set_tests_properties(${name}.run PROPERTIES LABELS fuzz)
  else()
    add_executable(${name} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/fuzz_replay_main.cc)
    if(A_SEEDS)
      add_test(NAME ${name}.replay COMMAND ${name} ${A_SEEDS})
    else()
      add_test(NAME ${name}.replay COMMAND ${name})
    endif()
    if(A_SUITE_SECONDS)
      add_test(NAME ${name}.asan
               COMMAND ${CMAKE_SOURCE_DIR}/cmake/run_fuzz_target.sh ${CMAKE_SOURCE_DIR}
                       ${CMAKE_BINARY_DIR}/fuzz-suite ${name} ${A_SUITE_SECONDS} ${A_SEEDS})
      set_tests_properties(${name}.asan PROPERTIES TIMEOUT 600)
    endif()
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE ${A_DEPS} Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# qr_bench(name SOURCES src... [DEPS lib...]): a benchmark program in bench-bin/, run by
# `./quorrel bench`. Benchmarks print figures; they never fail a build or a test.
function(qr_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-bin)
  target_link_libraries(${name} PRIVATE ${A_DEPS} Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE QR_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
endfunction()

# qr_subdirs(): adds every subfolder that has a CMakeLists.txt (drivers/, tests/, bench/ ...).
function(qr_subdirs)
  file(GLOB lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(l ${lists})
    get_filename_component(d ${l} DIRECTORY)
    add_subdirectory(${d})
  endforeach()
endfunction()
