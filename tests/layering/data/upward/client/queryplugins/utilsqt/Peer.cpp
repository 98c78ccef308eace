#include "querydocs/Query.h"
