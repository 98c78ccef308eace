# Build speed: precompiled headers and unity builds, set on the targets of whole folders after
# they are made, so that a new target or source gets them without a line of its own.
#
# VARNEX_PRECOMPILED_HEADERS: every target of three or more sources of its own precompiles
# cmake/pch/Precompiled.h (and test programs cmake/pch/PrecompiledTests.h) once. ccache caches
# the sources that use them only with sloppiness pch_defines,time_macros (scripts/build.sh sets
# it).
# VARNEX_UNITY_BUILD: the libraries under client/ and the test programs under tests/ compile
# their sources in batches. A source that defines a file-scope name another source of its target
# defines too sets SKIP_UNITY_BUILD_INCLUSION in its folder's CMakeLists.txt.
option(VARNEX_PRECOMPILED_HEADERS "Precompile the common third-party headers of each target" OFF)
option(VARNEX_UNITY_BUILD "Compile the sources of each library in batches" OFF)
set(VARNEX_UNITY_BATCH_SIZE 8 CACHE STRING "Sources in one batch of a unity build")

set(VARNEX_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)
function(varnex_speed_up_target target)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$"
    )
        return()
    endif()
    get_target_property(imported ${target} IMPORTED)
    if(imported)
        return()
    endif()
    # Sources of its own: generated ones (resources, moc) are not counted.
    get_target_property(sources ${target} SOURCES)
    set(count 0)
    foreach(source IN LISTS sources)
        if(source MATCHES "\\.(cpp|cxx|cc)$" AND NOT source MATCHES "^${CMAKE_BINARY_DIR}/")
            math(EXPR count "${count} + 1")
        endif()
    endforeach()
    if(VARNEX_PRECOMPILED_HEADERS AND count GREATER_EQUAL 3)
        target_precompile_headers(${target} PRIVATE ${VARNEX_PCH_DIR}/Precompiled.h)
        get_target_property(libraries ${target} LINK_LIBRARIES)
        if(libraries MATCHES "GTest::gtest")
            target_precompile_headers(${target} PRIVATE ${VARNEX_PCH_DIR}/PrecompiledTests.h)
        endif()
    endif()
    get_target_property(folder ${target} SOURCE_DIR)
    if(VARNEX_UNITY_BUILD AND count GREATER_EQUAL 2
        AND ((folder MATCHES "^${PROJECT_SOURCE_DIR}/client/" AND NOT type STREQUAL "EXECUTABLE")
            OR folder MATCHES "^${PROJECT_SOURCE_DIR}/tests/"))
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON
            UNITY_BUILD_BATCH_SIZE ${VARNEX_UNITY_BATCH_SIZE})
    endif()
endfunction()

# Applies varnex_speed_up_target to every target made in <folder> and the folders below it.
function(varnex_speed_up_folder folder)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        varnex_speed_up_target(${target})
    endforeach()
    get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS folders)
        varnex_speed_up_folder(${subfolder})
    endforeach()
endfunction()
