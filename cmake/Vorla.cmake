# Warnings for our own targets only.
function(vorla_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

if(VORLA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# A GoogleTest executable registered with CTest; tests see where the shared data is.
function(vorla_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} vorla-test-support GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        VORLA_TESTROMS_DIR="${VORLA_TESTROMS_DIR}"
        VORLA_TITLES_DIR="${VORLA_TITLES_DIR}"
        VORLA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    vorla_warnings(${name})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1")
endfunction()

# A libFuzzer target (clang only).
function(vorla_fuzzer name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    vorla_warnings(${name})
endfunction()

# Builds `file` into `target` as the byte array vorla::embedded::<symbol>.
function(vorla_embed target symbol file)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
    add_custom_command(
        OUTPUT "${output}"
        COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${output} -DSYMBOL=${symbol}
                -P "${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake"
        DEPENDS "${file}" "${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake"
        COMMENT "Embedding ${symbol}"
        VERBATIM)
    target_sources(${target} PRIVATE "${output}")
endfunction()
