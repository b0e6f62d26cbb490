#pragma once
// The mate-problem dojo's command and its share of the game's end.
#include "training/tsume_dojo_records.h"

class training_host;

// Command 40140 in view mode 0: the dialog, then the chosen problem played from after its revealed hints.
// Returns the problem row of the game started, -1 when none started.
int RunTsumeDojo(training_host& host);
