# Helpers shared by every folder's CMakeLists.txt.

# phone_library(<name> [DEPS <libs>...]): a static library of every .cpp
# file in the calling folder, included from the source root.
function(phone_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(NOT sources)
    # A folder of headers only (or one without sources yet).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    if(ARG_DEPS)
      target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# phone_text_order(<program>): in the release tree, the program's code is
# linked in the order of text_order.txt beside its main source (written by
# bench/calls/profile_calls --order). A name the link does not know is
# skipped. gold pulls libgcc's CPU model in before the link-time code
# asks for it, so it is named up front.
function(phone_text_order program)
  set(order ${CMAKE_CURRENT_SOURCE_DIR}/text_order.txt)
  if(phone_gold AND EXISTS ${order})
    target_link_options(${program} PRIVATE -fuse-ld=gold -Wl,--section-ordering-file,${order}
                        -Wl,--undefined=__cpu_model)
    set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${order})
  endif()
endfunction()

# phone_test(<name> LIBS <libs>...): one GoogleTest executable of every
# .cpp file in the calling test folder.
function(phone_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()  # a test folder without sources
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE PHONE_TEST_SOURCE_ROOT="${CMAKE_SOURCE_DIR}")
  # Each test in a network namespace of its own, as the end-to-end tests:
  # the ports of tests running at the same time never meet.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/support/own_network.sh)
  # The tests are listed when ctest runs, not after each link: a program
  # run while the build links others can meet a file still open for writing
  # ("Text file busy"), and a tree that only builds runs nothing.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "PHONE_SOURCE_DIR=${CMAKE_SOURCE_DIR};PHONE_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()
