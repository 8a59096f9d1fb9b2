/*
 * Checks that an exception keeps its own message while holding the one that caused it, reachable
 * through InnerException with message and class name intact, also for a database error class, and
 * that QorAssert throws EAssertionFailed when its condition is false.
 */
#include "common/Exception.h"

#include <gtest/gtest.h>

TEST(Exception, CarriesMessageClassAndInner)
{
    EConvertError inner("bad number");
    Exception outer("could not read", inner);
    EXPECT_EQ(outer.Message(), "could not read");
    ASSERT_NE(outer.InnerException(), nullptr);
    EXPECT_EQ(outer.InnerException()->Message(), "bad number");
    EXPECT_EQ(outer.InnerException()->ClassName(), "EConvertError");
    EXPECT_STREQ(inner.what(), "bad number");
    EXPECT_THROW(QorAssert(false, "x"), EAssertionFailed);
}

TEST(Exception, DeclaredClassesCarryAnInner)
{
    EConvertError inner("no such table");
    EDatabaseError outer("yolDatabase.OpenQuery error: no such table", inner);
    EXPECT_EQ(outer.ClassName(), "EDatabaseError");
    ASSERT_NE(outer.InnerException(), nullptr);
    EXPECT_EQ(outer.InnerException()->Message(), "no such table");
}
