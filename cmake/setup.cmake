# Helpers shared by every folder's CMakeLists.txt.

# Warnings are errors only when asked (the test script and developers do): a newer or other compiler that finds a
# new warning must not break a user's or packager's build.
set(SETUP_WARNINGS -Wall -Wextra)
if(SETUP_WERROR)
  list(APPEND SETUP_WARNINGS -Werror)
endif()

# setup_library(NAME DEPS...): a static library of every .cpp in the current folder (not subfolders),
# linked only to the libraries named.
function(setup_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${SETUP_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# setup_tool(NAME LIBS...): an executable of every .cpp in the current folder.
function(setup_tool name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${SETUP_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()

# setup_test(NAME LIBS... [LINUX_ONLY FILES...]): a GoogleTest program of every .cpp in the current folder,
# registered with CTest. The files named after LINUX_ONLY (tests of the Linux tools and of the Wine-style prefix)
# are left out of Windows builds.
function(setup_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINUX_ONLY")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(WIN32)
    foreach(file ${arg_LINUX_ONLY})
      list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endforeach()
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${SETUP_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${arg_UNPARSED_ARGUMENTS} testsupport GTest::gtest GTest::gmock
    Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SETUP_BUILD_DIR=${PROJECT_BINARY_DIR}")
endfunction()
