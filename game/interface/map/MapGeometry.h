// The small geometry and vector functions the top-down map shares between its operations,
// its pre-render and its drawing passes: the map's extent, rectangle tests, the landscape
// tile under a point, the matrices that place a ping or undo a marker's placement, the map's
// projection, the ping quad, the 2D points of the scroll filters and the circle points of the
// resource discs. Matrices are in the Direct3D order (row vectors; in A x B, A acts first).
#pragma once

#include "3dmath.h"

#include <cstddef>
#include <deque>
#include <vector>

class C3DObject;
class CGameObject;

// A point of the map's plane: (x, z) of the world, or a tap of a filter.
struct Point2 {
    float x = 0.0f, y = 0.0f;
    Point2() = default;
    Point2(float fx, float fy) : x(fx), y(fy) {}
    Point2& operator+=(const Point2& p)
    {
        x += p.x;
        y += p.y;
        return *this;
    }
};
// The length of a 2D point.
float Point2Length(const Point2& p);

// Where and how large a ping is drawn, as whoever adds the ping gives it.
struct PingInfo {
    float fScale = 1.0f;
    Vec3 vPosition;
    Vec3 vRotation;   // angles in radians; the drawing reads the y angle only
};

// The placement of a drawn marker: its size, position and angles.
struct Topdown_Placement {
    float fSize = 1.0f;
    Vec3 vPosition;
    Vec3 vRotation;
};

// The corners of the unit ping quad in the x-z plane and their texture coordinates, drawn
// as a four-vertex fan.
extern const Vec3 g_vPingQuad[4];
extern const Point2 g_vPingQuadUV[4];

// The landscape's width (maximum x minus minimum x of its box); 3000 without a landscape.
float GetMapExtent();
// rect = {minimum x, maximum x, minimum z, maximum z}, pt = (x, z); bounds included.
bool IsPointInRect(const float rect[4], const float pt[2]);
// The object's x and z; (0, 0) for no object.
float* GetObjectXZ(float out[2], const CGameObject* pObject);
float FloatAbs(float f);
// The landscape tile under the point: the landscape is cut into 8 x 8 cells of its width,
// row by row in z, clamped at the borders. A landscape of fewer tiles gives its last one for
// the cells past its end; false (*ppTile null) only when there is no tile at all.
bool GetLandscapeTileAt(const Vec3* pPoint, C3DObject** ppTile);
// The x and z of a camera's heading (the third row of its camera matrix) normalised in the
// x-z plane; (0, 1) when the heading is vertical or not finite.
Point2 GetHeadingXZ(const C3DMatrix& camera);
// The rotations about x and about y by a (Direct3D's: about y the first row is (cos, 0, -sin)).
C3DMatrix MatrixRotationX(float a);
C3DMatrix MatrixRotationY(float a);
// The world matrix of a ping: Scale(fSize x scale) x RotY(fRotation + the y angle) x
// Translate(position).
C3DMatrix* Combine2(C3DMatrix* pOut, const PingInfo* pInfo, float fSize, float fRotation);
// The matrix that takes a world point into the frame of a placed marker: minus its position,
// turned back by its angles, divided by its size (a size of 0 keeps the scale at 1).
C3DMatrix* MakeInverseTransform(C3DMatrix* pOut, const Topdown_Placement* pPlacement);
// The map's orthographic projection: 2 / width, 2 / height, 1 / far on the diagonal and 1
// in the corner (the near value is not used). A width, height or far of 0 gives 0 on its
// place of the diagonal instead of an infinity.
C3DMatrix* MakeOrthoProjection(C3DMatrix* pOut, float fNear, float fFar, float fWidth, float fHeight);
// Sets the program-wide flag that makes the next pre-render of a map build its scroll
// filters (the reset of the game globals calls it between matches).
void RearmTopdownFilters();
// The flag, and clearing it once the filters are built.
bool TopdownFiltersDue();
void ClearTopdownFiltersDue();

// The map's vector functions.

// Identity with the translation row (x, y, z).
C3DMatrix* MatrixTranslation(C3DMatrix* pOut, float x, float y, float z);
// (a.x b.x, a.y b.y).
Point2* Point2_Multiply(Point2* pOut, const Point2& a, const Point2& b);
// A function object adding a fixed offset to a point.
struct Point2_Offset {
    float dx = 0.0f, dy = 0.0f;
    Point2* operator()(Point2* pOut, const Point2& p) const
    {
        pOut->x = p.x + dx;
        pOut->y = p.y + dy;
        return pOut;
    }
};
// A function object lifting a point of the plane to a height: (x, h, y).
struct Point2_Lift {
    float h = 0.0f;
    Vec3* operator()(Vec3* pOut, const Point2& p) const
    {
        *pOut = Vec3(p.x, h, p.y);
        return pOut;
    }
};
using PointQueue = std::deque<Point2>;
using FloatQueue = std::deque<float>;
// Both coordinates of every point (every float) of the range times the factor, in place;
// returns the end of the range.
PointQueue::iterator Scale_Points(PointQueue::iterator first, PointQueue::iterator last, float fFactor);
FloatQueue::iterator Scale_Floats(FloatQueue::iterator first, FloatQueue::iterator last, float fFactor);
// fInit plus the sum of the products in step (the second range as long as the first).
float Inner_Product(FloatQueue::const_iterator first, FloatQueue::const_iterator last,
                    FloatQueue::const_iterator first2, float fInit);
// The same for points, component by component (Point2_Multiply of the taps in step).
Point2 Inner_Product(PointQueue::const_iterator first, PointQueue::const_iterator last,
                     PointQueue::const_iterator first2, Point2 init);
// n times: the value appended at the back and the front dropped (the length stays; n past it
// leaves the queue filled with the value).
void Shift_History(FloatQueue* pQueue, size_t n, float fValue);
void Shift_History(PointQueue* pQueue, size_t n, const Point2& value);
// Appends (r sin(2 pi a), r cos(2 pi a)) for a = a0, a0 + d, ...: (a1 - a0) / d rounded to
// the nearest whole number of points (none when that is 0 or less, or not finite).
std::vector<Point2>* Append_Circle_Points(std::vector<Point2>* pOut, float r, float a0, float a1, float d);
