# Third-party dependencies, all from Debian 12 packages (scripts/deps.sh installs them).
find_package(Boost 1.74 REQUIRED COMPONENTS serialization graph regex date_time)
find_package(Eigen3 3.4 REQUIRED NO_MODULE)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core)
if(VARNEX_WIDGETS)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Gui Widgets Concurrent Svg Test)
    include(${CMAKE_CURRENT_LIST_DIR}/Python.cmake)
endif()

if(VARNEX_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()
if(VARNEX_BENCHMARKS AND NOT VARNEX_SANITIZE)
    find_package(benchmark REQUIRED)
endif()

# Boost headers used across the model libraries (uuid, lexical_cast, tokenizer, optional, tribool).
add_library(varnex_boost INTERFACE)
target_link_libraries(varnex_boost INTERFACE Boost::boost Boost::serialization)
add_library(third_party::boost ALIAS varnex_boost)

include(${CMAKE_CURRENT_LIST_DIR}/RDKit.cmake)
