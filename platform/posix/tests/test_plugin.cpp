// A library for the loading tests, with one entry point.
#include "platform/export.h"

KTR_EXPORT int KtrTestAnswer() { return 42; }
