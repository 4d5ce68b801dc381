#pragma once

#include <QStringView>
#include <optional>

// A small arithmetic parser over doubles; never a script engine.
//
// Grammar (white space between tokens is ignored):
//   sum     := product (("+" | "-") product)*
//   product := power (("*" | "/") power | "%")*
//   power   := signed ("**" power)?          right-associative: 2**3**2 is 2**9
//   signed  := "-" signed | primary          a minus sign belongs to its operand: -2**2 is 4
//   primary := number | "(" sum ")"
//   number  := digits ["." digits] | digits "." | "." digits    (only "." as decimal point)
// "%" is a postfix operator with the rank of "*": "x%" is x*0.01, so "200 + 10%" is 200.1 and
// "50%*4" is 2. A "%" directly followed by a number or "(" is no percentage (the text then
// holds two operands side by side) and gives none.
// No value (none) for an empty text, an unknown character, a missing operand, two operands
// side by side, unbalanced parentheses, a literal outside the double range, nesting deeper than 200, or a non-finite result
// (division by zero, overflow, a negative base with a fractional exponent).
class Calculator {
public:
    static std::optional<double> evaluate(QStringView expression);
};
