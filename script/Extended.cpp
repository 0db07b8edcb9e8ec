#include "script/Extended.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace {

// Exponent range of the x87 extended type, for value = significand (1.xxx) * 2^e.
constexpr std::int64_t kMaxExponent = 16383;
constexpr std::int64_t kMinExponent = -16382;

int bitLength64(std::uint64_t v)
{
    return int(std::bit_width(v));
}

// An unsigned number of any size, enough to read decimal literals exactly.
class BigUInt {
public:
    explicit BigUInt(std::uint32_t v = 0)
    {
        if (v)
            m_limbs.push_back(v);
    }

    bool isZero() const { return m_limbs.empty(); }

    void mulAdd(std::uint32_t factor, std::uint32_t addend)
    {
        std::uint64_t carry = addend;
        for (std::uint32_t& limb : m_limbs) {
            const std::uint64_t t = std::uint64_t(limb) * factor + carry;
            limb = std::uint32_t(t);
            carry = t >> 32;
        }
        if (carry)
            m_limbs.push_back(std::uint32_t(carry));
    }

    int bitLength() const
    {
        if (m_limbs.empty())
            return 0;
        return int(m_limbs.size() - 1) * 32 + bitLength64(m_limbs.back());
    }

    bool bit(int i) const
    {
        const std::size_t limb = std::size_t(i / 32);
        return limb < m_limbs.size() && ((m_limbs[limb] >> (i % 32)) & 1u);
    }

    // Any bit below position i set?
    bool anyBelow(int i) const
    {
        for (int k = 0; k < i && std::size_t(k / 32) < m_limbs.size(); ++k)
            if (bit(k))
                return true;
        return false;
    }

    BigUInt shifted(int bits) const
    {
        BigUInt r;
        if (m_limbs.empty())
            return r;
        const std::size_t whole = std::size_t(bits / 32);
        const int part = bits % 32;
        r.m_limbs.assign(whole, 0);
        std::uint32_t carry = 0;
        for (std::uint32_t limb : m_limbs) {
            r.m_limbs.push_back(part ? (limb << part) | carry : limb);
            carry = part ? limb >> (32 - part) : 0;
        }
        if (carry)
            r.m_limbs.push_back(carry);
        return r;
    }

    friend bool operator>=(const BigUInt& a, const BigUInt& b)
    {
        if (a.m_limbs.size() != b.m_limbs.size())
            return a.m_limbs.size() > b.m_limbs.size();
        for (std::size_t i = a.m_limbs.size(); i-- > 0;)
            if (a.m_limbs[i] != b.m_limbs[i])
                return a.m_limbs[i] > b.m_limbs[i];
        return true;
    }

    // this -= b, b <= this.
    void subtract(const BigUInt& b)
    {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < m_limbs.size(); ++i) {
            std::int64_t t = std::int64_t(m_limbs[i]) - borrow - (i < b.m_limbs.size() ? b.m_limbs[i] : 0);
            borrow = t < 0;
            if (t < 0)
                t += std::int64_t(1) << 32;
            m_limbs[i] = std::uint32_t(t);
        }
        while (!m_limbs.empty() && m_limbs.back() == 0)
            m_limbs.pop_back();
    }

    // Bits [from, from + 64) as a number.
    std::uint64_t bits64(int from) const
    {
        std::uint64_t v = 0;
        for (int k = 63; k >= 0; --k)
            v = (v << 1) | (bit(from + k) ? 1u : 0u);
        return v;
    }

private:
    std::vector<std::uint32_t> m_limbs; // least significant first
};

} // namespace

// Just enough of a 128-bit unsigned integer for one rounding step.
struct Extended::Wide {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;

    static Wide product(std::uint64_t a, std::uint64_t b)
    {
        const std::uint64_t a0 = a & 0xffffffffu, a1 = a >> 32, b0 = b & 0xffffffffu, b1 = b >> 32;
        const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const std::uint64_t mid = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
        return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xffffffffu)};
    }

    bool isZero() const { return hi == 0 && lo == 0; }
    int bitLength() const { return hi ? 64 + bitLength64(hi) : bitLength64(lo); }
    bool bit(int i) const { return i < 64 ? (lo >> i) & 1u : (hi >> (i - 64)) & 1u; }

    Wide shl(int n) const
    {
        if (n == 0)
            return *this;
        if (n >= 128)
            return {};
        if (n >= 64)
            return {lo << (n - 64), 0};
        return {(hi << n) | (lo >> (64 - n)), lo << n};
    }

    Wide shr(int n) const
    {
        if (n == 0)
            return *this;
        if (n >= 128)
            return {};
        if (n >= 64)
            return {0, hi >> (n - 64)};
        return {hi >> n, (lo >> n) | (hi << (64 - n))};
    }

    // Any bit below position n set?
    bool anyBelow(int n) const
    {
        if (n <= 0)
            return false;
        if (n >= 128)
            return !isZero();
        if (n >= 64)
            return lo != 0 || (n > 64 && (hi << (128 - n)) != 0);
        return (lo << (64 - n)) != 0;
    }

    friend bool operator<(const Wide& a, const Wide& b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; }
    friend bool operator==(const Wide& a, const Wide& b) { return a.hi == b.hi && a.lo == b.lo; }
    friend Wide operator+(const Wide& a, const Wide& b)
    {
        const std::uint64_t lo = a.lo + b.lo;
        return {a.hi + b.hi + (lo < a.lo ? 1u : 0u), lo};
    }
    friend Wide operator-(const Wide& a, const Wide& b)
    {
        return {a.hi - b.hi - (a.lo < b.lo ? 1u : 0u), a.lo - b.lo};
    }
};

Extended Extended::faulted(Fault f)
{
    Extended e;
    e.m_fault = f;
    return e;
}

// The value magnitude * 2^exponent (plus a little when sticky), rounded to 64 bits, nearest even.
// A sticky magnitude must carry at least two bits beyond the 64 kept.
Extended Extended::rounded(bool negative, Wide magnitude, std::int64_t exponent, bool sticky)
{
    Extended e;
    e.m_neg = negative;
    if (magnitude.isZero())
        return e;
    const int length = magnitude.bitLength();
    std::uint64_t sig;
    if (length > 64) {
        const int drop = length - 64;
        const bool half = magnitude.bit(drop - 1);
        sticky = sticky || magnitude.anyBelow(drop - 1);
        sig = magnitude.shr(drop).lo;
        exponent += drop;
        if (half && (sticky || (sig & 1u))) {
            if (++sig == 0) {
                sig = std::uint64_t(1) << 63;
                ++exponent;
            }
        }
    } else {
        sig = magnitude.shl(64 - length).lo;
        exponent -= 64 - length;
    }
    const std::int64_t top = exponent + 63;
    if (top > kMaxExponent)
        return faulted(Fault::Overflow);
    if (top < kMinExponent)
        return e; // far below anything a Currency can hold: zero
    e.m_sig = sig;
    e.m_exp = std::int32_t(exponent);
    return e;
}

Extended Extended::fromInt64(std::int64_t v)
{
    const std::uint64_t magnitude = v < 0 ? 0 - std::uint64_t(v) : std::uint64_t(v);
    return rounded(v < 0, Wide{0, magnitude}, 0, false);
}

Extended Extended::fromSmallDecimal(std::uint64_t digits, int exponent10)
{
    std::uint64_t power = 1;
    for (int k = 0; k < (exponent10 < 0 ? -exponent10 : exponent10); ++k)
        power *= 10;
    if (exponent10 >= 0)
        return rounded(false, Wide::product(digits, power), 0, false);
    // digits / 10^k by long division: the whole quotient, then fraction bits until 67 bits are known.
    Wide q{0, digits / power};
    std::uint64_t remainder = digits % power;
    int length = q.bitLength();
    int fractionBits = 0;
    while (length < 67) {
        const bool carry = remainder >> 63;
        remainder <<= 1;
        const bool bit = carry || remainder >= power;
        if (bit)
            remainder -= power;
        q = q.shl(1);
        q.lo |= bit ? 1u : 0u;
        ++fractionBits;
        if (length > 0 || bit)
            ++length;
    }
    return rounded(false, q, -fractionBits, remainder != 0);
}

std::optional<Extended> Extended::fromDecimal(QStringView text)
{
    std::int64_t exponent10 = 0;
    qsizetype i = 0;
    const auto isDigit = [&](qsizetype k) { return k < text.size() && text[k] >= u'0' && text[k] <= u'9'; };
    if (!isDigit(0))
        return std::nullopt;
    // Digits beyond 40 significant ones change nothing after rounding to 64 bits, save for ties: a
    // sticky digit stands for them.
    char significant[41];
    int count = 0;
    bool droppedNonZero = false;
    const auto take = [&](char16_t c, bool fraction) {
        if (count == 0 && c == u'0') {
            if (fraction)
                --exponent10;
            return;
        }
        if (count < 40) {
            significant[count++] = char(c - u'0');
            if (fraction)
                --exponent10;
        } else {
            droppedNonZero = droppedNonZero || c != u'0';
            if (!fraction)
                ++exponent10;
        }
    };
    for (; isDigit(i); ++i)
        take(text[i].unicode(), false);
    if (i < text.size() && text[i] == u'.') {
        ++i; // "5." and "5.e1" are numbers too
        for (; isDigit(i); ++i)
            take(text[i].unicode(), true);
    }
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            negative = text[i++] == u'-';
        if (!isDigit(i))
            return std::nullopt;
        std::int64_t e = 0;
        for (; isDigit(i); ++i)
            e = std::min<std::int64_t>(e * 10 + (text[i].unicode() - u'0'), 100000);
        exponent10 += negative ? -e : e;
    }
    if (i != text.size())
        return std::nullopt;
    if (count == 0)
        return Extended();
    if (droppedNonZero) {
        // A trailing 1 below the kept digits breaks ties the same way as they do.
        significant[count++] = 1;
        --exponent10;
    }
    if (count <= 19 && exponent10 >= -19 && exponent10 <= 19) {
        std::uint64_t small = 0;
        for (int k = 0; k < count; ++k)
            small = small * 10 + std::uint64_t(significant[k]);
        return fromSmallDecimal(small, int(exponent10));
    }
    BigUInt digits;
    for (int k = 0; k < count; ++k)
        digits.mulAdd(10, std::uint32_t(significant[k]));
    if (exponent10 > 5000)
        return faulted(Fault::Overflow);
    if (exponent10 < -5000)
        return Extended();

    if (exponent10 >= 0) {
        BigUInt n = digits;
        for (std::int64_t k = 0; k < exponent10; ++k)
            n.mulAdd(10, 0);
        const int length = n.bitLength();
        if (length <= 128) {
            Wide w{length > 64 ? n.bits64(64) : 0, n.bits64(0)};
            return rounded(false, w, 0, false);
        }
        const int drop = length - 128;
        const Wide w{n.bits64(drop + 64), n.bits64(drop)};
        return rounded(false, w, drop, n.anyBelow(drop));
    }

    // digits / 10^k: a quotient of 66 to 68 bits by long division, the remainder as sticky bit.
    BigUInt divisor(1);
    for (std::int64_t k = 0; k < -exponent10; ++k)
        divisor.mulAdd(10, 0);
    const int shift = 67 - (digits.bitLength() - divisor.bitLength());
    BigUInt remainder = shift >= 0 ? digits.shifted(shift) : digits;
    const BigUInt base = shift >= 0 ? divisor : divisor.shifted(-shift);
    Wide q;
    for (int bit = 68; bit >= 0; --bit) {
        const BigUInt part = base.shifted(bit);
        if (remainder >= part) {
            remainder.subtract(part);
            q = q + Wide{0, 1}.shl(bit);
        }
    }
    return rounded(false, q, -shift, !remainder.isZero());
}

std::optional<std::int64_t> Extended::toInt64() const
{
    if (m_fault != Fault::None)
        return std::nullopt;
    if (m_sig == 0)
        return 0;
    std::uint64_t magnitude;
    if (m_exp > 0) {
        return std::nullopt;
    } else if (m_exp == 0) {
        magnitude = m_sig;
    } else if (m_exp < -65) {
        magnitude = 0; // below a quarter
    } else {
        const int s = -m_exp;
        const Wide w{m_sig, 0}; // m_sig * 2^64
        const Wide shifted = w.shr(s);
        magnitude = shifted.hi;
        const bool half = (shifted.lo >> 63) & 1u;
        const bool rest = (shifted.lo << 1) != 0 || w.anyBelow(s);
        if (half && (rest || (magnitude & 1u)))
            ++magnitude;
    }
    constexpr std::uint64_t limit = std::uint64_t(1) << 63;
    if (m_neg) {
        if (magnitude > limit)
            return std::nullopt;
        return magnitude == limit ? INT64_MIN : -std::int64_t(magnitude);
    }
    if (magnitude >= limit)
        return std::nullopt;
    return std::int64_t(magnitude);
}

double Extended::toDouble() const
{
    if (m_fault != Fault::None)
        return std::nan("");
    const double v = std::ldexp(double(m_sig), m_exp);
    return m_neg ? -v : v;
}

Extended Extended::toSinglePrecision() const
{
    if (m_fault != Fault::None || m_sig == 0)
        return *this;
    constexpr int drop = 64 - 24;
    std::uint64_t kept = m_sig >> drop;
    const std::uint64_t rest = m_sig & ((std::uint64_t(1) << drop) - 1);
    const std::uint64_t half = std::uint64_t(1) << (drop - 1);
    std::int64_t exponent = std::int64_t(m_exp) + drop;
    if (rest > half || (rest == half && (kept & 1u)))
        ++kept;
    if (kept >> 24) {
        kept >>= 1;
        ++exponent;
    }
    if (exponent + 23 > 127)
        return faulted(Fault::Overflow);
    return rounded(m_neg, Wide{0, kept}, exponent, false);
}

Extended Extended::operator-() const
{
    Extended e = *this;
    e.m_neg = !e.m_neg;
    return e;
}

Extended operator+(const Extended& a, const Extended& b)
{
    using Fault = Extended::Fault;
    if (a.m_fault != Fault::None)
        return a;
    if (b.m_fault != Fault::None)
        return b;
    if (b.m_sig == 0) {
        if (a.m_sig == 0) {
            Extended z;
            z.m_neg = a.m_neg && b.m_neg;
            return z;
        }
        return a;
    }
    if (a.m_sig == 0)
        return b;
    // x is the operand of larger magnitude.
    const bool aLarger = a.m_exp != b.m_exp ? a.m_exp > b.m_exp : a.m_sig >= b.m_sig;
    const Extended& x = aLarger ? a : b;
    const Extended& y = aLarger ? b : a;
    const std::int64_t d = std::int64_t(x.m_exp) - y.m_exp;
    using Wide = Extended::Wide;
    const Wide xw = Wide{0, x.m_sig}.shl(63);
    Wide yw;
    bool sticky = false;
    if (d <= 63) {
        yw = Wide{0, y.m_sig}.shl(int(63 - d));
    } else if (d < 127) {
        yw = Wide{0, y.m_sig}.shr(int(d - 63));
        sticky = Wide{0, y.m_sig}.anyBelow(int(d - 63));
    } else {
        sticky = true;
    }
    const std::int64_t exponent = std::int64_t(x.m_exp) - 63;
    if (x.m_neg == y.m_neg)
        return Extended::rounded(x.m_neg, xw + yw, exponent, sticky);
    Wide difference = xw - yw;
    if (sticky)
        difference = difference - Wide{0, 1}; // the true value lies just above: keep it as sticky
    if (difference.isZero() && !sticky)
        return Extended();
    return Extended::rounded(x.m_neg, difference, exponent, sticky);
}

Extended operator-(const Extended& a, const Extended& b)
{
    return a + (-b);
}

Extended operator*(const Extended& a, const Extended& b)
{
    using Fault = Extended::Fault;
    if (a.m_fault != Fault::None)
        return a;
    if (b.m_fault != Fault::None)
        return b;
    const bool negative = a.m_neg != b.m_neg;
    if (a.m_sig == 0 || b.m_sig == 0) {
        Extended z;
        z.m_neg = negative;
        return z;
    }
    return Extended::rounded(negative, Extended::Wide::product(a.m_sig, b.m_sig),
                             std::int64_t(a.m_exp) + b.m_exp, false);
}

Extended operator/(const Extended& a, const Extended& b)
{
    using Fault = Extended::Fault;
    if (a.m_fault != Fault::None)
        return a;
    if (b.m_fault != Fault::None)
        return b;
    if (b.m_sig == 0)
        return Extended::faulted(a.m_sig == 0 ? Fault::Invalid : Fault::ZeroDivide);
    const bool negative = a.m_neg != b.m_neg;
    if (a.m_sig == 0) {
        Extended z;
        z.m_neg = negative;
        return z;
    }
    // 67 quotient bits of a.sig / b.sig, the first of weight 2^0.
    using Wide = Extended::Wide;
    Wide r{0, a.m_sig};
    const Wide d{0, b.m_sig};
    Wide q;
    for (int i = 0; i < 67; ++i) {
        q = q.shl(1);
        if (!(r < d)) {
            r = r - d;
            q.lo |= 1u;
        }
        r = r.shl(1);
    }
    return Extended::rounded(negative, q, std::int64_t(a.m_exp) - b.m_exp - 66, !r.isZero());
}

int compare(const Extended& a, const Extended& b)
{
    const bool aZero = a.m_sig == 0, bZero = b.m_sig == 0;
    if (aZero && bZero)
        return 0;
    const int aSign = aZero ? 0 : (a.m_neg ? -1 : 1);
    const int bSign = bZero ? 0 : (b.m_neg ? -1 : 1);
    if (aSign != bSign)
        return aSign < bSign ? -1 : 1;
    int magnitude = 0;
    if (a.m_exp != b.m_exp)
        magnitude = a.m_exp < b.m_exp ? -1 : 1;
    else if (a.m_sig != b.m_sig)
        magnitude = a.m_sig < b.m_sig ? -1 : 1;
    return aSign < 0 ? -magnitude : magnitude;
}
