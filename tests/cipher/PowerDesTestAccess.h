/*
 * Forwards to the static functions of TPowerDes so tests can check single steps of the cipher as
 * well as whole blocks. MakeSubKeys returns nothing and CipherBlock takes no key, so the key
 * schedule is state that TPowerDes keeps between the two calls. The schedule has to be made first,
 * and it then serves later blocks until another key replaces it. encipher and decipher make both
 * calls in that order.
 */
#pragma once

#include "cipher/MavoDesUnt.h"

#include <cstdint>

// Opens the private block cipher of TPowerDes to the known-answer and cross-check tests.
struct TPowerDesTestAccess {
    static void MakeSubKeys(std::uint64_t key) { TPowerDes::MakeSubKeys(key); }
    static std::uint64_t CipherBlock(int mode, std::uint64_t block)
    {
        return TPowerDes::CipherBlock(mode, block);
    }
    static std::uint32_t CipherF(std::uint32_t right, std::uint64_t subKey)
    {
        return TPowerDes::CipherF(right, subKey);
    }
    static std::uint64_t InitPermute(std::uint64_t block) { return TPowerDes::InitPermute(block); }
    static std::uint64_t FinalPermute(std::uint64_t block) { return TPowerDes::FinalPermute(block); }
    static std::uint64_t ExpandHalf(std::uint32_t half) { return TPowerDes::ExpandHalf(half); }
    static std::uint32_t PermuteP(std::uint32_t value) { return TPowerDes::PermuteP(value); }
    static int SBoxValue(int box, int value) { return TPowerDes::SBoxValue(box, value); }
    static std::uint64_t PermuteChoice1(std::uint64_t key) { return TPowerDes::PermuteChoice1(key); }
    static std::uint64_t PermuteChoice2(std::uint64_t cd) { return TPowerDes::PermuteChoice2(cd); }
    static std::uint32_t RotateHalf(std::uint32_t half, int count)
    {
        return TPowerDes::RotateHalf(half, count);
    }

    // The block enciphered under key, through the key schedule.
    static std::uint64_t encipher(std::uint64_t key, std::uint64_t block)
    {
        // Making the schedule on each call keeps the result independent of the key an earlier test
        // left behind.
        MakeSubKeys(key);
        return CipherBlock(0, block);
    }
    // The block deciphered under key, through the key schedule.
    static std::uint64_t decipher(std::uint64_t key, std::uint64_t block)
    {
        MakeSubKeys(key);
        // Mode 1 deciphers and mode 0 enciphers, both with the same schedule.
        return CipherBlock(1, block);
    }
};
