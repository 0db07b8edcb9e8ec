#pragma once

#include "script/Extended.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <QString>
#include <QStringView>

// The host's Currency: a fixed-point number with four decimals, held as a 64-bit count of 1/10000;
// range ±922,337,203,685,477.5807.
class Currency {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Currency() = default;
    // The value whose count of 1/10000 is raw.
    static constexpr Currency fromRaw(std::int64_t raw)
    {
        Currency c;
        c.m_raw = raw;
        return c;
    }
    // The whole number units.
    static std::optional<Currency> fromUnits(std::int64_t units);
    // The number text [-]digits[.[digits]][(e|E)[+|-]digits] as the host reads such a literal: as an
    // extended, times 10000, to the nearest count (ties to even); nullopt for another text or a value
    // beyond the range.
    static std::optional<Currency> fromText(QStringView text);
    // The value that a stored extended (already scaled by 10000) gives: nearest, ties to even; nullopt
    // beyond the range or for a faulted value.
    static std::optional<Currency> fromScaled(const Extended& scaled);

    // The count of 1/10000.
    constexpr std::int64_t raw() const { return m_raw; }
    // The value as the x87 unit loads it: the raw count, exactly.
    Extended scaled() const { return Extended::fromInt64(m_raw); }
    // Shortest decimal text: "175", "0.05", "-1.2345".
    QString toString() const;

    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr auto operator<=>(Currency a, Currency b) = default;

private:
    std::int64_t m_raw = 0;
};
