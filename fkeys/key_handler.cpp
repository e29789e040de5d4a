#include "fkeys/key_handler.h"

#include "core/pending.h"

KeyHandler::KeyHandler() { PENDING("KeyHandler::KeyHandler"); }
void KeyHandler::RunAction(const str&) { PENDING("KeyHandler::RunAction"); }
