// Command 108 in the dispatcher's tables: its row (22 bytes, the unit the sender may order)
// with its own check, and its handler.
#include "interface/CommandPanel.h"
#include "match/OrderGroups.h"

namespace {

const OrderHandler kHandlers[] = {
    {CMD_PANEL_COMMAND, OnCommandJoinGroup},
};

CommandRule JoinGroupRule()
{
    CommandRule rule;
    rule.nType = CMD_PANEL_COMMAND;
    rule.shape = CommandShape::Fixed;
    rule.nSize = kJoinGroupSize;
    rule.nObjectOffset = 12;
    rule.pfnCheck = CheckJoinGroupCommand;
    return rule;
}

const CommandRule kRules[] = {JoinGroupRule()};

} // namespace

OrderGroup JoinGroupOrderGroup() { return {kHandlers, kRules}; }
