/*
 * Evaluates an arithmetic expression in one pass from left to right, computing values while
 * parsing instead of building a tree. Each level of the grammar is a method that calls the next
 * tighter one, from parseSum down to parseNumber, and parentheses lead back to parseSum. The
 * methods share the position, the depth and the failure flag, so a Parser serves a single
 * expression. An empty optional travels up to parseAll as failure.
 */
#include "Calculator.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace {

// Bounds the recursion, and so the stack, for input such as a long run of "(" or "-".
constexpr int kMaxNesting = 200;

class Parser {
public:
    explicit Parser(QStringView text) : m_text(text) {}

    std::optional<double> parseAll() {
        const auto value = parseSum();
        skipSpace();
        // The position test refuses leftover text: in "2 3" parsing ends before the 3.
        if (!value || m_failed || m_position != m_text.size()) return std::nullopt;
        if (!std::isfinite(*value)) return std::nullopt;
        return value;
    }

private:
    void skipSpace() {
        while (m_position < m_text.size() && m_text[m_position].isSpace()) ++m_position;
    }

    // The next non-space character, or 0 at the end.
    char16_t peek() {
        skipSpace();
        return m_position < m_text.size() ? m_text[m_position].unicode() : 0;
    }

    // peek has moved past spaces to the first star; the second must follow it directly, so "2* *3"
    // is no power.
    bool peekPower() {
        return peek() == u'*' && m_position + 1 < m_text.size() && m_text[m_position + 1] == u'*';
    }

    std::optional<double> parseSum() {
        auto left = parseProduct();
        while (left) {
            const char16_t op = peek();
            if (op != u'+' && op != u'-') break;
            ++m_position;
            const auto right = parseProduct();
            if (!right) return std::nullopt;
            left = op == u'+' ? *left + *right : *left - *right;
        }
        return left;
    }

    std::optional<double> parseProduct() {
        auto left = parsePower();
        while (left) {
            const char16_t op = peek();
            if (op == u'%') {
                ++m_position;
                // The loop goes on after a percent sign, so "50%%" is 0.005.
                left = *left * 0.01;
                continue;
            }
            if ((op != u'*' && op != u'/') || peekPower()) break;
            ++m_position;
            const auto right = parsePower();
            if (!right) return std::nullopt;
            left = op == u'*' ? *left * *right : *left / *right;
        }
        return left;
    }

    std::optional<double> parsePower() {
        const auto base = parseSigned();
        if (!base || !peekPower()) return base;
        m_position += 2;
        if (!enter()) return std::nullopt;
        // The exponent is parsed by this same method, which groups from the right and allows a
        // sign: 2**-1 is 0.5.
        const auto exponent = parsePower();
        leave();
        if (!exponent) return std::nullopt;
        return std::pow(*base, *exponent);
    }

    std::optional<double> parseSigned() {
        if (peek() != u'-') return parsePrimary();
        ++m_position;
        if (!enter()) return std::nullopt;
        const auto operand = parseSigned();
        leave();
        if (!operand) return std::nullopt;
        return -*operand;
    }

    std::optional<double> parsePrimary() {
        const char16_t c = peek();
        if (c == u'(') {
            ++m_position;
            if (!enter()) return std::nullopt;
            const auto inner = parseSum();
            leave();
            if (!inner || peek() != u')') return std::nullopt;
            ++m_position;
            return inner;
        }
        return parseNumber();
    }

    // Takes at most one point, so "1.2.3" stops before the second and parseAll refuses the rest. A
    // lone "." has no digit; the position then goes back to the start.
    std::optional<double> parseNumber() {
        const qsizetype start = m_position;
        qsizetype digits = 0;
        bool point = false;
        std::string literal;
        while (m_position < m_text.size()) {
            const char16_t c = m_text[m_position].unicode();
            if (c >= u'0' && c <= u'9') {
                ++digits;
            } else if (c == u'.' && !point) {
                point = true;
            } else {
                break;
            }
            literal.push_back(static_cast<char>(c));
            ++m_position;
        }
        if (digits == 0) {
            m_position = start;
            return std::nullopt;
        }
        // from_chars, unlike strtod, ignores the process locale's decimal point.
        double value = 0;
        const auto result = std::from_chars(literal.data(), literal.data() + literal.size(), value);
        if (result.ec != std::errc() || result.ptr != literal.data() + literal.size()) {
            m_failed = true;  // a literal out of the double range
            return std::nullopt;
        }
        return value;
    }

    // The flag is never cleared: once the limit is passed, every later call fails too. A refused
    // call leaves m_depth raised, which no longer matters because parseAll then gives none.
    bool enter() {
        if (++m_depth > kMaxNesting) m_failed = true;
        return !m_failed;
    }
    void leave() { --m_depth; }

    QStringView m_text;
    qsizetype m_position = 0;
    int m_depth = 0;
    bool m_failed = false;
};

}  // namespace

std::optional<double> Calculator::evaluate(QStringView expression) {
    return Parser(expression).parseAll();
}
