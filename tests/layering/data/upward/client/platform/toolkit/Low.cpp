#include "chemistry/Atom.h"
#include "smiles/Reader.h"
