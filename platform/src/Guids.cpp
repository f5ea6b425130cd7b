/*
 * Defines the interface identifier of IUnknown as a constant other code links to.
 */
#include "win/windows.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
