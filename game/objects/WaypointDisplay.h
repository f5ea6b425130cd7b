// Waypoint lines: chains of path segments drawn as glowing ribbons that scroll along the
// path and always face the camera, and the resources they share with the rally markers
// (the waypoint model and the material of the "Waypoint.bmp" texture).
#pragma once

#include "3DObject.h"
#include "Material.h"
#include "MaterialDesc.h"

#include <cstdint>
#include <list>

class C3DModel;

extern C3DModel* g_pWaypointModel;
// Top of the waypoint model; lines are drawn this high over the ground.
extern float g_fWaypointHeight;
extern CMaterialDesc* g_pWaypointMaterialDesc;
extern CMaterial* g_pWaypointMaterial;

// Creates the shared resources while a level loads; frees them at the match's end.
void LoadWaypointResources();
void FreeWaypointResources();

struct WaypointSegment {
    Vec3 vStart;
    Vec3 vEnd;
    float fTextureLength = 0.0f;   // texture repeats along the segment
    Vec3 vDirection;               // unit vector from start to end
};

class CWaypointDisplay : public C3DObject {
public:
    typedef WaypointSegment* SegmentHandle;

    // An empty display in a packed colour (red in the low byte). The shared resources
    // must be loaded first.
    explicit CWaypointDisplay(uint32_t dwColour);
    ~CWaypointDisplay() override;

    int Render() override;

    // Appends a segment from the last point to pos; the first point makes a segment of
    // length zero that only marks where the line begins.
    SegmentHandle AddPoint(const Vec3* pPos);
    // Moves the end of the segment (and the start of the next one); null does nothing.
    void MovePoint(SegmentHandle hSegment, const Vec3* pPos);
    static void ComputeSegment(WaypointSegment* pSegment);

    int GetSegmentCount() const { return m_nSegments; }
    const std::list<WaypointSegment>& GetSegments() const { return m_Segments; }

    CMaterialDesc m_MaterialDesc;
    CMaterial m_Material;
    std::list<WaypointSegment> m_Segments;
    int32_t m_nSegments = 0;
};

// The texture offset of the ribbons at a game time: two repeats per second.
float WaypointScroll(uint32_t dwGameTime);
