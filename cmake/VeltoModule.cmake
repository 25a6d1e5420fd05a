# The layers. Every folder of src/ belongs to one module: a static library built from its .cpp
# files, and a GoogleTest program NAME_tests built from the same folders below tests/.
#
# A module sees its own headers and those of the modules it depends on, nothing else: its
# include directory is a view, build/layers/NAME/, of links to its own headers only, and it
# reaches a lower module's view through DEPS. So an #include that runs up a layer does not
# compile. Modules are declared bottom up; a dependency on one not declared yet is an error.
#
# velto_module(NAME DIRS dir... [FLAT dir...] [EXCEPT dir...] [DEPS module...]
#              [TEST_DEPS module...] [ORDER name...])
#   DIRS   folders below src/, with their subfolders
#   FLAT   folders below src/ without their subfolders ("." is src/ itself)
#   EXCEPT subfolders of DIRS that another module owns
#   TEST_DEPS modules above this one that its tests use too (a tween test on a text field)
#   ORDER  the module's files by name without extension, from the ground up: one layer each,
#          which includes only the files before it (the top folder, one library of many layers)
function(velto_module NAME)
  cmake_parse_arguments(M "" "" "DIRS;FLAT;EXCEPT;DEPS;TEST_DEPS;ORDER" ${ARGN})
  set(files "")
  set(tsrcs "")
  foreach(d ${M_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${d}/*.cpp
      ${PROJECT_SOURCE_DIR}/src/${d}/*.h)
    file(GLOB_RECURSE t CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${d}/*.cpp)
    list(APPEND files ${s})
    list(APPEND tsrcs ${t})
  endforeach()
  foreach(d ${M_FLAT})
    if(d STREQUAL ".")
      set(d "")
    else()
      set(d "${d}/")
    endif()
    file(GLOB s CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${d}*.cpp
      ${PROJECT_SOURCE_DIR}/src/${d}*.h)
    file(GLOB t CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${d}*.cpp)
    list(APPEND files ${s})
    list(APPEND tsrcs ${t})
  endforeach()
  foreach(d ${M_EXCEPT})
    list(FILTER files EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/src/${d}/")
    list(FILTER tsrcs EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/tests/${d}/")
  endforeach()
  foreach(d ${M_DEPS})
    if(NOT TARGET ${d})
      message(FATAL_ERROR "${NAME}: ${d} is not a module below it")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VELTO_OWNED_FILES ${files} ${tsrcs})
  velto_rank_files(${NAME} "${files}" "${M_ORDER}")

  # The view: one link per header, in the same place relative to the view as to src/.
  set(view ${PROJECT_BINARY_DIR}/layers/${NAME})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  set(srcs ${files})
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  set(headers ${files})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  foreach(h ${headers})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/src ${h})
    get_filename_component(dir ${view}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${h} ${view}/${rel} SYMBOLIC)
  endforeach()

  if(srcs)
    add_library(${NAME} STATIC ${srcs})
    set(scope PUBLIC)
  else()
    add_library(${NAME} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${NAME} ${scope} ${view})
  target_link_libraries(${NAME} ${scope} velto_flags velto_thirdparty ${M_DEPS})
  # The module's place from the ground up, for what registers by layer (rt::StaticResets).
  if(srcs)
    get_property(modules GLOBAL PROPERTY VELTO_MODULES)
    list(FIND modules ${NAME} rank)
    target_compile_definitions(${NAME} PRIVATE VELTO_LAYER=${rank})
  endif()

  if(VELTO_TESTS AND tsrcs)
    add_executable(${NAME}_tests ${tsrcs})
    target_link_libraries(${NAME}_tests PRIVATE ${NAME} ${M_TEST_DEPS} velto_test_support
      GTest::gmock_main)
    # One variable per property: gtest_discover_tests splits a list value into two arguments,
    # which would leave VELTO_BINARY_DIR unset.
    gtest_discover_tests(${NAME}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "VELTO_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      ENVIRONMENT_MODIFICATION "VELTO_BINARY_DIR=set:${PROJECT_BINARY_DIR}")
  endif()
endfunction()

# velto_layer_exception(FROM TO): FROM may include TO's own headers (not those below TO) and
# links against it. Each line is an upward include still to remove; delete it once it is gone.
function(velto_layer_exception FROM TO)
  set_property(GLOBAL APPEND PROPERTY VELTO_LAYER_EXCEPTIONS "${FROM}>${TO}")
  target_include_directories(${FROM} PUBLIC ${PROJECT_BINARY_DIR}/layers/${TO})
  target_link_libraries(${FROM} INTERFACE $<LINK_ONLY:${TO}>)
endfunction()

# Each file of src/ gets its module's place in the declaration order and, in a module with an
# ORDER, its own place among the module's files; velto_check_modules compares them.
function(velto_rank_files NAME files order)
  get_property(modules GLOBAL PROPERTY VELTO_MODULES)
  list(LENGTH modules rank)
  set_property(GLOBAL APPEND PROPERTY VELTO_MODULES ${NAME})
  foreach(f ${files})
    set(place 0)
    if(order)
      get_filename_component(base ${f} NAME_WE)
      list(FIND order ${base} place)
      if(place LESS 0)
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${f})
        message(FATAL_ERROR "${rel}: give ${base} its place in ${NAME}'s ORDER")
      endif()
    endif()
    set_property(GLOBAL PROPERTY "VELTO_RANK:${f}" "${rank};${place};${NAME}")
  endforeach()
endfunction()

# Fails the configuration when a file of src/ includes a file of a module declared after its
# own, or, inside a module with an ORDER, a file placed after its own. The libraries' views
# refuse the first at compile time already; the second they cannot see, one library being one
# include directory.
function(velto_check_layers)
  get_property(exceptions GLOBAL PROPERTY VELTO_LAYER_EXCEPTIONS)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp
    ${PROJECT_SOURCE_DIR}/src/*.h)
  set(problems "")
  foreach(f ${all})
    get_property(from GLOBAL PROPERTY "VELTO_RANK:${f}")
    if(NOT from)
      continue()
    endif()
    list(GET from 0 fromModule)
    list(GET from 1 fromPlace)
    list(GET from 2 fromName)
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*" "\\1" target "${line}")
      get_property(to GLOBAL PROPERTY "VELTO_RANK:${PROJECT_SOURCE_DIR}/src/${target}")
      if(NOT to)
        continue()
      endif()
      list(GET to 0 toModule)
      list(GET to 1 toPlace)
      list(GET to 2 toName)
      if(toModule GREATER fromModule AND NOT "${fromName}>${toName}" IN_LIST exceptions)
        set(why "${toName} is above ${fromName}")
      elseif(toModule EQUAL fromModule AND toPlace GREATER fromPlace)
        set(why "it comes after this file in ${fromName}'s ORDER")
      else()
        continue()
      endif()
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${f})
      string(APPEND problems "\n  ${rel} includes ${target}: ${why}")
    endforeach()
  endforeach()
  if(problems)
    message(FATAL_ERROR "Includes that run up a layer:${problems}")
  endif()
endfunction()

# Fails the configuration when a file of src/ or a test belongs to no module or to two (the
# shared test helpers, the end-to-end tests and the development server's are built apart), or
# when a file of src/ includes by a path that does not start at src/ ("../x.h", "music/x.h"):
# the compiler would look in the file's own folder first and bypass the views.
function(velto_check_modules)
  file(GLOB roots LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}/src
    ${PROJECT_SOURCE_DIR}/src/*)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp
    ${PROJECT_SOURCE_DIR}/src/*.h)
  foreach(f ${all})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*/")
    foreach(line ${lines})
      string(REGEX REPLACE "^[^\"]*\"([^/]*)/.*" "\\1" root "${line}")
      if(NOT root IN_LIST roots OR root STREQUAL "..")
        message(FATAL_ERROR "${f}: '${line}' does not start at src/")
      endif()
    endforeach()
  endforeach()
  list(FILTER all EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/src/app/")
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*.cpp)
  list(FILTER tests EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/tests/(support|e2e|devserver)/")
  list(APPEND all ${tests})
  get_property(owned GLOBAL PROPERTY VELTO_OWNED_FILES)
  set(unique ${owned})
  list(REMOVE_DUPLICATES unique)
  list(LENGTH owned n_owned)
  list(LENGTH unique n_unique)
  if(NOT n_owned EQUAL n_unique)
    message(FATAL_ERROR "A folder belongs to two modules")
  endif()
  list(REMOVE_ITEM all ${owned})
  if(all)
    list(JOIN all "\n  " missing)
    message(FATAL_ERROR "Files in no module (add their folder to a velto_module):\n  "
      "${missing}")
  endif()
  velto_check_layers()
endfunction()
