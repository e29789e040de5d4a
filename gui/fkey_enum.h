#pragma once
// The soft-key ids live with the display component.

#include "gui/display/fkey_enum.h"
