// The formation editor's edits of a formation: choosing, moving, turning, sizing and deleting
// its shapes, and the points of its thumbnail.
#include "plans/Formation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kNoPick = 100000.0f;
constexpr int kThumbnailHalf = 12;

// Every edit of the drawing takes the slots away and leaves the formation to be saved again.
void MarkEdited(CFormation* pFormation)
{
    pFormation->slots.clear();
    pFormation->nLeaderSlot = -1;
    pFormation->bSaved = false;
}

} // namespace

int CFormation::PickShape(float x, float y) const
{
    // The placed points are where the player sees the shape, whatever its position, scale and
    // angle: the shape with a point nearest the click is the one he meant.
    int nBest = -1;
    float fBest = kNoPick;
    for (size_t i = 0; i < shapes.size(); ++i) {
        const float d = shapes[i].MinDistanceTo(x, y);
        if (d < fBest || nBest < 0) {
            fBest = d;
            nBest = int(i);
        }
    }
    return nBest;
}

void CFormation::SelectShapeAt(float x, float y)
{
    nSelectedShape = PickShape(x, y);
    MarkEdited(this);
}

CFormationShape* CFormation::SelectedShape()
{
    if (nSelectedShape < 0 || size_t(nSelectedShape) >= shapes.size()) return nullptr;
    return &shapes[size_t(nSelectedShape)];
}

void CFormation::DeleteSelectedShape()
{
    if (SelectedShape()) shapes.erase(shapes.begin() + nSelectedShape);
    nSelectedShape = -1;
    MarkEdited(this);
}

void CFormation::MoveSelectedShape(float dx, float dy)
{
    if (CFormationShape* p = SelectedShape()) {
        p->record.x += dx;
        p->record.y += dy;
        p->Rebuild();
    }
    MarkEdited(this);
}

void CFormation::SetSelectedShapeAngle(float fAngle)
{
    if (CFormationShape* p = SelectedShape()) {
        p->record.fAngle = fAngle;
        p->Rebuild();
    }
    MarkEdited(this);
}

void CFormation::SetSelectedShapeScale(float fScaleX, float fScaleY)
{
    if (CFormationShape* p = SelectedShape()) {
        p->record.fScaleX = fScaleX;
        p->record.fScaleY = fScaleY;
        p->Rebuild();
    }
    MarkEdited(this);
}

std::vector<std::pair<int, int>> CFormation::ThumbnailPixels() const
{
    float fMinX = 10000.0f, fMinY = 10000.0f, fMaxX = -10000.0f, fMaxY = -10000.0f;
    for (const CFormationShape& shape : shapes)
        for (const ShapePoint& p : shape.points) {
            fMinX = std::min(fMinX, p.x);
            fMinY = std::min(fMinY, p.y);
            fMaxX = std::max(fMaxX, p.x);
            fMaxY = std::max(fMaxY, p.y);
        }
    std::vector<std::pair<int, int>> out;
    const float fExtent = std::max(fMaxX - fMinX, fMaxY - fMinY);
    // Points that all coincide have no extent: they are drawn at their own size.
    const float f = fExtent > 0.0f ? float(kThumbnailHalf) / fExtent : 1.0f;
    for (const CFormationShape& shape : shapes)
        for (size_t i = 2; i < shape.points.size(); i += 3) {
            const float px = shape.points[i].x * f + float(kThumbnailHalf);
            const float py = shape.points[i].y * f + float(kThumbnailHalf);
            // A point too far for a pixel is left out rather than wrapped.
            if (!(std::fabs(px) < 30000.0f) || !(std::fabs(py) < 30000.0f)) continue;
            out.emplace_back(int(px), int(py));
        }
    return out;
}
