// Process-wide search state for the tests until the Searcher's own definitions are merged.
#include "search/searcher.h"

stop_byte stop_flag;
reply_table counter_moves;
reply_table followup_moves;
search_settings current_search;
