#include "chemistry/Elements.h"
#include "toolkit/Molecule.h"
