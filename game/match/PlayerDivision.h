// The career's division moved to the campaign (campaign/Career.h); this name stays for the
// in-game interface's options until its next change includes the campaign's header itself.
#pragma once

#include "campaign/Career.h"
