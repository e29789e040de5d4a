#pragma once
// Default codec priority lists of the identities.

class settings;

// Fills every empty codec_priority_list element with the default list.
void reset_codec_priority_lists(settings& set, int codec);
