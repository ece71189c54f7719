// The AES entry encryption's cost beside libcrypto used directly on the same
// data in the same run: AES-256 in counter mode with HMAC-SHA1 over 64 MB
// (through the counter-mode cipher's Transform and the HMAC names, in the
// pieces the compressors hand over), and the key derivation of one entry
// (PBKDF2 to 66 bytes, the cipher and the HMAC set up) beside a bare
// PKCS5_PBKDF2_HMAC_SHA1 of the same length.
#include "Zip/CZipAesCryptograph.h"
#include "Zip/CZipAutoBuffer.h"
#include "Zip/CZipCounterModeCipher.h"
#include "Zip/ZipCrypto.h"

#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Measures bulk encryption with authentication, and key derivation, each in three forms: the
// archive code alone, libcrypto alone, and both in turn within one iteration. The bulk benchmarks
// share the buffer from Data() and encrypt it in place, so its contents change from pass to pass,
// while its size and the order of the work stay the same. All of them use the fixed keys, password
// and salt defined here. Results are handed to DoNotOptimize to keep the work from being dropped;
// they are not compared with each other.
constexpr size_t kDataSize = size_t(64) << 20;
// The compressors' default block.
constexpr size_t kPiece = 131072;

// 32 bytes, the key size of AES-256; both sides read the whole array.
const quint8 kKey[32] = {0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe, 0x2b, 0x73, 0xae,
                         0xf0, 0x85, 0x7d, 0x77, 0x81, 0x1f, 0x35, 0x2c, 0x07, 0x3b, 0x61,
                         0x08, 0xd7, 0x2d, 0x98, 0x10, 0xa3, 0x09, 0x14, 0xdf, 0xf4};
const quint8 kMacKey[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                            17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

// Returns a mutable reference because the benchmarks encrypt the buffer in place. It is filled on
// the first call, which each user makes before its timed loop.
std::vector<unsigned char>& Data()
{
    static std::vector<unsigned char> data = [] {
        std::vector<unsigned char> bytes(kDataSize);
        quint32 state = 12345;
        for (unsigned char& b : bytes) {
            state = state * 1664525u + 1013904223u;
            // Takes the top byte, as the low bits of such a generator repeat after short periods.
            // The first state is 87628868, which gives the byte 5.
            b = static_cast<unsigned char>(state >> 24);
        }
        return bytes;
    }();
    return data;
}

void BM_ZipAes256CtrHmac(benchmark::State& state)
{
    std::vector<unsigned char>& data = Data();
    quint8 code[20];
    for (auto _ : state) {
        // Built anew in each pass, so the key setup is timed and each pass starts from a fresh
        // cipher, as the reference does with its context.
        CZipCounterModeCipher cipher(kKey, 32, true);
        ZipCrypto::HmacSha1Context hmac;
        ZipCrypto::HmacSha1Begin(hmac);
        ZipCrypto::HmacSha1Key(hmac, kMacKey, sizeof kMacKey);
        // Each step passes a full kPiece, so the buffer size must be a multiple of it: 64 MB is
        // exactly 512 pieces. A remainder would make the last piece run past the end.
        for (size_t at = 0; at < data.size(); at += kPiece) {
            cipher.Transform(data.data() + at, kPiece);
            // Runs after Transform on the same bytes, so the code covers the encrypted data; the
            // reference keeps this order.
            ZipCrypto::HmacSha1Data(hmac, data.data() + at, kPiece);
        }
        // Asks for 10 bytes, the length of the authentication code in an AES zip entry; the array
        // has room for a full 20-byte SHA-1 result.
        ZipCrypto::HmacSha1End(hmac, code, 10);
        benchmark::DoNotOptimize(code);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
}
// A pass over 64 MB is long, so a minimum of two seconds collects more of them for the average.
BENCHMARK(BM_ZipAes256CtrHmac)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_OpensslAes256CtrHmac(benchmark::State& state)
{
    std::vector<unsigned char>& data = Data();
    // The algorithm is looked up once, outside the loop; the contexts made from it are created and
    // freed in each pass and so are timed.
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    unsigned char code[20];
    for (auto _ : state) {
        EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
        // The first counter block is 1 followed by fifteen zeros; OpenSSL counts up from the last
        // byte.
        unsigned char iv[16] = {1};
        EVP_EncryptInit_ex(cipher, EVP_aes_256_ctr(), nullptr, kKey, iv);
        EVP_MAC_CTX* hmac = EVP_MAC_CTX_new(mac);
        // A writable array because the parameter constructor takes a char pointer; the size 0
        // makes it use the string's own length.
        char digest[] = "SHA1";
        const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                         OSSL_PARAM_construct_end()};
        EVP_MAC_init(hmac, kMacKey, sizeof kMacKey, parameters);
        for (size_t at = 0; at < data.size(); at += kPiece) {
            int written = 0;
            // Input and output may be the same buffer. Counter mode yields as many bytes as it
            // takes and adds no padding, so no final call is needed.
            EVP_EncryptUpdate(cipher, data.data() + at, &written, data.data() + at, int(kPiece));
            EVP_MAC_update(hmac, data.data() + at, kPiece);
        }
        size_t size = 0;
        EVP_MAC_final(hmac, code, &size, sizeof code);
        EVP_MAC_CTX_free(hmac);
        EVP_CIPHER_CTX_free(cipher);
        benchmark::DoNotOptimize(code);
    }
    EVP_MAC_free(mac);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
}
BENCHMARK(BM_OpensslAes256CtrHmac)->Unit(benchmark::kMillisecond)->MinTime(2.0);

const char kPassword[] = "a password of some length";
const quint8 kSalt[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

// What an AES-256 entry costs before its first byte: the keys from the
// password and salt, the cipher and the HMAC set up.
void BM_ZipEntryKeyDerivation(benchmark::State& state)
{
    // Sized by strlen, so the 25 characters are copied without the terminating zero, the same
    // length the reference passes.
    CZipAutoBuffer password(quint32(std::strlen(kPassword)));
    std::memcpy(password.GetBuffer(), kPassword, password.GetSize());
    // Strength 3 is AES-256 in the zip AES format. The object is reused, and each DeriveKeys call
    // derives the keys again.
    CZipAesCryptograph cryptograph(3);
    quint8 verifier[2];
    for (auto _ : state) {
        cryptograph.DeriveKeys(password, kSalt, verifier);
        benchmark::DoNotOptimize(verifier);
    }
}
BENCHMARK(BM_ZipEntryKeyDerivation)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_OpensslPbkdf2(benchmark::State& state)
{
    // 66 bytes are two 32-byte keys, for the cipher and the HMAC, and the 2-byte verifier. SHA-1
    // yields 20 bytes a block, so this takes four blocks of 1000 rounds each.
    unsigned char out[66];
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC_SHA1(kPassword, int(std::strlen(kPassword)), kSalt, sizeof kSalt, 1000, sizeof out,
                               out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_OpensslPbkdf2)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The machine these run on is shared: the pairs below time ours and the
// reference alternately in each iteration (thread CPU time), so both see
// the same load, and report their ratio.
double ThreadSeconds()
{
    timespec now;
    // Counts the CPU time of the calling thread alone, so time in which other processes hold the
    // processor is left out.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void BM_PairedAes256CtrHmac(benchmark::State& state)
{
    std::vector<unsigned char>& data = Data();
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    double ours = 0;
    double reference = 0;
    quint8 code[20];
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        {
            // The inner scope ends before t1 is read, so the destructors count towards our time
            // just as the two free calls count towards the reference's.
            CZipCounterModeCipher cipher(kKey, 32, true);
            ZipCrypto::HmacSha1Context hmac;
            ZipCrypto::HmacSha1Begin(hmac);
            ZipCrypto::HmacSha1Key(hmac, kMacKey, sizeof kMacKey);
            for (size_t at = 0; at < data.size(); at += kPiece) {
                cipher.Transform(data.data() + at, kPiece);
                ZipCrypto::HmacSha1Data(hmac, data.data() + at, kPiece);
            }
            ZipCrypto::HmacSha1End(hmac, code, 10);
        }
        // Ends our half and starts the reference's, so no work falls between the two.
        const double t1 = ThreadSeconds();
        {
            EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
            unsigned char iv[16] = {1};
            EVP_EncryptInit_ex(cipher, EVP_aes_256_ctr(), nullptr, kKey, iv);
            EVP_MAC_CTX* hmac = EVP_MAC_CTX_new(mac);
            char digest[] = "SHA1";
            const OSSL_PARAM parameters[] = {
                OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                OSSL_PARAM_construct_end()};
            EVP_MAC_init(hmac, kMacKey, sizeof kMacKey, parameters);
            for (size_t at = 0; at < data.size(); at += kPiece) {
                int written = 0;
                EVP_EncryptUpdate(cipher, data.data() + at, &written, data.data() + at, int(kPiece));
                EVP_MAC_update(hmac, data.data() + at, kPiece);
            }
            size_t size = 0;
            EVP_MAC_final(hmac, code, &size, sizeof code);
            EVP_MAC_CTX_free(hmac);
            EVP_CIPHER_CTX_free(cipher);
        }
        const double t2 = ThreadSeconds();
        ours += t1 - t0;
        reference += t2 - t1;
        benchmark::DoNotOptimize(code);
    }
    EVP_MAC_free(mac);
    // Seconds to milliseconds per pass: 1.5 s over 30 iterations is 50 ms.
    state.counters["ours_ms"] = 1e3 * ours / double(state.iterations());
    state.counters["openssl_ms"] = 1e3 * reference / double(state.iterations());
    // Above 1 means the archive code took longer: 1.5 s against 1.2 s gives 1.25.
    state.counters["ratio"] = ours / reference;
}
// The time the library itself reports covers both halves together; the counters hold the separate
// figures.
BENCHMARK(BM_PairedAes256CtrHmac)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_PairedEntryKeyDerivation(benchmark::State& state)
{
    CZipAutoBuffer password(quint32(std::strlen(kPassword)));
    std::memcpy(password.GetBuffer(), kPassword, password.GetSize());
    CZipAesCryptograph cryptograph(3);
    quint8 verifier[2];
    unsigned char out[66];
    double ours = 0;
    double reference = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        cryptograph.DeriveKeys(password, kSalt, verifier);
        const double t1 = ThreadSeconds();
        // Covers the bare derivation, whereas DeriveKeys also sets up the cipher and the HMAC, so
        // the ratio includes that extra work.
        PKCS5_PBKDF2_HMAC_SHA1(kPassword, int(std::strlen(kPassword)), kSalt, sizeof kSalt, 1000, sizeof out,
                               out);
        const double t2 = ThreadSeconds();
        ours += t1 - t0;
        reference += t2 - t1;
        benchmark::DoNotOptimize(verifier);
        benchmark::DoNotOptimize(out);
    }
    state.counters["ours_us"] = 1e6 * ours / double(state.iterations());
    state.counters["openssl_us"] = 1e6 * reference / double(state.iterations());
    state.counters["ratio"] = ours / reference;
}
BENCHMARK(BM_PairedEntryKeyDerivation)->Unit(benchmark::kMicrosecond)->Iterations(1000);

} // namespace
