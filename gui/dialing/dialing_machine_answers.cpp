// What the state machine tells the dialling.

#include "gui/dialing/dialing.h"

void gui_dialing::machine_answers::typed_texts_cleared() { dialing_.dial_text.clear(); }
