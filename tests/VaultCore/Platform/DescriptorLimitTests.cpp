// The descriptor limit the program raises at start, on this test process's own limit.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "Platform/DescriptorLimit.h"

namespace drovane {
namespace {

// Puts the process's limit back as it was, whatever the test did to it.
struct SavedLimit {
    SavedLimit() { ::getrlimit(RLIMIT_NOFILE, &saved); }
    ~SavedLimit() { ::setrlimit(RLIMIT_NOFILE, &saved); }
    rlimit saved{};
};

TEST(DescriptorLimit, RaisesTheSoftLimitToTheHardOne) {
    SavedLimit restore;
    const rlim_t hard = restore.saved.rlim_max;
    for (const rlim_t soft : {rlim_t{64}, hard / 2, hard}) {
        SCOPED_TRACE(soft);
        const rlimit lowered{soft, hard};
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        EXPECT_EQ(DescriptorLimit::raiseToHardLimit(), hard);
        rlimit now{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
        EXPECT_EQ(now.rlim_cur, hard);
        EXPECT_EQ(now.rlim_max, hard) << "the hard limit stays";
    }
}

}  // namespace
}  // namespace drovane
