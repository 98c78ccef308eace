#include "query/Visitor.h"

namespace corvane {

// Out of line so that the type information is emitted once, in this library.
Visitor::~Visitor() = default;

} // namespace corvane
