// The DES core against published known answers, the standard's worked example and OpenSSL.

#include "cipher/MavoDesUnt.h"
#include "platform/Error.h"
#include "PowerDesTestAccess.h"

#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED // the low-level DES API is the reference here
#include <openssl/des.h>

#include <QtEndian>

#include <cstdint>
#include <random>

namespace {

using Des = TPowerDesTestAccess;

// One row serves both directions: key and plain must give cipher, and key and cipher must give
// plain. A row with a mistyped value would therefore fail twice.
struct KnownAnswer {
    // Goes into the failure trace only; the checks treat rows of all tables alike.
    const char* table;
    // All 64 bits including parity, which is the lowest bit of each byte and has no effect on the
    // result.
    std::uint64_t key;
    std::uint64_t plain;
    std::uint64_t cipher;
};

// NIST SP 800-17 (FIPS 81 validation) known-answer tables, blocks and keys first byte most significant.
const KnownAnswer kKnownAnswers[] = {
    // Variable plaintext (key 01..01); read backwards, also the inverse permutation test
    {"variable plaintext", 0x0101010101010101, 0x8000000000000000, 0x95F8A5E5DD31D900},
    {"variable plaintext", 0x0101010101010101, 0x4000000000000000, 0xDD7F121CA5015619},
    {"variable plaintext", 0x0101010101010101, 0x2000000000000000, 0x2E8653104F3834EA},
    {"variable plaintext", 0x0101010101010101, 0x1000000000000000, 0x4BD388FF6CD81D4F},
    {"variable plaintext", 0x0101010101010101, 0x0800000000000000, 0x20B9E767B2FB1456},
    {"variable plaintext", 0x0101010101010101, 0x0400000000000000, 0x55579380D77138EF},
    {"variable plaintext", 0x0101010101010101, 0x0200000000000000, 0x6CC5DEFAAF04512F},
    {"variable plaintext", 0x0101010101010101, 0x0100000000000000, 0x0D9F279BA5D87260},
    {"variable plaintext", 0x0101010101010101, 0x0080000000000000, 0xD9031B0271BD5A0A},
    {"variable plaintext", 0x0101010101010101, 0x0040000000000000, 0x424250B37C3DD951},
    {"variable plaintext", 0x0101010101010101, 0x0020000000000000, 0xB8061B7ECD9A21E5},
    {"variable plaintext", 0x0101010101010101, 0x0010000000000000, 0xF15D0F286B65BD28},
    {"variable plaintext", 0x0101010101010101, 0x0008000000000000, 0xADD0CC8D6E5DEBA1},
    {"variable plaintext", 0x0101010101010101, 0x0004000000000000, 0xE6D5F82752AD63D1},
    {"variable plaintext", 0x0101010101010101, 0x0002000000000000, 0xECBFE3BD3F591A5E},
    {"variable plaintext", 0x0101010101010101, 0x0001000000000000, 0xF356834379D165CD},
    {"variable plaintext", 0x0101010101010101, 0x0000800000000000, 0x2B9F982F20037FA9},
    {"variable plaintext", 0x0101010101010101, 0x0000400000000000, 0x889DE068A16F0BE6},
    {"variable plaintext", 0x0101010101010101, 0x0000200000000000, 0xE19E275D846A1298},
    {"variable plaintext", 0x0101010101010101, 0x0000100000000000, 0x329A8ED523D71AEC},
    {"variable plaintext", 0x0101010101010101, 0x0000080000000000, 0xE7FCE22557D23C97},
    {"variable plaintext", 0x0101010101010101, 0x0000040000000000, 0x12A9F5817FF2D65D},
    {"variable plaintext", 0x0101010101010101, 0x0000020000000000, 0xA484C3AD38DC9C19},
    {"variable plaintext", 0x0101010101010101, 0x0000010000000000, 0xFBE00A8A1EF8AD72},
    {"variable plaintext", 0x0101010101010101, 0x0000008000000000, 0x750D079407521363},
    {"variable plaintext", 0x0101010101010101, 0x0000004000000000, 0x64FEED9C724C2FAF},
    {"variable plaintext", 0x0101010101010101, 0x0000002000000000, 0xF02B263B328E2B60},
    {"variable plaintext", 0x0101010101010101, 0x0000001000000000, 0x9D64555A9A10B852},
    {"variable plaintext", 0x0101010101010101, 0x0000000800000000, 0xD106FF0BED5255D7},
    {"variable plaintext", 0x0101010101010101, 0x0000000400000000, 0xE1652C6B138C64A5},
    {"variable plaintext", 0x0101010101010101, 0x0000000200000000, 0xE428581186EC8F46},
    {"variable plaintext", 0x0101010101010101, 0x0000000100000000, 0xAEB5F5EDE22D1A36},
    {"variable plaintext", 0x0101010101010101, 0x0000000080000000, 0xE943D7568AEC0C5C},
    {"variable plaintext", 0x0101010101010101, 0x0000000040000000, 0xDF98C8276F54B04B},
    {"variable plaintext", 0x0101010101010101, 0x0000000020000000, 0xB160E4680F6C696F},
    {"variable plaintext", 0x0101010101010101, 0x0000000010000000, 0xFA0752B07D9C4AB8},
    {"variable plaintext", 0x0101010101010101, 0x0000000008000000, 0xCA3A2B036DBC8502},
    {"variable plaintext", 0x0101010101010101, 0x0000000004000000, 0x5E0905517BB59BCF},
    {"variable plaintext", 0x0101010101010101, 0x0000000002000000, 0x814EEB3B91D90726},
    {"variable plaintext", 0x0101010101010101, 0x0000000001000000, 0x4D49DB1532919C9F},
    {"variable plaintext", 0x0101010101010101, 0x0000000000800000, 0x25EB5FC3F8CF0621},
    {"variable plaintext", 0x0101010101010101, 0x0000000000400000, 0xAB6A20C0620D1C6F},
    {"variable plaintext", 0x0101010101010101, 0x0000000000200000, 0x79E90DBC98F92CCA},
    {"variable plaintext", 0x0101010101010101, 0x0000000000100000, 0x866ECEDD8072BB0E},
    {"variable plaintext", 0x0101010101010101, 0x0000000000080000, 0x8B54536F2F3E64A8},
    {"variable plaintext", 0x0101010101010101, 0x0000000000040000, 0xEA51D3975595B86B},
    {"variable plaintext", 0x0101010101010101, 0x0000000000020000, 0xCAFFC6AC4542DE31},
    {"variable plaintext", 0x0101010101010101, 0x0000000000010000, 0x8DD45A2DDF90796C},
    {"variable plaintext", 0x0101010101010101, 0x0000000000008000, 0x1029D55E880EC2D0},
    {"variable plaintext", 0x0101010101010101, 0x0000000000004000, 0x5D86CB23639DBEA9},
    {"variable plaintext", 0x0101010101010101, 0x0000000000002000, 0x1D1CA853AE7C0C5F},
    {"variable plaintext", 0x0101010101010101, 0x0000000000001000, 0xCE332329248F3228},
    {"variable plaintext", 0x0101010101010101, 0x0000000000000800, 0x8405D1ABE24FB942},
    {"variable plaintext", 0x0101010101010101, 0x0000000000000400, 0xE643D78090CA4207},
    {"variable plaintext", 0x0101010101010101, 0x0000000000000200, 0x48221B9937748A23},
    {"variable plaintext", 0x0101010101010101, 0x0000000000000100, 0xDD7C0BBD61FAFD54},
    {"variable plaintext", 0x0101010101010101, 0x0000000000000080, 0x2FBC291A570DB5C4},
    {"variable plaintext", 0x0101010101010101, 0x0000000000000040, 0xE07C30D7E4E26E12},
    {"variable plaintext", 0x0101010101010101, 0x0000000000000020, 0x0953E2258E8E90A1},
    {"variable plaintext", 0x0101010101010101, 0x0000000000000010, 0x5B711BC4CEEBF2EE},
    {"variable plaintext", 0x0101010101010101, 0x0000000000000008, 0xCC083F1E6D9E85F6},
    {"variable plaintext", 0x0101010101010101, 0x0000000000000004, 0xD2FD8867D50D2DFE},
    {"variable plaintext", 0x0101010101010101, 0x0000000000000002, 0x06E7EA22CE92708F},
    {"variable plaintext", 0x0101010101010101, 0x0000000000000001, 0x166B40B44ABA4BD6},
    // Variable key (plaintext zero; parity bits skipped)
    {"variable key", 0x8001010101010101, 0x0000000000000000, 0x95A8D72813DAA94D},
    {"variable key", 0x4001010101010101, 0x0000000000000000, 0x0EEC1487DD8C26D5},
    {"variable key", 0x2001010101010101, 0x0000000000000000, 0x7AD16FFB79C45926},
    {"variable key", 0x1001010101010101, 0x0000000000000000, 0xD3746294CA6A6CF3},
    {"variable key", 0x0801010101010101, 0x0000000000000000, 0x809F5F873C1FD761},
    {"variable key", 0x0401010101010101, 0x0000000000000000, 0xC02FAFFEC989D1FC},
    {"variable key", 0x0201010101010101, 0x0000000000000000, 0x4615AA1D33E72F10},
    {"variable key", 0x0180010101010101, 0x0000000000000000, 0x2055123350C00858},
    {"variable key", 0x0140010101010101, 0x0000000000000000, 0xDF3B99D6577397C8},
    {"variable key", 0x0120010101010101, 0x0000000000000000, 0x31FE17369B5288C9},
    {"variable key", 0x0110010101010101, 0x0000000000000000, 0xDFDD3CC64DAE1642},
    {"variable key", 0x0108010101010101, 0x0000000000000000, 0x178C83CE2B399D94},
    {"variable key", 0x0104010101010101, 0x0000000000000000, 0x50F636324A9B7F80},
    {"variable key", 0x0102010101010101, 0x0000000000000000, 0xA8468EE3BC18F06D},
    {"variable key", 0x0101800101010101, 0x0000000000000000, 0xA2DC9E92FD3CDE92},
    {"variable key", 0x0101400101010101, 0x0000000000000000, 0xCAC09F797D031287},
    {"variable key", 0x0101200101010101, 0x0000000000000000, 0x90BA680B22AEB525},
    {"variable key", 0x0101100101010101, 0x0000000000000000, 0xCE7A24F350E280B6},
    {"variable key", 0x0101080101010101, 0x0000000000000000, 0x882BFF0AA01A0B87},
    {"variable key", 0x0101040101010101, 0x0000000000000000, 0x25610288924511C2},
    {"variable key", 0x0101020101010101, 0x0000000000000000, 0xC71516C29C75D170},
    {"variable key", 0x0101018001010101, 0x0000000000000000, 0x5199C29A52C9F059},
    {"variable key", 0x0101014001010101, 0x0000000000000000, 0xC22F0A294A71F29F},
    {"variable key", 0x0101012001010101, 0x0000000000000000, 0xEE371483714C02EA},
    {"variable key", 0x0101011001010101, 0x0000000000000000, 0xA81FBD448F9E522F},
    {"variable key", 0x0101010801010101, 0x0000000000000000, 0x4F644C92E192DFED},
    {"variable key", 0x0101010401010101, 0x0000000000000000, 0x1AFA9A66A6DF92AE},
    {"variable key", 0x0101010201010101, 0x0000000000000000, 0xB3C1CC715CB879D8},
    {"variable key", 0x0101010180010101, 0x0000000000000000, 0x19D032E64AB0BD8B},
    {"variable key", 0x0101010140010101, 0x0000000000000000, 0x3CFAA7A7DC8720DC},
    {"variable key", 0x0101010120010101, 0x0000000000000000, 0xB7265F7F447AC6F3},
    {"variable key", 0x0101010110010101, 0x0000000000000000, 0x9DB73B3C0D163F54},
    {"variable key", 0x0101010108010101, 0x0000000000000000, 0x8181B65BABF4A975},
    {"variable key", 0x0101010104010101, 0x0000000000000000, 0x93C9B64042EAA240},
    {"variable key", 0x0101010102010101, 0x0000000000000000, 0x5570530829705592},
    {"variable key", 0x0101010101800101, 0x0000000000000000, 0x8638809E878787A0},
    {"variable key", 0x0101010101400101, 0x0000000000000000, 0x41B9A79AF79AC208},
    {"variable key", 0x0101010101200101, 0x0000000000000000, 0x7A9BE42F2009A892},
    {"variable key", 0x0101010101100101, 0x0000000000000000, 0x29038D56BA6D2745},
    {"variable key", 0x0101010101080101, 0x0000000000000000, 0x5495C6ABF1E5DF51},
    {"variable key", 0x0101010101040101, 0x0000000000000000, 0xAE13DBD561488933},
    {"variable key", 0x0101010101020101, 0x0000000000000000, 0x024D1FFA8904E389},
    {"variable key", 0x0101010101018001, 0x0000000000000000, 0xD1399712F99BF02E},
    {"variable key", 0x0101010101014001, 0x0000000000000000, 0x14C1D7C1CFFEC79E},
    {"variable key", 0x0101010101012001, 0x0000000000000000, 0x1DE5279DAE3BED6F},
    {"variable key", 0x0101010101011001, 0x0000000000000000, 0xE941A33F85501303},
    {"variable key", 0x0101010101010801, 0x0000000000000000, 0xDA99DBBC9A03F379},
    {"variable key", 0x0101010101010401, 0x0000000000000000, 0xB7FC92F91D8E92E9},
    {"variable key", 0x0101010101010201, 0x0000000000000000, 0xAE8E5CAA3CA04E85},
    {"variable key", 0x0101010101010180, 0x0000000000000000, 0x9CC62DF43B6EED74},
    {"variable key", 0x0101010101010140, 0x0000000000000000, 0xD863DBB5C59A91A0},
    {"variable key", 0x0101010101010120, 0x0000000000000000, 0xA1AB2190545B91D7},
    {"variable key", 0x0101010101010110, 0x0000000000000000, 0x0875041E64C570F7},
    {"variable key", 0x0101010101010108, 0x0000000000000000, 0x5A594528BEBEF1CC},
    {"variable key", 0x0101010101010104, 0x0000000000000000, 0xFCDB3291DE21F0C0},
    {"variable key", 0x0101010101010102, 0x0000000000000000, 0x869EFD7F9F265A09},
    // Permutation operation (plaintext zero)
    {"permutation", 0x1046913489980131, 0x0000000000000000, 0x88D55E54F54C97B4},
    {"permutation", 0x1007103489988020, 0x0000000000000000, 0x0C0CC00C83EA48FD},
    {"permutation", 0x10071034C8980120, 0x0000000000000000, 0x83BC8EF3A6570183},
    {"permutation", 0x1046103489988020, 0x0000000000000000, 0xDF725DCAD94EA2E9},
    {"permutation", 0x1086911519190101, 0x0000000000000000, 0xE652B53B550BE8B0},
    {"permutation", 0x1086911519580101, 0x0000000000000000, 0xAF527120C485CBB0},
    {"permutation", 0x5107B01519580101, 0x0000000000000000, 0x0F04CE393DB926D5},
    {"permutation", 0x1007B01519190101, 0x0000000000000000, 0xC9F00FFC74079067},
    {"permutation", 0x3107915498080101, 0x0000000000000000, 0x7CFD82A593252B4E},
    {"permutation", 0x3107919498080101, 0x0000000000000000, 0xCB49A2F9E91363E3},
    {"permutation", 0x10079115B9080140, 0x0000000000000000, 0x00B588BE70D23F56},
    {"permutation", 0x3107911598080140, 0x0000000000000000, 0x406A9A6AB43399AE},
    {"permutation", 0x1007D01589980101, 0x0000000000000000, 0x6CB773611DCA9ADA},
    {"permutation", 0x9107911589980101, 0x0000000000000000, 0x67FD21C17DBB5D70},
    {"permutation", 0x9107D01589190101, 0x0000000000000000, 0x9592CB4110430787},
    {"permutation", 0x1007D01598980120, 0x0000000000000000, 0xA6B7FF68A318DDD3},
    {"permutation", 0x1007940498190101, 0x0000000000000000, 0x4D102196C914CA16},
    {"permutation", 0x0107910491190401, 0x0000000000000000, 0x2DFA9F4573594965},
    {"permutation", 0x0107910491190101, 0x0000000000000000, 0xB46604816C0E0774},
    {"permutation", 0x0107940491190401, 0x0000000000000000, 0x6E7E6221A4F34E87},
    {"permutation", 0x19079210981A0101, 0x0000000000000000, 0xAA85E74643233199},
    {"permutation", 0x1007911998190801, 0x0000000000000000, 0x2E5A19DB4D1962D6},
    {"permutation", 0x10079119981A0801, 0x0000000000000000, 0x23A866A809D30894},
    {"permutation", 0x1007921098190101, 0x0000000000000000, 0xD812D961F017D320},
    {"permutation", 0x100791159819010B, 0x0000000000000000, 0x055605816E58608F},
    {"permutation", 0x1004801598190101, 0x0000000000000000, 0xABD88E8B1B7716F1},
    {"permutation", 0x1004801598190102, 0x0000000000000000, 0x537AC95BE69DA1E1},
    {"permutation", 0x1004801598190108, 0x0000000000000000, 0xAED0F6AE3C25CDD8},
    {"permutation", 0x1002911598100104, 0x0000000000000000, 0xB3E35A5EE53E7B8D},
    {"permutation", 0x1002911598190104, 0x0000000000000000, 0x61C79C71921A2EF8},
    {"permutation", 0x1002911598100201, 0x0000000000000000, 0xE2F5728F0995013C},
    {"permutation", 0x1002911698100101, 0x0000000000000000, 0x1AEAC39A61F0A464},
    // Substitution table
    {"substitution", 0x7CA110454A1A6E57, 0x01A1D6D039776742, 0x690F5B0D9A26939B},
    {"substitution", 0x0131D9619DC1376E, 0x5CD54CA83DEF57DA, 0x7A389D10354BD271},
    {"substitution", 0x07A1133E4A0B2686, 0x0248D43806F67172, 0x868EBB51CAB4599A},
    {"substitution", 0x3849674C2602319E, 0x51454B582DDF440A, 0x7178876E01F19B2A},
    {"substitution", 0x04B915BA43FEB5B6, 0x42FD443059577FA2, 0xAF37FB421F8C4095},
    {"substitution", 0x0113B970FD34F2CE, 0x059B5E0851CF143A, 0x86A560F10EC6D85B},
    {"substitution", 0x0170F175468FB5E6, 0x0756D8E0774761D2, 0x0CD3DA020021DC09},
    {"substitution", 0x43297FAD38E373FE, 0x762514B829BF486A, 0xEA676B2CB7DB2B7A},
    {"substitution", 0x07A7137045DA2A16, 0x3BDD119049372802, 0xDFD64A815CAF1A0F},
    {"substitution", 0x04689104C2FD3B2F, 0x26955F6835AF609A, 0x5C513C9C4886C088},
    {"substitution", 0x37D06BB516CB7546, 0x164D5E404F275232, 0x0A2AEEAE3FF4AB77},
    {"substitution", 0x1F08260D1AC2465E, 0x6B056E18759F5CCA, 0xEF1BF03E5DFA575A},
    {"substitution", 0x584023641ABA6176, 0x004BD6EF09176062, 0x88BF0DB6D70DEE56},
    {"substitution", 0x025816164629B007, 0x480D39006EE762F2, 0xA1F9915541020B56},
    {"substitution", 0x49793EBC79B3258F, 0x437540C8698F3CFA, 0x6FBF1CAFCFFD0556},
    {"substitution", 0x4FB05E1515AB73A7, 0x072D43A077075292, 0x2F22E49BAB7CA1AC},
    {"substitution", 0x49E95D6D4CA229BF, 0x02FE55778117F12A, 0x5A6B612CC26CCE4A},
    {"substitution", 0x018310DC409B26D6, 0x1D9D5C5018F728C2, 0x5F4C038ED12B2E41},
    {"substitution", 0x1C587F1C13924FEF, 0x305532286D6F295A, 0x63FAC0D034D9F793},
};

// Gives the eight bytes with the most significant first, whatever the byte order of the machine:
// 0x0123456789ABCDEF becomes 01 23 45 67 89 AB CD EF. This is the link between the numbers the
// core works on and the byte strings that TPowerDes takes.
QByteArray bytesOf(std::uint64_t value)
{
    // Need not be cleared, as the conversion below writes all eight bytes.
    QByteArray bytes(8, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Gives the form in which the string operations hand a text back, without the zero fill at its
// end. The block 0x8000000000000000 shrinks to the single byte 80; zero bytes in front of another
// value stay, and a block of zeros becomes empty.
QByteArray withoutTrailingZeros(QByteArray bytes)
{
    // The test for empty has to come first, because back() may not be called on an empty array.
    while (!bytes.isEmpty() && bytes.back() == '\0')
        bytes.chop(1);
    return bytes;
}

// Values are compared as 16 upper-case digits with leading zeros, so a failure prints them as they
// stand in the tables and not as decimal numbers.
std::string hex(std::uint64_t value)
{
    return bytesOf(value).toHex().toUpper().toStdString();
}

// OpenSSL's DES of one block, same byte order.
std::uint64_t openSslDes(std::uint64_t key, std::uint64_t block, bool encipher)
{
    DES_cblock keyBytes;
    DES_cblock in;
    DES_cblock out;
    // OpenSSL takes key and block as byte arrays with the first byte most significant, so the
    // numbers are converted on the way in and back again at the end.
    qToBigEndian(key, keyBytes);
    qToBigEndian(block, in);
    DES_key_schedule schedule;
    // The unchecked call takes the key as it is. The checked one refuses keys with wrong parity,
    // which nearly all the random keys of the cross-checks have.
    DES_set_key_unchecked(&keyBytes, &schedule);
    // ECB on a single block is the bare cipher: no chaining and no start value.
    DES_ecb_encrypt(&in, &out, &schedule, encipher ? DES_ENCRYPT : DES_DECRYPT);
    return qFromBigEndian<std::uint64_t>(out);
}

TEST(DesKnownAnswer, CoreGivesPublishedValuesBothWays)
{
    for (const KnownAnswer& v : kKnownAnswers) {
        // Names the row in the message of a failing check below and is dropped at the end of each
        // turn of the loop.
        SCOPED_TRACE(std::string(v.table) + " key " + hex(v.key) + " plain " + hex(v.plain));
        EXPECT_EQ(hex(Des::encipher(v.key, v.plain)), hex(v.cipher));
        // Starts from the published cipher value and not from the result above, so a mistake that
        // cancels out between the two directions is still found.
        EXPECT_EQ(hex(Des::decipher(v.key, v.cipher)), hex(v.plain));
    }
}

TEST(DesKnownAnswer, StringOperationsTakeTheFirstByteAsMostSignificant)
{
    // One object serves all rows, so each call has to work with the key it is given and not with
    // sub-keys left from the row before.
    TPowerDes des;
    for (const KnownAnswer& v : kKnownAnswers) {
        SCOPED_TRACE(std::string(v.table) + " key " + hex(v.key) + " plain " + hex(v.plain));
        // Zero fill restores the trailing zero bytes of the block; an all-zero block has no plain text.
        const QByteArray plain = withoutTrailingZeros(bytesOf(v.plain));
        // The variable key and permutation rows have a plain block of zeros, which a text can't
        // express. They are checked by deciphering only, and that must give an empty text.
        if (!plain.isEmpty()) {
            EXPECT_EQ(des.EncryStr(plain, bytesOf(v.key)).toHex(), bytesOf(v.cipher).toHex());
        }
        // Deciphering drops the zero fill: for the first row the eight bytes come back as the
        // single byte 80.
        EXPECT_EQ(des.DecryStr(bytesOf(v.cipher), bytesOf(v.key)).toHex(), plain.toHex());
    }
}

// The standard's computation of one block step by step (key 133457799BBCDFF1, block 0123456789ABCDEF),
// as published in the usual worked example of DES.
TEST(DesWorkedExample, NamedOperationsGiveTheIntermediateValues)
{
    const std::uint64_t key = 0x133457799BBCDFF1;
    // Dropping the eight parity bits leaves 56: C0 is the upper half, F0CCAAF, and D0 the lower
    // half, 556678F.
    const std::uint64_t cd0 = Des::PermuteChoice1(key);
    EXPECT_EQ(cd0, 0xF0CCAAF556678Full);

    // The first round shifts by one. F0CCAAF has its top bit set, which wraps round to the low
    // end: E19955E becomes E19955F. The top bit of 556678F is clear, so D1 is plainly doubled to
    // AACCF1E.
    const std::uint32_t c1 = Des::RotateHalf(std::uint32_t(cd0 >> 28), 1);
    const std::uint32_t d1 = Des::RotateHalf(std::uint32_t(cd0 & 0x0FFFFFFF), 1);
    EXPECT_EQ(c1, 0xE19955Fu);
    EXPECT_EQ(d1, 0xAACCF1Eu);
    // The halves are joined again, C above D, before 48 of the 56 bits are picked as the first
    // sub-key.
    const std::uint64_t k1 = Des::PermuteChoice2((std::uint64_t(c1) << 28) | d1);
    EXPECT_EQ(k1, 0x1B02EFFC7072ull);
    // The shifts add up to 28, so C16 D16 is C0 D0 again.
    EXPECT_EQ(Des::PermuteChoice2(cd0), 0xCB3D8B0E17F5ull);

    // The initial permutation splits the block for the rounds: L0 is CC00CCFF and R0 is F0AAF0AA.
    const std::uint64_t permuted = Des::InitPermute(0x0123456789ABCDEF);
    EXPECT_EQ(permuted, 0xCC00CCFFF0AAF0AAull);
    // The cast keeps the lower 32 bits, which are R0.
    const auto r0 = std::uint32_t(permuted);
    const std::uint64_t expanded = Des::ExpandHalf(r0);
    EXPECT_EQ(expanded, 0x7A15557A1555ull);

    // Joining the expanded half with the sub-key gives 6117BA866527, eight groups of six bits, one
    // for each S-box.
    const std::uint64_t mixed = expanded ^ k1;
    const int sBoxOut[8] = {5, 12, 8, 2, 11, 5, 9, 7};
    // Box 0 takes the top six bits and each further box the next six down. The first group is
    // 011000: the outer bits 0 and 0 give row 0, the inner 1100 gives column 12, and S1 holds 5
    // there.
    for (int box = 0; box < 8; ++box)
        EXPECT_EQ(Des::SBoxValue(box, int((mixed >> (42 - 6 * box)) & 0x3f)), sBoxOut[box]) << "S" << box + 1;
    // The argument is the eight S-box results above written as hex digits: 5, 12, 8, 2, 11, 5, 9,
    // 7 make 5C82B597.
    EXPECT_EQ(Des::PermuteP(0x5C82B597), 0x234AA9BBu);
    // The round function must arrive in one call at what expansion, key mixing, S-boxes and P gave
    // step by step. If only this check fails, the steps are right and their combination is not.
    EXPECT_EQ(Des::CipherF(r0, k1), 0x234AA9BBu);

    // The argument is the state after the sixteenth round with its halves swapped, R16 in front of
    // L16. Leaving out that swap would give a different block.
    EXPECT_EQ(Des::FinalPermute(0x0A4CD99543423234), 0x85E813540F0AB405ull);
    // The same block through the whole cipher, so the key schedule and all the rounds are covered
    // beyond the first one traced here.
    EXPECT_EQ(Des::encipher(key, 0x0123456789ABCDEF), 0x85E813540F0AB405ull);
}

// The row is made of the first and last of the six bits and the column of the four between them.
// For 011011 the outer bits give 01, row 1, and the inner ones 1101, column 13. Reading the six
// bits as a plain index into the table would be right only for a few values.
TEST(DesNamedOperations, SBoxRowFromOuterBitsColumnFromInnerBits)
{
    struct Case {
        // Counted from 0, so 4 means S5 and 7 means S8; the failure message adds the one back.
        int box;
        int value;
        int expected;
    };
    const Case cases[] = {
        {0, 0b000000, 14}, // S1 row 0 column 0
        {0, 0b000010, 4},  // row 0 column 1
        {0, 0b000001, 0},  // row 1 column 0
        {0, 0b100000, 4},  // row 2 column 0
        {0, 0b111111, 13}, // row 3 column 15
        {4, 0b011011, 9},  // S5 row 1 column 13
        {7, 0b111111, 11}, // S8 row 3 column 15
        {7, 0b100001, 2},  // S8 row 3 column 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(Des::SBoxValue(c.box, c.value), c.expected) << "S" << c.box + 1 << " value " << c.value;
}

// A half of the key has 28 bits inside a 32-bit number, so the bit that leaves at position 27 must
// come back at position 0 and never reach the four bits above.
TEST(DesNamedOperations, RotateHalfWrapsTheTopBitOfTwentyEight)
{
    struct Case {
        std::uint32_t half;
        int count;
        std::uint32_t expected;
    };
    // In 8000001 turned by two, the top bit moves to position 1 and the lowest to position 2,
    // which gives 2 + 4 = 6. A full turn by 28 must give the half back unchanged.
    const Case cases[] = {
        {0x8000000, 1, 0x0000001}, {0x0000001, 1, 0x0000002},  {0xC000000, 2, 0x0000003},
        {0x8000001, 2, 0x0000006}, {0xF0CCAAF, 28, 0xF0CCAAF}, {0xFFFFFFF, 1, 0xFFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Des::RotateHalf(c.half, c.count), c.expected) << std::hex << c.half << " by " << c.count;
}

// Tests what the permutations must do for any input, besides the single values of the worked
// example: undo each other, ignore the bits they drop and stay within their width.
TEST(DesNamedOperations, PermutationsKeepTheStandardsShape)
{
    // The seed is fixed and the generator's sequence is laid down by the C++ standard, so a
    // failure comes back in the next run.
    std::mt19937_64 random(46);
    for (int i = 0; i < 1000; ++i) {
        const std::uint64_t block = random();
        // Both orders are tried, so neither permutation can lose a bit that the other would have
        // to restore.
        EXPECT_EQ(Des::FinalPermute(Des::InitPermute(block)), block);
        EXPECT_EQ(Des::InitPermute(Des::FinalPermute(block)), block);
        // PC-1 drops the parity bits, the last of each byte.
        EXPECT_EQ(Des::PermuteChoice1(block), Des::PermuteChoice1(block | 0x0101010101010101));
        // The result has to fit into 56 bits, since the worked example takes its upper half by
        // shifting alone, without a mask.
        EXPECT_LT(Des::PermuteChoice1(block), 1ull << 56);
    }
    // E repeats the edge bits of each group: bit 32 leads and bit 1 ends the 48.
    EXPECT_EQ(Des::ExpandHalf(0x00000001), (1ull << 47) | (1ull << 1));
    // Bit 1 is the second bit of the first group and the last of the eighth. Position 2 of 48 is a
    // shift by 46 and position 48 a shift by 0.
    EXPECT_EQ(Des::ExpandHalf(0x80000000), (1ull << 46) | 1ull);
    // PC-2 leaves out bits 9, 18, 22, 25, 35, 38, 43 and 54 of C D.
    std::uint64_t leftOut = 0;
    // Bits are counted from 1 at the top of the 56, so bit n is a shift by 56 − n: bit 9 by 47 and
    // bit 54 by 2.
    for (int bit : {9, 18, 22, 25, 35, 38, 43, 54})
        leftOut |= 1ull << (56 - bit);
    // With only the left-out bits set nothing may come through; with all the others set, below,
    // the 48 result bits must all be set. Together the two checks show that the result is made of
    // the kept bits alone.
    EXPECT_EQ(Des::PermuteChoice2(leftOut), 0u);
    EXPECT_EQ(Des::PermuteChoice2(~leftOut & ((1ull << 56) - 1)), (1ull << 48) - 1);
}

TEST(DesKeys, ParityBitsAndTheZeroKeyBehaveLikeAnyKey)
{
    std::mt19937_64 random(81);
    for (int i = 0; i < 200; ++i) {
        const std::uint64_t key = random();
        // The mask leaves the lowest bit of each byte, so the exclusive-or below flips a random
        // choice of parity bits and nothing else of the key.
        const std::uint64_t parity = random() & 0x0101010101010101;
        const std::uint64_t block = random();
        EXPECT_EQ(Des::encipher(key, block), Des::encipher(key ^ parity, block));
    }
    // The all-zero key is the key 01..01 of the known answers without its parity bits.
    EXPECT_EQ(hex(Des::encipher(0, 0x8000000000000000)), "95F8A5E5DD31D900");
}

// Compares with an independent implementation on random input, which reaches combinations that the
// published tables, with their mostly regular patterns, don't.
TEST(DesCrossCheck, RandomBlocksAndKeysMatchOpenSsl)
{
    std::mt19937_64 random(20240601);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t key = random();
        const std::uint64_t block = random();
        // The values are printed for a failing round, so it can be repeated on its own.
        SCOPED_TRACE("key " + hex(key) + " block " + hex(block));
        // ASSERT ends the test at the first mismatch; a broken core would otherwise report up to
        // 40000 failures.
        ASSERT_EQ(hex(Des::encipher(key, block)), hex(openSslDes(key, block, true)));
        // The random block itself is deciphered, not the result of the line above, so deciphering
        // is compared with OpenSSL in its own right.
        ASSERT_EQ(hex(Des::decipher(key, block)), hex(openSslDes(key, block, false)));
    }
}

// Rebuilds by hand what the string operations do around the core, which is fitting the key,
// filling the text and going block by block, with OpenSSL doing the enciphering.
TEST(DesCrossCheck, StringEncryptionIsOpenSslEcbOverTheZeroFilledText)
{
    std::mt19937_64 random(3);
    TPowerDes des;
    for (int i = 0; i < 500; ++i) {
        // Lengths run from 0 to 11, so keys shorter than, equal to and longer than the eight bytes
        // of a DES key all occur.
        QByteArray key(int(random() % 12), Qt::Uninitialized);
        for (char& c : key)
            c = char(random());
        // From 1 to 40 bytes, that is one to five blocks, with and without a part-filled last one.
        QByteArray text(1 + int(random() % 40), Qt::Uninitialized);
        for (char& c : text)
            c = char(random());
        // The last byte is set to a value from 1 to 255, because a text that ends in a zero byte
        // is refused; the test of refused calls below relies on that.
        text.back() = char(1 + random() % 255);

        // A longer key is cut to its first eight bytes and a shorter one filled with zero bytes:
        // 11 bytes lose three, 3 bytes gain five.
        QByteArray desKey = key.left(8);
        desKey.append(8 - desKey.size(), '\0');
        QByteArray filled = text;
        // A text of 13 bytes gets 3 zero bytes. The outer remainder matters for a text of 16,
        // where the inner part gives 8 and a whole block too many would be added.
        filled.append((8 - filled.size() % 8) % 8, '\0');
        QByteArray expected;
        // Each block is enciphered on its own with the same key, so equal blocks of text give
        // equal blocks of cipher.
        for (qsizetype at = 0; at < filled.size(); at += 8)
            expected += bytesOf(openSslDes(qFromBigEndian<std::uint64_t>(desKey.constData()),
                                           qFromBigEndian<std::uint64_t>(filled.constData() + at), true));
        SCOPED_TRACE("key " + key.toHex().toStdString() + " text " + text.toHex().toStdString());
        // EncryStr returns raw bytes, which are turned to hex here so that a failure can be read.
        ASSERT_EQ(des.EncryStr(text, key).toHex(), expected.toHex());
        // PowerEncry returns the same bytes already as upper-case hex text, so its result is
        // compared without conversion.
        ASSERT_EQ(des.PowerEncry(text, key), expected.toHex().toUpper());
    }
}

// The sub-keys live in a table shared by the class and not in an object: they are made here
// through the test access, while the refused calls go through a separate object. Each call must
// therefore refuse its input before it makes sub-keys for its own key.
TEST(DesSubKeys, RefusedCallsLeaveTheSubKeyTableAsItWas)
{
    const std::uint64_t key = 0x133457799BBCDFF1;
    Des::MakeSubKeys(key);
    TPowerDes des;
    // The length is given because the text would otherwise end at its zero byte and be accepted as
    // "ab". It is the zero at the end that makes the call refuse.
    EXPECT_THROW(des.EncryStr(QByteArray("ab\0", 3), "other"), platform::Error);
    EXPECT_THROW(des.PowerEncry(QByteArray(1, '\0'), "other"), platform::Error);
    // Sixteen characters are the right length for one block, and only the last pair isn't hex, so
    // the whole text has to be checked before the key is used.
    EXPECT_THROW(des.PowerDecry("00112233445566ZZ", "other"), platform::Error);
    // Enciphers with the table as it stands. The block and its result are those of the worked
    // example, so any sub-key replaced on behalf of "other" would change the value.
    EXPECT_EQ(Des::CipherBlock(0, 0x0123456789ABCDEF), 0x85E813540F0AB405ull);
}

} // namespace
