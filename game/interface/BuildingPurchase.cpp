#include "interface/BuildingPurchase.h"

void BuyPlacedBuilding(const Vec3&, const Vec3&, uint32_t) {}
