// What every kind that packs up into a construction truck shares (buildings, deployable
// units): the fold animation on a model, the truck kind's fold model, and the truck born in
// the packed object's place.
#pragma once

#include <cstdint>

class C3DModel;
class C3DObject;
class CGameObject;
class ConstructionTruck;

// The node shows the fold model (when given) and its model controller, if any, plays once
// backwards from now, or from one slice later in a network game.
void StartPackUpFold(C3DObject* pNode, C3DModel* pFoldModel);
// Moves the node's model controller on to the game time; true once it has stopped (at once
// without a controller).
bool IsPackUpFoldDone(C3DObject* pNode);
// The model the owner's construction truck kind folds on: its second model, else its own;
// null when the owner has no truck kind.
C3DModel* GetTruckFoldModel(int nPlayer);
// A new object index of the owner and the birth of the packed object's own unit record,
// whose packed form is a construction truck carrying it: the truck takes the object's
// transform, is marked packed and gets the object's share of hit points (a share of 0
// counts as whole). Null when no index is free or no truck could be born.
ConstructionTruck* BirthPackedTruck(CGameObject* pFrom);
