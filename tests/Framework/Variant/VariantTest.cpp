/*
 * Checks _variant_t. Constructors pick the type from the C++ value, and integers take the 32-bit
 * type when they fit and the 64-bit type otherwise. Typed getters throw _com_error with
 * DISP_E_TYPEMISMATCH instead of converting, and equality requires the same type as well as the
 * same value.
 */
#include "Framework/ComError.h"
#include "Framework/Variant.h"

#include <gtest/gtest.h>

#include <climits>

TEST(Variant, ConstructionPicksTheType) {
    // 2147483648 is one past the 32-bit maximum and -2147483649 one below the minimum, so both go
    // to VT_I8, as do unsigned values above 2147483647. A null COleDateTime becomes VT_NULL, and a
    // null char pointer becomes an empty VT_BSTR.
    const struct {
        _variant_t value;
        VARTYPE type;
    } cases[] = {
        {_variant_t(), VT_EMPTY},
        {_variant_t::Null(), VT_NULL},
        {_variant_t(true), VT_BOOL},
        {_variant_t(-7), VT_I4},
        {_variant_t(2147483647L), VT_I4},
        {_variant_t(-2147483648L), VT_I4},
        {_variant_t(2147483648L), VT_I8},
        {_variant_t(-2147483649L), VT_I8},
        {_variant_t(5LL), VT_I8},
        {_variant_t(2147483647u), VT_I4},
        {_variant_t(2147483648u), VT_I8},
        {_variant_t(UINT_MAX), VT_I8},
        {_variant_t(1.5), VT_R8},
        {_variant_t(COleDateTime(2024, 1, 2, 3, 4, 5)), VT_DATE},
        {_variant_t(COleDateTime::Null()), VT_NULL},
        {_variant_t::FromDate(-1.25), VT_DATE},
        {_variant_t("text"), VT_BSTR},
        {_variant_t(static_cast<const char*>(nullptr)), VT_BSTR},
        {_variant_t(CString("text")), VT_BSTR},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.GetType(), c.type) << "expected type " << c.type;

    EXPECT_EQ(_variant_t(2147483648u).GetInt64(), 2147483648LL);
    EXPECT_EQ(_variant_t(UINT_MAX).GetInt64(), 4294967295LL);
    EXPECT_EQ(_variant_t(-2147483649L).GetInt64(), -2147483649LL);
    EXPECT_EQ(_variant_t(-7).GetInt64(), -7); // 32-bit values widen
    EXPECT_DOUBLE_EQ(_variant_t(COleDateTime(-1.25)).GetDate(), -1.25);
    EXPECT_EQ(_variant_t(static_cast<const char*>(nullptr)).GetString(), "");
}

TEST(Variant, GettersRejectOtherTypes) {
    const _variant_t text("5");
    const _variant_t number(5);
    const _variant_t empty;
    // Passes only when the call throws _com_error with the type-mismatch code. Any other exception
    // escapes the lambda and fails the test.
    const auto expectMismatch = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const _com_error& e) {
            EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
        }
    };
    expectMismatch([&] { (void)text.GetInt(); });
    expectMismatch([&] { (void)text.GetInt64(); });
    expectMismatch([&] { (void)number.GetString(); });
    expectMismatch([&] { (void)number.GetDouble(); });
    expectMismatch([&] { (void)number.GetBool(); });
    expectMismatch([&] { (void)_variant_t(5LL).GetInt(); }); // no silent narrowing
    expectMismatch([&] { (void)_variant_t(1.0).GetDate(); });
    // An empty variant is not read as false.
    expectMismatch([&] { (void)empty.GetBool(); });
    expectMismatch([&] { (void)_variant_t::Null().GetString(); });
}

TEST(Variant, EqualityNeedsSameTypeAndValue) {
    EXPECT_EQ(_variant_t("abc"), _variant_t(CString("abc")));
    EXPECT_NE(_variant_t("abc"), _variant_t("ABC"));
    // Types must match: 5 as VT_I4 differs from 5 as VT_I8 or VT_R8, and false differs from 0.
    EXPECT_NE(_variant_t(5), _variant_t(5LL));
    EXPECT_NE(_variant_t(5), _variant_t(5.0));
    EXPECT_NE(_variant_t(1.0), _variant_t::FromDate(1.0));
    EXPECT_NE(_variant_t(), _variant_t::Null());
    EXPECT_NE(_variant_t(false), _variant_t(0));
    // A null COleDateTime stores VT_NULL, so it equals Null.
    EXPECT_EQ(_variant_t::Null(), _variant_t(COleDateTime::Null()));

    _variant_t value("x");
    // Clear resets the value to VT_EMPTY.
    value.Clear();
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_TRUE(value.IsEmptyOrNull());
    EXPECT_TRUE(_variant_t::Null().IsEmptyOrNull());
    // An empty string is still a VT_BSTR value, so it counts as neither empty nor null.
    EXPECT_FALSE(_variant_t("").IsEmptyOrNull());
}
