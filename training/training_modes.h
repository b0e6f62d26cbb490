#pragma once
// The commands of the training modes that choose a problem or level in a dialog and play it as a game.
#include "training/hundred_levels_records.h"
#include "training/rokudan_records.h"
#include "training/tsume_dojo_records.h"

struct training_host;

// Command 40140 in view mode 0: the dialog, then the chosen problem played from after its revealed hints.
// Returns the problem row of the game started, -1 when none started.
int RunTsumeDojo(training_host& host);

// Command 40203 in view mode 0: the dialog, then an even game against the chosen level with the human's side
// drawn at random. Returns the level 1..100 of the game started (its human side word in *human_side), 0 when
// none started.
int RunHundredLevels(training_host& host, int* human_side);

// Command 40175 in view mode 0: the dialog, then the chosen position played on against the engine at
// seven-dan strength. Returns the problem row of the game started, -1 when none started.
int RunRokudan(training_host& host);
