# The build's helpers: host areas, deliverables and test programs.

# stelo_host_area(NAME [SOURCES file...] [USES area...] [LIBS lib...])
# builds the host area host/NAME as the shared library stelo_NAME. USES names
# the host areas it uses; the layering check holds them to the allowed
# table (scripts/layering/allowed.txt). The library links with no undefined
# symbols, so an area that calls into an area it does not name fails to
# link. Its code sees the source tree; what links it sees only the platform
# API (host/include). An area without sources yet is an interface library.
function(stelo_host_area name)
  cmake_parse_arguments(A "" "" "SOURCES;USES;LIBS" ${ARGN})
  set(target stelo_${name})
  set(uses "")
  foreach(u ${A_USES})
    list(APPEND uses stelo_${u})
  endforeach()
  if(NOT A_SOURCES)
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE stelo_api ${uses})
    return()
  endif()
  add_library(${target} SHARED ${A_SOURCES})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC stelo_api ${uses} PRIVATE ${A_LIBS})
  target_link_options(${target} PRIVATE ${STELO_NO_UNDEFINED})
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
endfunction()

# stelo_deliverable_code(TARGET DIR) gives a target that compiles a
# deliverable's code what that code may see: the platform API, the byte
# helpers (both host/include, through stelo_platform) and its own folder.
function(stelo_deliverable_code target dir)
  target_include_directories(${target} PRIVATE ${dir})
  target_link_libraries(${target} PRIVATE stelo_platform)
endfunction()

# stelo_module(NAME SOURCES...) builds a deliverable: a shared module with
# hidden symbols (only its C exports are seen), bound to itself so that two
# deliverables never share each other's globals. Its code includes its own
# headers by their names within its folder.
function(stelo_module name)
  add_library(${name} MODULE ${ARGN})
  stelo_deliverable_code(${name} ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${STELO_MODULE_DIR}
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic ${STELO_NO_UNDEFINED})
  add_dependencies(stelo_deliverables ${name})
endfunction()

# stelo_help_library(NAME SOURCE) compiles a deliverable's help source
# (host/win/helplib.h) into the help library NAME.HLP beside the built
# modules, where the install step finds it.
function(stelo_help_library name source)
  set(out ${STELO_MODULE_DIR}/${name}.HLP)
  add_custom_command(OUTPUT ${out}
                     COMMAND helpc ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${out}
                     DEPENDS helpc ${CMAKE_CURRENT_SOURCE_DIR}/${source} VERBATIM)
  add_custom_target(${name}_help DEPENDS ${out})
  add_dependencies(stelo_deliverables ${name}_help)
endfunction()

# stelo_tests([NAME name] [DIR dir] [EXCLUDE file...] [LIBS lib...]
#             [DEFINES def...] [DEPENDS target...] [THREADS Suite.Test...])
# builds the test program of the calling folder from the .cpp files in its
# DIR (default tests/) but the EXCLUDEd file names (tests one build of a
# deliverable has no use for); the program is named after the folder
# (host/kernel -> host_kernel_tests). It runs after the deliverables are
# built so that it can load them, and sees the whole source tree. Its main
# (host/base/testing) fails a test whose machine ended with a fault rule
# that never fired. THREADS names the tests (a * matches any run of
# characters) that start threads, or programs that do: they are labelled
# "threads", and the ThreadSanitizer preset runs them.
function(stelo_tests)
  cmake_parse_arguments(T "" "NAME;DIR" "EXCLUDE;LIBS;DEFINES;DEPENDS;THREADS" ${ARGN})
  if(NOT T_DIR)
    set(T_DIR tests)
  endif()
  if(NOT T_NAME)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" T_NAME "${rel}_tests")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${T_DIR}/*.cpp)
  foreach(file ${T_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "/${T_DIR}/${file}$")
  endforeach()
  add_executable(${T_NAME} ${sources})
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${T_NAME} PRIVATE stelo stelo_test_main GTest::gtest ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE STELO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                             STELO_BINARY_DIR="${CMAKE_BINARY_DIR}" ${T_DEFINES})
  add_dependencies(${T_NAME} stelo_deliverables ${T_DEPENDS})
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${T_NAME}/"
    PROPERTIES ENVIRONMENT "STELO_MODULE_DIR=${STELO_MODULE_DIR}")
  # The tests that start threads (or programs that do) carry the label
  # "threads": the ThreadSanitizer preset runs them. The labels are set when
  # ctest reads the discovered tests.
  if(T_THREADS)
    list(JOIN T_THREADS "|" pattern)
    string(REPLACE "." "[.]" pattern "${pattern}")
    string(REPLACE "*" ".*" pattern "${pattern}")
    set(labels ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_labels.cmake)
    file(WRITE ${labels}
      "foreach(test IN LISTS ${T_NAME}_TESTS)\n"
      "  if(test MATCHES \"^${T_NAME}/(${pattern})$\")\n"
      "    set_tests_properties(\${test} PROPERTIES LABELS threads)\n"
      "  endif()\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
  endif()
endfunction()

# stelo_fuzzer(NAME name SOURCES file... [LIBS lib...] [MAX_LEN bytes])
# builds a fuzz target of the calling folder: SOURCES define
# LLVMFuzzerTestOneInput (and LLVMFuzzerInitialize, when they need one), and
# the seed corpus is the folder fuzz/corpus/NAME. In the fuzz build
# (STELO_FUZZ, Clang) it is a libFuzzer program fuzz_NAME, listed in
# fuzzers.txt of the build folder for scripts/fuzz. In every other build it
# is a program that runs each seed once, a test (fuzz/NAME) of the build, so
# the targets and their seeds keep working between fuzzing runs.
function(stelo_fuzzer)
  cmake_parse_arguments(F "" "NAME;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 4096)
  endif()
  set(target fuzz_${F_NAME})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${F_NAME})
  add_executable(${target} ${F_SOURCES})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE stelo ${F_LIBS})
  target_compile_definitions(${target} PRIVATE STELO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(${target} stelo_deliverables)
  if(STELO_FUZZ)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
    add_dependencies(stelo_fuzzers ${target})
    set_property(GLOBAL APPEND PROPERTY STELO_FUZZERS
                 "${F_NAME} ${CMAKE_BINARY_DIR}/fuzzers/${target} ${corpus} ${F_MAX_LEN}")
  else()
    target_link_libraries(${target} PRIVATE stelo_fuzz_replay)
    add_test(NAME fuzz/${F_NAME} COMMAND ${target} ${corpus})
    set_tests_properties(fuzz/${F_NAME} PROPERTIES
      ENVIRONMENT "STELO_MODULE_DIR=${STELO_MODULE_DIR}")
  endif()
endfunction()
