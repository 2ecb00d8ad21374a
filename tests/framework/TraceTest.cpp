#include "framework/Trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Sets TZ for the test and restores it afterwards.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone) {
        const char* previous = std::getenv("TZ");
        hadPrevious_ = previous != nullptr;
        if (previous)
            previous_ = previous;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZoneScope() {
        if (hadPrevious_)
            setenv("TZ", previous_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadPrevious_ = false;
    std::string previous_;
};

TEST(TraceTimestamp, EndsWithTheUtcOffset) {
    struct Case {
        const char* zone;
        const char* suffix;
    };
    // POSIX zones count west as positive: "XXX-1" is one hour east of UTC.
    const Case cases[] = {
        {"XXX-1", "+0100"}, {"XXX5:30", "-0530"}, {"UTC0", "+0000"}, {"XXX-14", "+1400"}, {"XXX12", "-1200"},
    };
    for (const Case& c : cases) {
        TimeZoneScope zone(c.zone);
        const std::string stamp = TraceTimestamp();
        // "%Y%m%d %H:%M " then the sign and four digits.
        ASSERT_EQ(stamp.size(), 20u) << stamp;
        EXPECT_EQ(stamp.substr(8, 1), " ");
        EXPECT_EQ(stamp.substr(11, 1), ":");
        EXPECT_EQ(stamp.substr(15), c.suffix) << c.zone;
    }
}

} // namespace
