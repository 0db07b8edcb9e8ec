#pragma once

#include <cstdint>
#include <optional>
#include <QStringView>

// A number of the x87 80-bit "extended" type, computed in software. The host keeps Currency values
// (scaled by 10000) in x87 registers between stores, so its results depend on this type's rounding:
// a 64-bit significand, round to nearest even after every operation. Doing it in software gives the
// same bits on every compiler and platform.
class Extended {
public:
    // What went wrong in an operation; a faulted value stays faulted through later operations.
    enum class Fault : std::uint8_t { None, ZeroDivide, Invalid, Overflow };

    // Zero.
    Extended() = default;
    // v exactly.
    static Extended fromInt64(std::int64_t v);
    // The decimal number digits[.[digits]][(e|E)[+|-]digits], correctly rounded; nullopt for another text.
    static std::optional<Extended> fromDecimal(QStringView text);

    // The nearest integer, ties to even (what fistp stores); nullopt when faulted or beyond int64.
    std::optional<std::int64_t> toInt64() const;
    // The nearest double, for display and tests only.
    double toDouble() const;
    // This value rounded to the 24-bit significand of the single type, nearest even (constants of the
    // host's compiler that a single holds exactly are typed single, and folding rounds to that).
    Extended toSinglePrecision() const;

    // None for a number, else what made it no number.
    Fault fault() const { return m_fault; }
    bool isZero() const { return m_fault == Fault::None && m_sig == 0; }
    bool isNegative() const { return m_neg && !isZero(); }

    Extended operator-() const;
    friend Extended operator+(const Extended& a, const Extended& b);
    friend Extended operator-(const Extended& a, const Extended& b);
    friend Extended operator*(const Extended& a, const Extended& b);
    // x / 0 faults with ZeroDivide, 0 / 0 with Invalid.
    friend Extended operator/(const Extended& a, const Extended& b);
    // -1, 0 or 1 as a is less than, equal to or greater than b; both must be numbers.
    friend int compare(const Extended& a, const Extended& b);

private:
    struct Wide; // 128-bit unsigned helper
    static Extended rounded(bool negative, Wide magnitude, std::int64_t exponent, bool sticky);
    // digits * 10^exponent10 for digits below 10^19 and |exponent10| <= 19, without allocating.
    static Extended fromSmallDecimal(std::uint64_t digits, int exponent10);
    static Extended faulted(Fault f);

    // value = (-1)^m_neg * m_sig * 2^m_exp; m_sig has its top bit set unless the value is zero.
    std::uint64_t m_sig = 0;
    std::int32_t m_exp = 0;
    bool m_neg = false;
    Fault m_fault = Fault::None;
};
