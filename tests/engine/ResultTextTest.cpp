#include "engine/ResultText.h"

#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

uint64_t FileTimeOf(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    return static_cast<uint64_t>(::timegm(&t) + platform::FileTimeEpochOffset) * 10000000ULL;
}

} // namespace

// Times the file time of other systems cannot hold are shown as unknown, not as a wrong date.
TEST(ResultText, DatesOutsideTheFileTimeRange) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    struct TCase {
        uint64_t fileTime;
        const char* date;
    } cases[] = {
        {0, ""}, // before 1601 or not given
        {FileTimeOf(1601, 1, 2), "1601-01-02"},
        {FileTimeOf(2024, 2, 29), "2024-02-29"},
        {FileTimeOf(30827, 12, 31), "30827-12-31"},
        {FileTimeOf(30828, 1, 1), ""},
        {UINT64_MAX, ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(DateText(c.fileTime, false), c.date) << c.fileTime;
    EXPECT_EQ(DateText(FileTimeOf(2024, 2, 29), true), "2024-02-29  12:00");
}
