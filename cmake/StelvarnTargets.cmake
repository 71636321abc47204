# stelvarn_library(NAME FOLDER DEPS...): one static library from the .cpp files
# directly inside FOLDER. A folder without sources yet becomes an interface
# library, so that dependents link already.
function(stelvarn_library name folder)
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARGN})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARGN})
    endif()
endfunction()

# stelvarn_tests(NAME FOLDER [WINDOWS] LIBS...): one GoogleTest executable from the .cpp
# files directly inside tests/FOLDER, registered with CTest. Tests run from the
# project root so that the test data is reachable. WINDOWS gives it the entry
# with a QApplication, for tests that show windows. When the caller sets
# STELVARN_TESTS_EMULATOR, every test runs through that command (the bus tests
# through dbus-run-session). STELVARN_TESTS_PROPERTIES adds test properties
# (name-value pairs) to every test of the target.
function(stelvarn_tests name folder)
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp")
    if(NOT sources)
        return()
    endif()
    cmake_parse_arguments(PARSE_ARGV 2 arg "WINDOWS" "" "")
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${arg_UNPARSED_ARGUMENTS} stelvarn_testsupport
        GTest::gtest GTest::gmock)
    if(arg_WINDOWS)
        target_link_libraries(${name} PRIVATE stelvarn_windowtestmain)
    else()
        target_link_libraries(${name} PRIVATE stelvarn_testmain)
    endif()
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    if(DEFINED STELVARN_TESTS_EMULATOR)
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${STELVARN_TESTS_EMULATOR}")
    endif()
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${STELVARN_TESTS_PROPERTIES}
        DISCOVERY_TIMEOUT 60
        NO_PRETTY_VALUES)
endfunction()
