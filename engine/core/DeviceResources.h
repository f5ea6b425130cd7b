// The engine's side of the resource templates: the process's one resource manager, the
// current selection of the device enumeration the manager keys its sets by, and the
// services (result word, reports, debug stream) the templates write through.
#pragma once

#include "Direct3DDevice.h"

#include "ResourceManager.h"

// The manager of the process, registered in g_pResourceManager at start.
extern tre::_Resource_Manager g_ResourceManager;

// The display driver and Direct3D device chosen at display set-up; 0x81000001 and no
// records when no Direct3D device has been chosen.
HRESULT GetCurrentDeviceSelection(const std::string** ppDriverName, const D3DDeviceEntry** ppDevice);
