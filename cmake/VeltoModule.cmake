# velto_module(NAME DIRS dir... [FLAT dir...] [DEPS target...])
# One static library from every .cpp below src/<dir> (FLAT dirs: that folder only), and one
# GoogleTest program NAME_tests from the .cpp files below tests/<dir>. New files are picked up
# at build time. A dependency that does not exist (yet) is skipped.
function(velto_module NAME)
  cmake_parse_arguments(M "" "" "DIRS;FLAT;DEPS" ${ARGN})
  set(srcs "")
  set(tsrcs "")
  foreach(d ${M_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${d}/*.cpp)
    file(GLOB_RECURSE t CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${d}/*.cpp)
    list(APPEND srcs ${s})
    list(APPEND tsrcs ${t})
  endforeach()
  foreach(d ${M_FLAT})
    file(GLOB s CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${d}/*.cpp)
    file(GLOB t CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${d}/*.cpp)
    list(APPEND srcs ${s})
    list(APPEND tsrcs ${t})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  set(deps "")
  foreach(d ${M_DEPS})
    list(APPEND deps "$<TARGET_NAME_IF_EXISTS:${d}>")
  endforeach()
  add_library(${NAME} STATIC ${srcs})
  target_include_directories(${NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${NAME} PUBLIC velto_flags velto_thirdparty ${deps})
  set_property(GLOBAL APPEND PROPERTY VELTO_LIBRARIES ${NAME})

  if(VELTO_TESTS AND tsrcs)
    add_executable(${NAME}_tests ${tsrcs})
    target_link_libraries(${NAME}_tests PRIVATE ${NAME} velto_test_support GTest::gmock_main)
    # One variable per property: gtest_discover_tests splits a list value into two arguments,
    # which would leave VELTO_BINARY_DIR unset.
    gtest_discover_tests(${NAME}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "VELTO_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      ENVIRONMENT_MODIFICATION "VELTO_BINARY_DIR=set:${PROJECT_BINARY_DIR}")
  endif()
endfunction()

# Every library defined so far, for programs that link the whole system.
function(velto_all_libraries OUT)
  get_property(libs GLOBAL PROPERTY VELTO_LIBRARIES)
  set(${OUT} ${libs} PARENT_SCOPE)
endfunction()
