#include "Framework/CString.h"

#include <gtest/gtest.h>

TEST(CString, FormatIsTypeSafe) {
    CString name("Home");
    CString s;
    s.Format("%s_%02d", name, 7);
    EXPECT_EQ(s, "Home_07");
    s.Format("%d%%", 5);
    EXPECT_EQ(s, "5%");
    EXPECT_THROW(s.Format("%d", name), fmt::format_error);
}
