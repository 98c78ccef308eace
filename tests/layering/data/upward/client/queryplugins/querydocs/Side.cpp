#include "canvas/GraphicsAtom.h"
#include "utilsqt/FileDialogs.h"
