// The Delaunay triangulation of points in the plane, by a sweep line in increasing y: the
// beach line of Voronoi half-edges is an x-ordered list, the pending Voronoi vertices wait in
// a y-ordered queue, and every Voronoi vertex found gives the triangle of the three sites
// around it. The night lights triangulate the ground positions of their sources with it.
// Main thread only; every block the sweep takes is freed before it returns.
#pragma once

#include <cstdint>

// The input is the run of floats pFirst .. pLast: x0, y0, x1, y1, ... (an odd float at the
// end takes no part). Without a point nothing is done and *pnTriangles keeps its value.
// Otherwise *pnTriangles starts at 0 and each triangle found writes three site numbers (the
// points' indices in the input) at pTriangles, which has room for nRoom triangles: the sweep
// stops once that room is full. Of equal points only the first in sweep order (the lowest
// index among them) takes part, and points with an infinite or undefined coordinate take none.
void Triangulate(const float* pFirst, const float* pLast, int32_t* pnTriangles, int32_t* pTriangles, int32_t nRoom);
