// What the map draws and the library of its markers, until their own files exist: the map
// draws nothing and has no markers, shapes or ping styles, and every player is white. The
// files that build the drawing and the marker library replace this one.
#include "interface/map/TopdownMap.h"

int _Topdown_Map::Render() { return 0; }
void _Topdown_Map::BuildMarkerLibrary() {}
