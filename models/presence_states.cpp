#include "models/presence_states.h"

const char* const presence_state_names::kPlain[15] = {
    "None", "Unknown", "Available", "Inactive", "Busy", "UrgentInterruptionsOnly", "InACall", "InAMmeeting",
    "Holding", "Dnd", "BeRightBack", "Away", "Offline", "Group", "MaxPresenceState"};
const char* const presence_state_names::kQualified[15] = {
    "PresenceState::None",        "PresenceState::Unknown",     "PresenceState::Available",
    "PresenceState::Inactive",    "PresenceState::Busy",        "PresenceState::UrgentInterruptionsOnly",
    "PresenceState::InACall",     "PresenceState::InAMmeeting", "PresenceState::Holding",
    "PresenceState::Dnd",         "PresenceState::BeRightBack", "PresenceState::Away",
    "PresenceState::Offline",     "PresenceState::Group",       "PresenceState::MaxPresenceState"};

const char* const agent_state_names::kPlain[6] = {"loggedOn", "loggedOff", "ready", "notReady", "workingAfterCall",
                                                   "maxAgendState"};
const char* const agent_state_names::kQualified[6] = {
    "AgentState::loggedOn", "AgentState::loggedOff",        "AgentState::ready",
    "AgentState::notReady", "AgentState::workingAfterCall", "AgentState::maxAgendState"};
