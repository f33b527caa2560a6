# Shared build settings. Each folder is one library; its sources are every
# .cpp/.h under it, so adding a file needs no CMake edit.

function(morkaline_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
      -Wno-missing-field-initializers
      $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
    if(MORKALINE_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()

# morkaline_library(NAME DIR... [DEPS lib...] [EXCLUDE regex])
function(morkaline_library name)
  cmake_parse_arguments(ML "" "EXCLUDE" "DIRS;DEPS;FILES" ${ARGN})
  set(sources ${ML_FILES})
  foreach(dir IN LISTS ML_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${CMAKE_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/${dir}/*.h")
    list(APPEND sources ${found})
  endforeach()
  if(ML_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ML_EXCLUDE}")
  endif()
  set(cpps ${sources})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    # A folder whose files have not come yet still gives a target to link.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ML_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ML_DEPS})
  morkaline_warnings(${name})
endfunction()

# morkaline_test(NAME DIR DEPS lib... [QT]): one GoogleTest program per test folder.
function(morkaline_test name dir)
  cmake_parse_arguments(MT "QT" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h")
  if(NOT sources)
    return()
  endif()
  if(MT_QT)
    # Window tests share one main() that makes the application object.
    list(APPEND sources "${CMAKE_CURRENT_SOURCE_DIR}/QtTestMain.cpp")
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${MT_DEPS} GTest::gtest GTest::gmock)
  if(MT_QT)
    # Input through the platform's event queue, as the window system delivers it.
    target_link_libraries(${name} PRIVATE Qt6::Test)
  endif()
  if(NOT MT_QT)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  target_compile_definitions(${name} PRIVATE
    MORKALINE_FIXTURES="${MORKALINE_FIXTURES}"
    MORKALINE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    MORKALINE_PROJECT_VERSION="${PROJECT_VERSION}")
  morkaline_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
