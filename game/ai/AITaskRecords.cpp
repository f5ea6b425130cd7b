// Computer-player task records in saved games.
#include "AITask.h"

#include "AIRecordIO.h"

void CAITask::Save(CAIRecordWriter& /*out*/) const {}

bool CAITask::Load(CAIRecordReader& in) { return !in.Failed(); }

void CAITask::SaveLinks(CAIRecordWriter& /*out*/) const {}

bool CAITask::LoadLinks(CAIRecordReader& in) { return !in.Failed(); }

void CAIAirTask::Save(CAIRecordWriter& /*out*/) const {}

bool CAIAirTask::Load(CAIRecordReader& in) { return !in.Failed(); }

void CAIPostTask::Save(CAIRecordWriter& /*out*/) const {}

bool CAIPostTask::Load(CAIRecordReader& in) { return !in.Failed(); }

bool CAITaskChain::Load(CAIRecordReader& in) { return !in.Failed(); }

bool CAITaskChain::LoadTasks(CAIRecordReader& in) { return !in.Failed(); }

bool CAITaskChain::LoadLinks(CAIRecordReader& in) { return !in.Failed(); }

void CAITaskChain::Save(CAIRecordWriter& /*out*/) const {}

void CAITaskChain::SaveLinks(CAIRecordWriter& /*out*/) const {}

bool CAITaskRefList::Load(CAIRecordReader& in) { return !in.Failed(); }

bool CAITaskRefList::LoadLinks(CAIRecordReader& in) { return !in.Failed(); }

void CAITaskRefList::Save(CAIRecordWriter& /*out*/) const {}

void CAITaskRefList::SaveLinks(CAIRecordWriter& /*out*/) const {}

bool LoadAITaskCounts(CAIRecordReader& in) { return !in.Failed(); }

void SaveAITaskCounts(CAIRecordWriter& /*out*/) {}
