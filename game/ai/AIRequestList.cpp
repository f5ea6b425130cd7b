// A task's unit-request list.
#include "AIRequestList.h"

#include "AIRecordIO.h"

void CAIRequestList::AddFirst(CAIRequest* /*pNode*/) {}

bool CAIRequestList::RemoveSpec(int /*nSpec*/) { return false; }

void CAIRequestList::Unlink(CAIRequest* /*pNode*/) {}

bool CAIRequestList::Contains(int /*nSpec*/) const { return false; }

void CAIRequestList::Free() {}

void CAIRequestList::Save(CAIRecordWriter& /*out*/) const {}

bool CAIRequestList::Load(CAIRecordReader& in) { return !in.Failed(); }

bool ReadFourWords(int32_t* /*pBlock*/, CAIRecordReader& in) { return !in.Failed(); }
