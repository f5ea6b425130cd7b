// Sorting (object id, key) pairs by key. Equal keys end in the order these exact steps
// give, and the simulation acts on that order: every machine of a match must sort with
// QuickSortByKey followed by InsertionSortByKey, never with another algorithm.
#pragma once

#include <cstdint>

struct OiKey {
    uint16_t oi;
    int32_t key;
};

// Partial sort: runs of up to 10 records are left for the insertion pass.
void QuickSortByKey(OiKey* pItems, int nCount);
// The pass that always follows QuickSortByKey over the whole array.
void InsertionSortByKey(OiKey* pItems, int nCount);
