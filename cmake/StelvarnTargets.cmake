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

# stelvarn_tests(NAME FOLDER LIBS...): one GoogleTest executable from the .cpp
# files directly inside tests/FOLDER, registered with CTest. Tests run from the
# project root so that ../shared/testdata is reachable.
function(stelvarn_tests name folder)
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp")
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARGN} stelvarn_testsupport GTest::gtest GTest::gmock)
    if(NOT folder STREQUAL "ui")
        target_link_libraries(${name} PRIVATE stelvarn_testmain)
    endif()
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        DISCOVERY_TIMEOUT 60
        NO_PRETTY_VALUES)
endfunction()
