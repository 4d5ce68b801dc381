/*
 * Checks Calculator::evaluate against a table of expressions and their values, where an empty
 * expectation means that the text must be refused. One parameterised test takes a row at a time
 * and compares first whether there is a value, then the value itself. A separate test feeds it
 * extremely deep nesting and expects no value instead of a crash.
 */
#include "Calculator.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

struct Case {
    const char* name;
    const char16_t* expression;
    std::optional<double> expected;
};

// Percent divides what stands before it by 100: 200 + 10% is 200 + 0.1, and 2**3% is 8 / 100 =
// 0.08. A minus binds to its number before the power does, so -2**2 is (-2)**2 = 4.
const Case kCases[] = {
    {"precedence", u"2+3*4", 14},
    {"parentheses", u"(2+3)*4", 20},
    {"left_associative_minus", u"10-4-3", 3},
    {"left_associative_division", u"8/4/2", 1},
    {"power_binds_tighter_than_product", u"2*3**2", 18},
    {"power_is_right_associative", u"2**3**2", 512},
    {"minus_belongs_to_its_number", u"-2**2", 4},
    {"minus_after_operator", u"2*-3", -6},
    {"minus_before_parenthesis", u"-(2+3)", -5},
    {"double_minus", u"2--3", 5},
    {"spaces_and_line_breaks", u" 1 +\n 2 ", 3},
    {"fractions_without_leading_or_trailing_digit", u".5+5.", 5.5},
    {"percent_is_a_hundredth", u"10%", 0.1},
    {"percent_added_to_a_number", u"200 + 10%", 200.1},
    {"percent_ranks_with_product", u"50%*4", 2},
    {"percent_after_power_like_textual_rewrite", u"2**3%", 0.08},
    {"percent_of_parenthesis", u"(1+1)%", 0.02},
    {"percent_followed_by_digit_is_not_a_percentage", u"10%5", std::nullopt},
    {"percent_followed_by_parenthesis", u"10%(5)", std::nullopt},
    {"leading_percent", u"%5", std::nullopt},
    {"division_by_zero", u"1/0", std::nullopt},
    {"zero_by_zero", u"0/0", std::nullopt},
    {"negative_base_fractional_exponent", u"(-8)**0.5", std::nullopt},
    {"overflow", u"10**400", std::nullopt},
    {"trailing_operator", u"1+", std::nullopt},
    {"leading_operator", u"*1", std::nullopt},
    {"unary_plus_is_not_an_operand", u"+1", std::nullopt},
    {"unclosed_parenthesis", u"(1+2", std::nullopt},
    {"unopened_parenthesis", u"1+2)", std::nullopt},
    {"two_numbers_side_by_side", u"1 2", std::nullopt},
    {"two_points_in_a_number", u"1.2.3", std::nullopt},
    {"spaced_power_is_two_products", u"2* *3", std::nullopt},
    {"phone_number", u"+41 79 123 45 67", std::nullopt},
    {"letters", u"2+x", std::nullopt},
    {"empty", u"", std::nullopt},
};

class CalculatorTest : public testing::TestWithParam<Case> {};

TEST_P(CalculatorTest, Evaluates) {
    const Case& c = GetParam();
    const std::optional<double> value = Calculator::evaluate(QStringView(c.expression));
    // Fatal on a mismatch, so that neither optional is read below while it is empty. The message
    // shows the unexpected value, or nan.
    ASSERT_EQ(value.has_value(), c.expected.has_value()) << value.value_or(NAN);
    if (c.expected) {
        EXPECT_NEAR(*value, *c.expected, 1e-12);
    }
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Grammar, CalculatorTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CalculatorNesting, DeepNestingGivesNoneInsteadOfExhaustingTheStack) {
    const QString deep = QString(100000, u'(') + u'1' + QString(100000, u')');
    EXPECT_FALSE(Calculator::evaluate(deep));
    // The number of signs is even, so they would cancel out to 1 if evaluated; the depth alone has
    // this input refused.
    const QString minuses = QString(100000, u'-') + u'1';
    EXPECT_FALSE(Calculator::evaluate(minuses));
    // Fifty levels must still work, so a limit on the depth has to lie above that.
    const QString fine = QString(50, u'(') + u'1' + QString(50, u')');
    EXPECT_EQ(Calculator::evaluate(fine), 1.0);
}

}  // namespace
