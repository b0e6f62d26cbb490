# movepred train: a selection changed after some records applies to the records after it, counted afresh.
# The record has 5 positions: every second gives 3, every one 5, a file named twice counts twice, and a
# group counts across its files (every second of 10 positions is 5, not 3 + 3).
set(game ${CMAKE_CURRENT_LIST_DIR}/../data/records/golden_game.csa)
foreach(case "3;--every;2;${game}"
             "13;--every;2;${game};--every;1;${game};${game}"
             "15;${game};--every;2;${game};${game};--every;1;${game}")
  list(POP_FRONT case want)
  execute_process(COMMAND ${MOVEPRED} train --out ${DIR}/groups.pm --iterations 1 ${case}
                  RESULT_VARIABLE r OUTPUT_VARIABLE out ERROR_QUIET)
  if(NOT r EQUAL 0 OR NOT out MATCHES "positions ${want} missed 0 samples ${want} ")
    message(FATAL_ERROR "train ${case}: ${r} ${out}")
  endif()
endforeach()
# A selection after the last record would select nothing: refused.
execute_process(COMMAND ${MOVEPRED} train --out ${DIR}/groups.pm --iterations 1 ${game} --every 2
                RESULT_VARIABLE r ERROR_VARIABLE err)
if(NOT r EQUAL 2 OR NOT err MATCHES "usage: movepred train")
  message(FATAL_ERROR "trailing selection: ${r} ${err}")
endif()
