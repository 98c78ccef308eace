# RDKit from Debian's librdkit-dev, which ships no CMake package: headers under
# /usr/include/rdkit and one shared library per module. Gives the imported interface target
# third_party::rdkit with the modules the toolkit layer and its reference tests use.
find_path(RDKit_INCLUDE_DIR GraphMol/RDKitBase.h PATH_SUFFIXES rdkit REQUIRED)

set(RDKIT_MODULES
    ChemReactions
    CIPLabeler
    Depictor
    FileParsers
    GraphMol
    RDGeneral
    RDGeometryLib
    SmilesParse
    SubstructMatch
)
set(RDKIT_LIBRARIES)
foreach(module IN LISTS RDKIT_MODULES)
    find_library(RDKit_${module}_LIBRARY NAMES RDKit${module} REQUIRED)
    list(APPEND RDKIT_LIBRARIES ${RDKit_${module}_LIBRARY})
endforeach()

add_library(varnex_rdkit INTERFACE IMPORTED GLOBAL)
target_include_directories(varnex_rdkit SYSTEM INTERFACE ${RDKit_INCLUDE_DIR})
target_link_libraries(varnex_rdkit INTERFACE ${RDKIT_LIBRARIES} Boost::boost)
add_library(third_party::rdkit ALIAS varnex_rdkit)
