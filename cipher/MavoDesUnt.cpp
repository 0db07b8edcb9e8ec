#include "cipher/MavoDesUnt.h"

#include "platform/CodePage.h"
#include "platform/DeploymentSettings.h"
#include "platform/Error.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

namespace {

// A bit permutation of FIPS 46-3 given by the standard's table (entries count input bits from 1, the
// leftmost first): output bit i takes input bit entries[i] - 1. It runs on integers a byte of input at
// a time through tables built at compile time, which gives the same bits as testing them one by one.
template <int InBits, int OutBits> class Permutation {
public:
    static_assert(InBits % 8 == 0 && OutBits <= 64);
    using Out = std::conditional_t<OutBits <= 32, std::uint32_t, std::uint64_t>;

    explicit constexpr Permutation(const std::array<int, OutBits>& entries)
    {
        for (int i = 0; i < OutBits; ++i) {
            const int source = entries[i] - 1;
            if (source < 0 || source >= InBits)
                throw "permutation entry out of range"; // stops the compile
            const int chunk = source / 8;
            const int bitInByte = 7 - source % 8;
            const Out outBit = Out{1} << (OutBits - 1 - i);
            for (int byte = 0; byte < 256; ++byte)
                if ((byte >> bitInByte) & 1)
                    m_table[chunk][byte] |= outBit;
        }
    }

    constexpr Out operator()(std::uint64_t input) const
    {
        Out output = 0;
        for (int chunk = 0; chunk < kChunks; ++chunk)
            output |= m_table[chunk][(input >> (InBits - 8 - 8 * chunk)) & 0xff];
        return output;
    }

private:
    static constexpr int kChunks = InBits / 8;
    std::array<std::array<Out, 256>, kChunks> m_table{};
};

constexpr Permutation<64, 64> kInitialPermutation({
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4, //
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8, //
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3, //
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7, //
});

constexpr Permutation<64, 64> kFinalPermutation({
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31, //
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29, //
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27, //
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25, //
});

constexpr Permutation<32, 48> kExpansion({
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  //
    8,  9,  10, 11, 12, 13, 12, 13, 14, 15, 16, 17, //
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, //
    24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1,  //
});

constexpr Permutation<32, 32> kPermutationP({
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10, //
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25, //
});

constexpr Permutation<64, 56> kPermutedChoice1({
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, //
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36, //
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22, //
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4,  //
});

constexpr Permutation<56, 48> kPermutedChoice2({
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, //
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,  //
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, //
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32, //
});

// Left rotations of C and D before each of the sixteen subkeys.
constexpr std::array<int, 16> kShifts = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// S1..S8, each indexed by row * 16 + column.
constexpr std::uint8_t kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7, //
     0,  15, 7,  4, 14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3, 8, //
     4,  1,  14, 8, 13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5, 0, //
     15, 12, 8,  2, 4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6, 13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10, //
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0, 1,  10, 6,  9, 11, 5,  //
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,  9,  3, 2,  15, //
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6, 7,  12, 0,  5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8, //
     13, 7,  0,  9,  3, 4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1, //
     13, 6,  4,  9,  8, 15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7, //
     1,  10, 13, 0,  6, 9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1,  2, 8, 5,  11, 12, 4,  15, //
     13, 8,  11, 5, 6,  15, 0,  3,  4,  7, 2, 12, 1,  10, 14, 9,  //
     10, 6,  9,  0, 12, 11, 7,  13, 15, 1, 3, 14, 5,  2,  8,  4,  //
     3,  15, 0,  6, 10, 1,  13, 8,  9,  4, 5, 11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,  //
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9, 8,  6,  //
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3, 0,  14, //
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, //
     10, 15, 4,  2,  7, 12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  //
     9,  14, 15, 5,  2, 8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,  //
     4,  3,  2,  12, 9, 5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9, 7,  5,  10, 6, 1, //
     13, 0,  11, 7,  4,  9, 1,  10, 14, 3,  5, 12, 2,  15, 8, 6, //
     1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6, 8,  0,  5,  9, 2, //
     6,  11, 13, 8,  1,  4, 10, 7,  9,  5,  0, 15, 14, 2,  3, 12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7, //
     1,  15, 13, 8, 10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2, //
     7,  11, 4,  1, 9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8, //
     2,  1,  14, 7, 4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11},
};

constexpr int sBoxLookup(int box, int value)
{
    const int row = ((value >> 4) & 2) | (value & 1);
    const int column = (value >> 1) & 0xf;
    return kSBoxes[box][row * 16 + column];
}

// S-box k followed by P: for each 6-bit input of group k, the P-permuted 32 bits its 4-bit output gives
// in the place of group k. The cipher function ORs eight of these instead of permuting per block.
constexpr auto kSBoxP = [] {
    std::array<std::array<std::uint32_t, 64>, 8> table{};
    for (int box = 0; box < 8; ++box)
        for (int value = 0; value < 64; ++value)
            table[box][value] = kPermutationP(std::uint32_t(sBoxLookup(box, value)) << (28 - 4 * box));
    return table;
}();

constexpr std::uint32_t kHalfMask = 0x0FFFFFFF;

// The subkey table K1..K16: one per thread, filled by MakeSubKeys and read by CipherBlock.
thread_local std::array<std::uint64_t, 16> tSubKeys{};

const QString& lastByteZeroMessage()
{
    static const QString message = QStringLiteral("错误：最后一个字符为空！");
    return message;
}

const QString& notHexMessage()
{
    static const QString message = QStringLiteral("错误：不是十六进制的字符串！");
    return message;
}

// The DES key of a text key: its first 8 bytes, zero bytes added to a shorter one.
std::uint64_t preparedKey(const QByteArray& key)
{
    unsigned char bytes[8] = {};
    std::memcpy(bytes, key.constData(), static_cast<size_t>(std::min<qsizetype>(key.size(), 8)));
    return qFromBigEndian<std::uint64_t>(bytes);
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

void TPowerDes::MakeSubKeys(std::uint64_t key)
{
    const std::uint64_t cd = PermuteChoice1(key);
    auto c = static_cast<std::uint32_t>(cd >> 28);
    auto d = static_cast<std::uint32_t>(cd & kHalfMask);
    auto& subKeys = tSubKeys;
    for (int j = 0; j < 16; ++j) {
        c = RotateHalf(c, kShifts[j]);
        d = RotateHalf(d, kShifts[j]);
        subKeys[j] = PermuteChoice2((std::uint64_t(c) << 28) | d);
    }
}

std::uint64_t TPowerDes::CipherBlock(int mode, std::uint64_t input)
{
    const auto& subKeys = tSubKeys;
    const std::uint64_t permuted = InitPermute(input);
    auto left = static_cast<std::uint32_t>(permuted >> 32);
    auto right = static_cast<std::uint32_t>(permuted);
    for (int i = 0; i < 16; ++i) {
        const std::uint64_t subKey = subKeys[mode == 0 ? i : 15 - i];
        const std::uint32_t kept = left;
        left = right;
        right = kept ^ CipherF(right, subKey);
    }
    return FinalPermute((std::uint64_t(right) << 32) | left);
}

std::uint32_t TPowerDes::CipherF(std::uint32_t right, std::uint64_t subKey)
{
    const std::uint64_t x = ExpandHalf(right) ^ subKey;
    std::uint32_t output = 0;
    for (int group = 0; group < 8; ++group)
        output |= kSBoxP[group][(x >> (42 - 6 * group)) & 0x3f];
    return output;
}

std::uint64_t TPowerDes::InitPermute(std::uint64_t block)
{
    return kInitialPermutation(block);
}

std::uint64_t TPowerDes::FinalPermute(std::uint64_t block)
{
    return kFinalPermutation(block);
}

std::uint64_t TPowerDes::ExpandHalf(std::uint32_t half)
{
    return kExpansion(half);
}

std::uint32_t TPowerDes::PermuteP(std::uint32_t value)
{
    return kPermutationP(value);
}

int TPowerDes::SBoxValue(int box, int value)
{
    return sBoxLookup(box & 7, value & 0x3f);
}

std::uint64_t TPowerDes::PermuteChoice1(std::uint64_t key)
{
    return kPermutedChoice1(key);
}

std::uint64_t TPowerDes::PermuteChoice2(std::uint64_t cd)
{
    return kPermutedChoice2(cd);
}

std::uint32_t TPowerDes::RotateHalf(std::uint32_t half, int count)
{
    half &= kHalfMask;
    count %= 28;
    if (count == 0)
        return half;
    return ((half << count) | (half >> (28 - count))) & kHalfMask;
}

QByteArray TPowerDes::EncryStr(const QByteArray& AStr, const QByteArray& AKey)
{
    if (!AStr.isEmpty() && AStr.back() == '\0')
        throw platform::Error(lastByteZeroMessage());
    MakeSubKeys(preparedKey(AKey));

    const qsizetype wholeBlocks = AStr.size() / 8;
    const qsizetype rest = AStr.size() % 8;
    QByteArray result(wholeBlocks * 8 + (rest ? 8 : 0), Qt::Uninitialized);
    const char* in = AStr.constData();
    char* out = result.data();
    for (qsizetype i = 0; i < wholeBlocks; ++i, in += 8, out += 8)
        qToBigEndian(CipherBlock(0, qFromBigEndian<std::uint64_t>(in)), out);
    if (rest) {
        char last[8] = {};
        std::memcpy(last, in, static_cast<size_t>(rest));
        qToBigEndian(CipherBlock(0, qFromBigEndian<std::uint64_t>(last)), out);
    }
    return result;
}

QByteArray TPowerDes::DecryStr(const QByteArray& AStr, const QByteArray& AKey)
{
    MakeSubKeys(preparedKey(AKey));

    const qsizetype wholeBlocks = AStr.size() / 8;
    QByteArray result(wholeBlocks * 8, Qt::Uninitialized);
    const char* in = AStr.constData();
    char* out = result.data();
    for (qsizetype i = 0; i < wholeBlocks; ++i, in += 8, out += 8)
        qToBigEndian(CipherBlock(1, qFromBigEndian<std::uint64_t>(in)), out);

    qsizetype length = result.size();
    while (length > 0 && result.at(length - 1) == '\0')
        --length;
    result.truncate(length);
    return result;
}

QByteArray TPowerDes::PowerEncry(const QByteArray& AStr, const QByteArray& AKey)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const QByteArray raw = EncryStr(AStr, AKey);
    QByteArray hex(raw.size() * 2, Qt::Uninitialized);
    char* out = hex.data();
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = kDigits[byte >> 4];
        *out++ = kDigits[byte & 0xf];
    }
    return hex;
}

QByteArray TPowerDes::PowerDecry(const QByteArray& AStrHex, const QByteArray& AKey)
{
    // Every pair is converted (and so checked) before the key schedule runs; an unpaired last
    // character is not part of the cipher text.
    const qsizetype pairs = AStrHex.size() / 2;
    const QByteArrayView hex(AStrHex);
    QByteArray raw(pairs, Qt::Uninitialized);
    char* out = raw.data();
    for (qsizetype i = 0; i < pairs; ++i)
        out[i] = static_cast<char>(HexTextToInt(hex.sliced(2 * i, 2)) & 0xff);
    return DecryStr(raw, AKey);
}

int HexTextToInt(QByteArrayView text)
{
    // Unsigned so that a text longer than 8 digits keeps its low 32 bits instead of overflowing.
    std::uint32_t value = 0;
    for (const char c : text) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            throw platform::Error(notHexMessage());
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return static_cast<int>(value);
}

QString PowerDecryText(const QString& aHexText, const QByteArray& aKey, int aCodePage)
{
    TPowerDes des;
    return platform::CodePage::decode(des.PowerDecry(platform::CodePage::encode(aHexText, aCodePage), aKey),
                                      aCodePage);
}

QString DecryptSettingsValue(const QString& aHexText, const platform::DeploymentSettings& aSettings)
{
    // Without the key nothing is deciphered: a value read under another key would pass for the real one.
    if (aHexText.isEmpty())
        return {};
    return PowerDecryText(aHexText, aSettings.requireSettingsKey(), aSettings.codePage);
}
