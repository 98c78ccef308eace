#include "sketcher/SketcherToolBase.h"
#include "chemistry/Atom.h"
