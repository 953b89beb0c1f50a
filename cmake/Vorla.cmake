# A folder the build reads from, as a cache variable: -D sets it, and the environment variable
# of the same name, whenever it changes, replaces it. Left at its default (or at a value the
# environment gave that has since been unset), it follows the default, so that a folder under
# VORLA_SHARED_DIR moves with it.
function(vorla_folder_option name default description)
    set(from_environment "$CACHE{${name}_ENVIRONMENT}")
    if(NOT DEFINED CACHE{${name}})
        set(at_default TRUE)
    elseif(NOT DEFINED CACHE{${name}_DEFAULT})
        set(at_default FALSE) # given with -D at the first configure, or kept from an older cache
    elseif("$CACHE{${name}}" STREQUAL "$CACHE{${name}_DEFAULT}")
        set(at_default TRUE)
    elseif(NOT DEFINED ENV{${name}} AND NOT from_environment STREQUAL "" AND "$CACHE{${name}}" STREQUAL from_environment)
        set(at_default TRUE)
    else()
        set(at_default FALSE)
    endif()
    if(DEFINED ENV{${name}} AND NOT "$ENV{${name}}" STREQUAL from_environment)
        set(${name} "$ENV{${name}}" CACHE PATH "${description}" FORCE)
    elseif(at_default)
        set(${name} "${default}" CACHE PATH "${description}" FORCE)
    endif()
    set(${name}_DEFAULT "${default}" CACHE INTERNAL "")
    set(${name}_ENVIRONMENT "$ENV{${name}}" CACHE INTERNAL "")
endfunction()

# Warnings for our own targets only.
function(vorla_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

if(VORLA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# The libraries the fuzz targets link are instrumented too, so the fuzzer sees their coverage.
if(VORLA_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The sanitizer build's run-time options, in the program itself so that they hold however it is
# started (by CTest, by a test, by hand).
function(vorla_sanitizer_options target)
    if(VORLA_SANITIZE)
        target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src/sanitizer_options.cpp)
    endif()
endfunction()

# A GoogleTest executable registered with CTest; tests see where the shared data is.
function(vorla_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} vorla-test-support GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        VORLA_TESTROMS_DIR="${VORLA_TESTROMS_DIR}"
        VORLA_TITLES_DIR="${VORLA_TITLES_DIR}"
        VORLA_FREEDOOM_DIR="${VORLA_FREEDOOM_DIR}"
        VORLA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    vorla_warnings(${name})
    vorla_sanitizer_options(${name})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1")
endfunction()

# A libFuzzer target (clang only), with a test that replays every input kept for it: its seeds
# in fuzz/corpus/NAME and its past findings in fuzz/regressions/NAME, whatever those folders
# hold when the test runs.
function(vorla_fuzzer name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/seeds.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    vorla_warnings(${name})
    add_test(NAME ${name}.replay
        COMMAND ${CMAKE_SOURCE_DIR}/scripts/fuzz-replay.sh $<TARGET_FILE:${name}>
            ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name} ${CMAKE_SOURCE_DIR}/fuzz/regressions/${name})
    set_property(GLOBAL APPEND PROPERTY VORLA_FUZZERS ${name})
endfunction()

# Every folder under fuzz/corpus and fuzz/regressions must name a target, or its inputs would
# quietly never run.
function(vorla_fuzz_folders_test)
    get_property(targets GLOBAL PROPERTY VORLA_FUZZERS)
    add_test(NAME fuzz-folders COMMAND ${CMAKE_SOURCE_DIR}/scripts/fuzz-replay.sh --check-folders
        ${CMAKE_SOURCE_DIR}/fuzz ${targets})
endfunction()

# Builds a file into `target` as the bytes between the symbols NAME and NAME_end, searched
# in place at run time: an assembler include, so nothing is parsed or copied at start-up.
# With OPTIONAL a missing file gives empty bytes.
function(vorla_embed target name path)
    cmake_parse_arguments(ARG "OPTIONAL" "" "" ${ARGN})
    set(source "${CMAKE_CURRENT_BINARY_DIR}/embed_${name}.cpp")
    if(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
        string(REPLACE "\\" "\\\\\\\\" quoted "${path}")
        string(REPLACE "\"" "\\\\\\\"" quoted "${quoted}")
        set(include_line "\".incbin \\\"${quoted}\\\"\\n\"")
        set_source_files_properties("${source}" PROPERTIES OBJECT_DEPENDS "${path}")
    elseif(ARG_OPTIONAL)
        message(STATUS "${path} not found: ${name} is empty")
        set(include_line "")
    else()
        message(FATAL_ERROR "vorla_embed: ${path} not found")
    endif()
    file(CONFIGURE OUTPUT "${source}" CONTENT "// Generated by vorla_embed from ${path}.
__asm__(\".pushsection .rodata\\n\"
        \".balign 16\\n\"
        \".globl ${name}\\n\"
        \".hidden ${name}\\n\"
        \"${name}:\\n\"
        ${include_line}
        \".globl ${name}_end\\n\"
        \".hidden ${name}_end\\n\"
        \"${name}_end:\\n\"
        \".byte 0\\n\"
        \".popsection\\n\");
")
    target_sources(${target} PRIVATE "${source}")
endfunction()
