#include "search/search_state.h"

#include "platform/errors.h"

thread_local constinit const search_state* bound_search_state = nullptr;

void no_bound_search() { throw hayateban_error("the search runs on a thread without a Searcher's state bound"); }
