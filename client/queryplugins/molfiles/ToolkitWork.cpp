/*
 * Holds the single set of counters, built on the first call.
 */
#include "molfiles/ToolkitWork.h"

ToolkitWork& toolkitWork()
{
    static ToolkitWork work;
    return work;
}
