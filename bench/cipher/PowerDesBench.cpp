// Throughput of the string cipher beside OpenSSL's DES-ECB on the same bytes under the same key.
// Every operation runs its key schedule once, so OpenSSL's runs sets its key once per call too.

#include "cipher/MavoDesUnt.h"

#define OPENSSL_SUPPRESS_DEPRECATED // the low-level DES API is the yardstick here
#include <openssl/des.h>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

const QByteArray kKey("k\xE9y01", 5);

// A plain text of size bytes that does not end in a zero byte.
QByteArray plainText(qsizetype size)
{
    QByteArray text(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        text[i] = char(1 + (i * 131) % 251);
    return text;
}

void setThroughput(benchmark::State& state)
{
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_PowerEncry(benchmark::State& state)
{
    const QByteArray text = plainText(state.range(0));
    TPowerDes des;
    for (auto _ : state)
        benchmark::DoNotOptimize(des.PowerEncry(text, kKey));
    setThroughput(state);
}

void BM_PowerDecry(benchmark::State& state)
{
    TPowerDes des;
    const QByteArray hex = des.PowerEncry(plainText(state.range(0)), kKey);
    for (auto _ : state)
        benchmark::DoNotOptimize(des.PowerDecry(hex, kKey));
    setThroughput(state);
}

void BM_EncryStr(benchmark::State& state)
{
    const QByteArray text = plainText(state.range(0));
    TPowerDes des;
    for (auto _ : state)
        benchmark::DoNotOptimize(des.EncryStr(text, kKey));
    setThroughput(state);
}

void BM_DecryStr(benchmark::State& state)
{
    TPowerDes des;
    const QByteArray raw = des.EncryStr(plainText(state.range(0)), kKey);
    for (auto _ : state)
        benchmark::DoNotOptimize(des.DecryStr(raw, kKey));
    setThroughput(state);
}

// OpenSSL's DES-ECB over the zero-filled text: key schedule, then every block.
void openSslEcb(benchmark::State& state, int direction)
{
    QByteArray text = plainText(state.range(0)); // sizes are whole blocks
    text.detach(); // DES_ecb_encrypt takes its input through a non-const pointer
    DES_cblock key = {};
    std::memcpy(key, kKey.constData(), static_cast<size_t>(kKey.size()));
    QByteArray out(text.size(), Qt::Uninitialized);
    for (auto _ : state) {
        DES_key_schedule schedule;
        DES_set_key_unchecked(&key, &schedule);
        for (qsizetype at = 0; at < text.size(); at += 8)
            DES_ecb_encrypt(reinterpret_cast<DES_cblock*>(text.data() + at),
                            reinterpret_cast<DES_cblock*>(out.data() + at), &schedule, direction);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setThroughput(state);
}

void BM_OpenSslDesEcbEncrypt(benchmark::State& state)
{
    openSslEcb(state, DES_ENCRYPT);
}

void BM_OpenSslDesEcbDecrypt(benchmark::State& state)
{
    openSslEcb(state, DES_DECRYPT);
}

BENCHMARK(BM_PowerEncry)->Arg(16)->Arg(4096);
BENCHMARK(BM_PowerDecry)->Arg(16)->Arg(4096);
BENCHMARK(BM_EncryStr)->Arg(16)->Arg(4096);
BENCHMARK(BM_DecryStr)->Arg(16)->Arg(4096);
BENCHMARK(BM_OpenSslDesEcbEncrypt)->Arg(16)->Arg(4096);
BENCHMARK(BM_OpenSslDesEcbDecrypt)->Arg(16)->Arg(4096);

} // namespace
