#!/bin/bash
# The opening modes hold the content a user expects, counted in the laid-out program folder: at least 40
# lessons with at least 12 in each course (i, f, k), at least 120 dojo positions, at least 150 opening-quiz
# problems (each a named opening's standard move that two outside engines both have within reach of their best) and at least 240 next-move battle
# problems (those both outside engines confirm, the second move named one a player weighs; the battle's table takes up to 320).
set -u
program=$1
failed=0
count() { find "$program/$1" -name "$2" -type f | wc -l; }
at_least() {
  if [ "$2" -lt "$3" ]; then echo "$1: $2, fewer than $3"; failed=1; else echo "$1: $2"; fi
}
at_least lessons "$(count kouza '*.kif')" 40
for course in i f k; do at_least "lessons of course $course" "$(count kouza "$course*-*.kif")" 12; done
at_least "dojo positions" "$(count dojo '*.kif')" 120
at_least "opening quiz problems" "$(count josekitsugi '*.kif')" 150
at_least "next-move battle" "$(count ittebattle '*.kif')" 240
exit $failed
