# Build speed: precompiled headers and unity builds, set on the targets of whole folders after
# they are made, so that a new target or source gets them without a line of its own.
#
# VARNEX_PRECOMPILED_HEADERS: the common headers (the groups in cmake/pch/) are precompiled once for
# each kind of target and reused by every target of that kind. A kind is an executable or a
# library (position-independent code differs) with the libraries it reaches of Boost,
# Boost.Serialization, Qt Core, Qt Widgets and GoogleTest, and the optimisation options of its
# own; it precompiles the groups of those libraries. Each kind's header is compiled by a target of its own that links only those
# libraries, since GCC takes a precompiled header only where every macro defined when it was made
# is defined the same way. Targets that reach Python get none (Python's headers must not meet
# Qt's keyword macros). ccache caches the sources that use them only with sloppiness
# pch_defines,time_macros (scripts/build.sh sets it).
# VARNEX_UNITY_BUILD: the libraries under client/ and the test programs under tests/ compile
# their sources in batches. A source that defines a file-scope name another source of its target
# defines too sets SKIP_UNITY_BUILD_INCLUSION in its folder's CMakeLists.txt.
option(VARNEX_PRECOMPILED_HEADERS "Precompile the common third-party headers once per kind of target" OFF)
option(VARNEX_UNITY_BUILD "Compile the sources of each library in batches" OFF)
set(VARNEX_UNITY_BATCH_SIZE 8 CACHE STRING "Sources in one batch of a unity build")

set(VARNEX_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)
# The libraries that decide a kind (by the headers they reach, their definitions and, for Qt Core,
# position-independent code), and those whose targets get no precompiled header.
# QtTest stays out: it defines QT_TESTCASE_BUILDDIR as each target's own build folder.
set(VARNEX_PCH_LIBRARIES Boost::headers Boost::serialization Qt6::Core Qt6::Widgets GTest::gtest)
set(VARNEX_PCH_NEVER Python3::Module Python3::Python)

# Sources of <target>'s own (generated ones, resources and moc, are not counted), in <out>.
function(varnex_own_source_count target out)
    varnex_own_sources(${target} sources)
    list(LENGTH sources count)
    set(${out} ${count} PARENT_SCOPE)
endfunction()

function(varnex_own_sources target out)
    get_target_property(sources ${target} SOURCES)
    set(own)
    foreach(source IN LISTS sources)
        if(source MATCHES "\\.(cpp|cxx|cc)$" AND NOT source MATCHES "^${CMAKE_BINARY_DIR}/")
            list(APPEND own ${source})
        endif()
    endforeach()
    set(${out} ${own} PARENT_SCOPE)
endfunction()

# Whether the sources of <target> are compiled in batches, in <out>.
function(varnex_unity_target target out)
    get_target_property(type ${target} TYPE)
    get_target_property(folder ${target} SOURCE_DIR)
    varnex_own_source_count(${target} count)
    if(VARNEX_UNITY_BUILD AND count GREATER_EQUAL 2
        AND ((folder MATCHES "^${PROJECT_SOURCE_DIR}/client/" AND NOT type STREQUAL "EXECUTABLE")
            OR folder MATCHES "^${PROJECT_SOURCE_DIR}/tests/"))
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

# The compiler runs <target>'s own sources take, batches counted once, in <out>.
function(varnex_compile_units target out)
    varnex_own_sources(${target} sources)
    varnex_unity_target(${target} unity)
    get_target_property(folder ${target} SOURCE_DIR)
    set(units 0)
    set(batched 0)
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder})
        get_source_file_property(skip ${source} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
        if(unity AND NOT skip)
            math(EXPR batched "${batched} + 1")
        else()
            math(EXPR units "${units} + 1")
        endif()
    endforeach()
    math(EXPR units "${units} + (${batched} + ${VARNEX_UNITY_BATCH_SIZE} - 1) / ${VARNEX_UNITY_BATCH_SIZE}")
    set(${out} ${units} PARENT_SCOPE)
endfunction()

# The kind of <target> in <out> ("" when no precompiled header serves it): "executable" or
# "library", then the libraries of VARNEX_PCH_LIBRARIES that it links or reaches through the
# usage requirements of what it links ($<LINK_ONLY:...> links bring none).
function(varnex_precompiled_header_kind target out)
    get_target_property(queue ${target} LINK_LIBRARIES)
    if(NOT queue)
        set(queue)
    endif()
    set(seen)
    set(reached)
    while(queue)
        list(POP_FRONT queue current)
        if(current MATCHES "\\$<" OR current IN_LIST seen OR NOT TARGET ${current})
            continue()
        endif()
        list(APPEND seen ${current})
        list(APPEND reached ${current})
        get_target_property(aliased ${current} ALIASED_TARGET)
        if(aliased)
            list(APPEND queue ${aliased})
        endif()
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND queue ${interface})
        endif()
    endwhile()
    # Qt's own links are generator expressions: its modules bring Qt Core with them.
    if(Qt6::Widgets IN_LIST reached OR Qt6::Test IN_LIST reached)
        list(APPEND reached Qt6::Core)
    endif()
    set(libraries)
    foreach(library IN LISTS VARNEX_PCH_LIBRARIES)
        if(library IN_LIST reached)
            list(APPEND libraries ${library})
        endif()
    endforeach()
    foreach(library IN LISTS VARNEX_PCH_NEVER)
        if(library IN_LIST reached)
            set(libraries)
        endif()
    endforeach()
    if(NOT libraries)
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set(kind executable)
    else()
        set(kind library)
    endif()
    # Options of the target's own that change the optimisation change the header too.
    varnex_own_compile_options(${target} options)
    if(options)
        list(JOIN options " " options)
        list(APPEND kind "options=${options}")
    endif()
    set(${out} ${kind} ${libraries} PARENT_SCOPE)
endfunction()

# The header groups of cmake/pch/ after Standard.h, each with the library that brings it, in order.
set(VARNEX_PCH_GROUP_LIBRARIES Boost::serialization Qt6::Core Qt6::Widgets GTest::gtest)
set(VARNEX_PCH_GROUP_HEADERS Boost.h QtCore.h QtWidgets.h GoogleTest.h)

# The target that precompiles the header of <kind>, made on first use, in <out>.
function(varnex_precompiled_header_host kind out)
    string(REPLACE ";" "_" name "${kind}")
    string(REGEX REPLACE "[^A-Za-z0-9_]" "" name "${name}")
    set(host varnex_pch_${name})
    if(NOT TARGET ${host})
        list(POP_FRONT kind type)
        set(options ${kind})
        list(FILTER options INCLUDE REGEX "^options=")
        list(FILTER kind EXCLUDE REGEX "^options=")
        list(TRANSFORM options REPLACE "^options=" "")
        separate_arguments(options UNIX_COMMAND "${options}")
        set(source ${CMAKE_BINARY_DIR}/pch/${host}.cpp)
        if(type STREQUAL "executable")
            file(CONFIGURE OUTPUT ${source} CONTENT "int main() { return 0; }\n")
            add_executable(${host} EXCLUDE_FROM_ALL ${source})
        else()
            file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header is this target's work.\n")
            add_library(${host} OBJECT EXCLUDE_FROM_ALL ${source})
        endif()
        target_link_libraries(${host} PRIVATE ${kind})
        target_compile_options(${host} PRIVATE ${options})
        set(headers Standard.h)
        foreach(library header IN ZIP_LISTS VARNEX_PCH_GROUP_LIBRARIES VARNEX_PCH_GROUP_HEADERS)
            if(library IN_LIST kind)
                list(APPEND headers ${header})
            endif()
        endforeach()
        list(TRANSFORM headers PREPEND ${VARNEX_PCH_DIR}/)
        target_precompile_headers(${host} PRIVATE ${headers})
    endif()
    set(${out} ${host} PARENT_SCOPE)
endfunction()

# VARNEX_SANITIZE: the libraries under client/ are optimised a little, as AddressSanitizer advises:
# its instrumented code compiles faster than at -O0 and the tests, which spend their time in the
# libraries, run about twice as fast. Test code stays at -O0, where it compiles fastest.
set(VARNEX_SANITIZED_LIBRARY_OPTIONS -O1)
# VARNEX_TEST_PROGRAM_OPTIONS: compile options of the test programs' own sources. The test run
# compiles them at -O0, which takes about a third less time than -O2 for code that is mostly
# expanded test macros; the libraries they test, the test-support libraries (the benchmarks use
# them too) and the benchmarks keep the build's optimisation.
set(VARNEX_TEST_PROGRAM_OPTIONS "" CACHE STRING "Compile options of the test programs' own sources")

# The compile options <target> gets beyond the build type's, in <out>.
function(varnex_own_compile_options target out)
    get_target_property(type ${target} TYPE)
    get_target_property(folder ${target} SOURCE_DIR)
    set(options)
    if(VARNEX_SANITIZE AND NOT type STREQUAL "EXECUTABLE"
        AND folder MATCHES "^${PROJECT_SOURCE_DIR}/client/")
        set(options ${VARNEX_SANITIZED_LIBRARY_OPTIONS})
    elseif(type STREQUAL "EXECUTABLE" AND folder MATCHES "^${PROJECT_SOURCE_DIR}/tests/")
        separate_arguments(options UNIX_COMMAND "${VARNEX_TEST_PROGRAM_OPTIONS}")
    endif()
    set(${out} ${options} PARENT_SCOPE)
endfunction()

function(varnex_speed_up_target target kinds_in_use)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$"
    )
        return()
    endif()
    get_target_property(imported ${target} IMPORTED)
    if(imported)
        return()
    endif()
    varnex_own_source_count(${target} count)
    varnex_own_compile_options(${target} options)
    if(options)
        target_compile_options(${target} PRIVATE ${options})
    endif()
    if(VARNEX_PRECOMPILED_HEADERS AND count GREATER_EQUAL 1)
        varnex_precompiled_header_kind(${target} kind)
        string(REPLACE ";" "," kind_key "${kind}")
        if(kind AND kind_key IN_LIST kinds_in_use)
            varnex_precompiled_header_host("${kind}" host)
            target_precompile_headers(${target} REUSE_FROM ${host})
        endif()
    endif()
    varnex_unity_target(${target} unity)
    if(unity)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON
            UNITY_BUILD_BATCH_SIZE ${VARNEX_UNITY_BATCH_SIZE})
    endif()
endfunction()

# The targets made in <folder> and the folders below it, appended to the list <out>.
function(varnex_targets_below folder out)
    get_property(made DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    set(below ${${out}} ${made})
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
        varnex_targets_below(${subfolder} below)
    endforeach()
    set(${out} ${below} PARENT_SCOPE)
endfunction()

# Applies varnex_speed_up_target to every target made in <folder> and the folders below it. A
# kind's header is precompiled only when its targets take six or more compiler runs in all: it
# costs about as much to build as four or five runs save with it.
set(VARNEX_PCH_MINIMUM_UNITS 6)
function(varnex_speed_up_folder folder)
    set(targets)
    varnex_targets_below(${folder} targets)
    set(kinds_in_use)
    if(VARNEX_PRECOMPILED_HEADERS)
        set(keys)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$")
                varnex_precompiled_header_kind(${target} kind)
                if(kind)
                    string(REPLACE ";" "," key "${kind}")
                    string(MD5 id "${key}")
                    varnex_compile_units(${target} units)
                    if(NOT DEFINED units_${id})
                        set(units_${id} 0)
                        list(APPEND keys ${key})
                    endif()
                    math(EXPR units_${id} "${units_${id}} + ${units}")
                endif()
            endif()
        endforeach()
        foreach(key IN LISTS keys)
            string(MD5 id "${key}")
            if(units_${id} GREATER_EQUAL VARNEX_PCH_MINIMUM_UNITS)
                list(APPEND kinds_in_use ${key})
            endif()
        endforeach()
    endif()
    foreach(target IN LISTS targets)
        varnex_speed_up_target(${target} "${kinds_in_use}")
    endforeach()
endfunction()
