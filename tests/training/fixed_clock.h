#pragma once
// The training tests' progress clock: 14 March, noon local time, so dates read "03/14".
#include <ctime>

inline std::time_t march_14() {
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 2;
    t.tm_mday = 14;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return std::mktime(&t);
}
