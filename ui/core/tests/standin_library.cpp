// A library that is only loaded: it stands in for the status monitor's
// libraries in a test driver folder.
#include "platform/export.h"

KTR_EXPORT int StandInLoaded() { return 1; }
