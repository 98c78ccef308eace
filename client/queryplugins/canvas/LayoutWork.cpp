/*
 * Gives every caller the same set of counters, made with zero counts on first use.
 */
#include "canvas/LayoutWork.h"

LayoutWork& layoutWork()
{
    static LayoutWork work;
    return work;
}
