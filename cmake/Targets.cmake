# Helpers that every folder uses to declare its sources, tests, benchmarks
# and fuzz targets in the same way.

# marrowstanza_os_sources(<target> <name>...): adds name_posix.cc or
# name_win32.cc for each name, whichever matches the target system. Only
# for leaves that any POSIX system can build; a leaf that needs Linux or a
# particular library is named for it and chosen by marrowstanza_os_leaf.
function(marrowstanza_os_sources target)
  if(WIN32)
    set(suffix win32)
  elseif(UNIX)
    set(suffix posix)
  else()
    message(FATAL_ERROR "No per-OS sources for ${CMAKE_SYSTEM_NAME}")
  endif()
  foreach(name IN LISTS ARGN)
    target_sources(${target} PRIVATE
        ${CMAKE_CURRENT_SOURCE_DIR}/${name}_${suffix}.cc)
  endforeach()
endfunction()

# marrowstanza_os_leaf(<target> <name> WIN32 <suffix> LINUX <suffix>): adds
# <name>_<suffix>.cc for the target system, e.g. credential_vault_win32.cc
# or credential_vault_libsecret.cc. On a system not listed the configure
# stops and names the leaf to write, rather than build another system's.
function(marrowstanza_os_leaf target name)
  cmake_parse_arguments(L "" "WIN32;LINUX" "" ${ARGN})
  if(WIN32)
    set(suffix ${L_WIN32})
  elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(suffix ${L_LINUX})
  endif()
  if(NOT suffix)
    message(FATAL_ERROR
        "${name} has no leaf for ${CMAKE_SYSTEM_NAME}: write "
        "${CMAKE_CURRENT_SOURCE_DIR}/${name}_<system>.cc and name it in "
        "marrowstanza_os_leaf")
  endif()
  target_sources(${target} PRIVATE
      ${CMAKE_CURRENT_SOURCE_DIR}/${name}_${suffix}.cc)
endfunction()

# marrowstanza_test(<name> SOURCES ... [LIBS ...] [LABELS ...]
#                   [ENVIRONMENT ...] [FIXTURES ...])
# One test program of GoogleTest cases, each case a ctest test. Labels:
# "unit" (default; also run under the sanitizers), "e2e" (needs the local
# auth emulator: add FIXTURES emulator), "keyring" (needs the private Secret
# Service of scripts/with-test-services). FIXTURES tls_peers: the program's
# HTTPS tests need the test peers of testing/tls_test_peers.h, which a
# Windows build starts on the Linux side of the run (Linux builds run them
# in the test process).
function(marrowstanza_test name)
  if(NOT MARROWSTANZA_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENVIRONMENT;FIXTURES"
                        ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if("emulator" IN_LIST T_FIXTURES)
    list(APPEND T_ENVIRONMENT
         MARROWSTANZA_EMULATOR_ADDRESS_FILE=${PROJECT_BINARY_DIR}/emulator/address)
  endif()
  if("tls_peers" IN_LIST T_FIXTURES)
    if(WIN32)
      list(APPEND T_ENVIRONMENT
           MARROWSTANZA_TLS_PEERS=${PROJECT_BINARY_DIR}/tls-peers)
    else()
      list(REMOVE_ITEM T_FIXTURES tls_peers)
    endif()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} marrowstanza_testing
                        marrowstanza_test_main GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM marrowstanza_test_main)
  # The files of a test program compile in batches of up to eight, so that
  # the headers they share are read once a batch: about 40% less compile
  # time for the tests. Names in one file's anonymous namespace must
  # therefore differ from those of the other files of its program.
  if(MARROWSTANZA_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE 8)
  endif()
  target_compile_options(${name} PRIVATE ${MARROWSTANZA_TEST_COMPILE_OPTIONS})
  # With GoogleTest precompiled, gcc 12 no longer treats the standard
  # library headers it pulled in as system headers and reports their known
  # false positives (std::string copies, std::function inside std::regex).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-array-bounds
                           -Wno-stringop-overflow -Wno-stringop-overread
                           -Wno-restrict -Wno-maybe-uninitialized)
  endif()
  gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${T_ENVIRONMENT}"
                 FIXTURES_REQUIRED "${T_FIXTURES}" TIMEOUT 120)
  # For the scripts that run each program whole, in one process (under
  # Wine, say): its name, labels, fixtures and environment, tab-separated
  # (see test_programs.txt at the top).
  string(REPLACE ";" "," labels "${T_LABELS}")
  string(REPLACE ";" "," fixtures "${T_FIXTURES}")
  string(REPLACE ";" "\t" environment "${T_ENVIRONMENT}")
  set_property(GLOBAL APPEND PROPERTY MARROWSTANZA_TEST_PROGRAMS
               "${name}\t${labels}\t${fixtures}\t${environment}")
endfunction()

# marrowstanza_benchmark(<name> SOURCES ... [LIBS ...])
function(marrowstanza_benchmark name)
  if(NOT MARROWSTANZA_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} marrowstanza_testing
                        benchmark::benchmark_main)
endfunction()

# marrowstanza_fuzzer(<name> SOURCES ... [LIBS ...]): a libFuzzer target,
# built only in the fuzz preset. scripts/test runs each one briefly with
# the seeds in fuzz/seeds/<name>/ when that folder exists.
function(marrowstanza_fuzzer name)
  if(NOT MARROWSTANZA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS} marrowstanza_testing)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY MARROWSTANZA_FUZZERS ${name})
endfunction()

# marrowstanza_flatc(<target> <schema.fbs>...): generates the object-API
# headers of the schemas into the build tree ("<name>_generated.h" beside
# the schema's folder) and makes <target> depend on them.
function(marrowstanza_flatc target)
  foreach(schema IN LISTS ARGN)
    get_filename_component(base ${schema} NAME_WE)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(out_dir ${PROJECT_BINARY_DIR}/${rel})
    set(out ${out_dir}/${base}_generated.h)
    add_custom_command(
        OUTPUT ${out}
        COMMAND ${FLATC_EXECUTABLE} --cpp --gen-object-api --no-warnings
                -o ${out_dir}
                ${CMAKE_CURRENT_SOURCE_DIR}/${schema}
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${schema}
        COMMENT "flatc ${rel}/${schema}")
    target_sources(${target} PRIVATE ${out})
    _marrowstanza_generate_here(${target} ${rel}/${schema}.flatc ${out})
  endforeach()
endfunction()

# marrowstanza_embed_text(<target> <file> <symbol>): makes the text of
# <file> available as `extern const char <symbol>[];` declared in the
# generated header "<file name>.inc.h" (include it by its path relative to
# the top of the tree, e.g. "firebase/auth/request.fbs.inc.h"), so that the
# program parses the very schema that flatc compiled.
function(marrowstanza_embed_text target file symbol)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(name ${file} NAME)
  set(out_dir ${PROJECT_BINARY_DIR}/${rel})
  set(header ${out_dir}/${name}.inc.h)
  set(source ${out_dir}/${name}.inc.cc)
  add_custom_command(
      OUTPUT ${header} ${source}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/${file}
              -DHEADER=${header} -DSOURCE=${source} -DSYMBOL=${symbol}
              -DINCLUDE=${rel}/${name}.inc.h
              -P ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${file}
              ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
      COMMENT "embed ${rel}/${file}")
  target_sources(${target} PRIVATE ${header} ${source})
  _marrowstanza_generate_here(${target} ${rel}/${file}.embed ${header}
                              ${source})
endfunction()

# marrowstanza_channels(<target> <declaration>): generates the records and
# host interfaces of a bridge from its declaration with
# tools/generate_channels.py into the build tree (records.h/.cc and
# host_api.h/.cc beside the declaration's folder, included as
# "<folder>/records.h") and builds them into <target>.
function(marrowstanza_channels target declaration)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(out_dir ${PROJECT_BINARY_DIR}/${rel})
  set(generator ${PROJECT_SOURCE_DIR}/tools/generate_channels.py)
  _marrowstanza_generator_parts(parts)
  set(outputs ${out_dir}/records.h ${out_dir}/records.cc
              ${out_dir}/host_api.h ${out_dir}/host_api.cc)
  add_custom_command(
      OUTPUT ${outputs}
      COMMAND ${Python3_EXECUTABLE} -B ${generator} bridge
              ${CMAKE_CURRENT_SOURCE_DIR}/${declaration} ${out_dir} ${rel}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${declaration} ${generator}
              ${parts}
      COMMENT "channels ${rel}/${declaration}")
  target_sources(${target} PRIVATE ${outputs})
  _marrowstanza_generate_here(${target} ${rel}/${declaration} ${outputs})
endfunction()

# marrowstanza_record_table(<target> <header> <declaration>...): the
# interface side's table of the bridges' records (names in code order and
# the channels that carry them), generated from their declarations into
# the build tree as <header> (a path from the top of the tree).
function(marrowstanza_record_table target header)
  set(generator ${PROJECT_SOURCE_DIR}/tools/generate_channels.py)
  _marrowstanza_generator_parts(parts)
  set(out ${PROJECT_BINARY_DIR}/${header})
  add_custom_command(
      OUTPUT ${out}
      COMMAND ${Python3_EXECUTABLE} -B ${generator} record-table ${out} ${ARGN}
      DEPENDS ${ARGN} ${generator} ${parts}
      COMMENT "record table ${header}")
  target_sources(${target} PRIVATE ${out})
  _marrowstanza_generate_here(${target} ${header} ${out})
endfunction()

# The generator's modules beside its entry point (tools/channels/, tests
# aside): a change to any of them generates again. The generator runs with
# -B, so importing them leaves no bytecode cache in the source tree.
function(_marrowstanza_generator_parts out_var)
  file(GLOB parts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/channels/*.py)
  list(FILTER parts EXCLUDE REGEX "_test\\.py$")
  set(${out_var} ${parts} PARENT_SCOPE)
endfunction()

# A custom command's rule is only emitted for targets of its own folder: a
# target here runs the command and orders <target> after it, whichever
# folder <target> was made in.
function(_marrowstanza_generate_here target key)
  string(MAKE_C_IDENTIFIER "generate_${key}" generator)
  add_custom_target(${generator} DEPENDS ${ARGN})
  add_dependencies(${target} ${generator})
endfunction()
