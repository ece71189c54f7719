// A calculated column's block of 10^6 rows (12 MB of records) written into a
// store that has no file yet: the store's own block write (its growth, which
// creates and allocates the file and maps it, then the records through the
// file in slices) beside the other ways the mapped-file layer could put the
// same bytes into fresh pages of a file of the same size. Each alternative
// also creates, sizes and maps its file inside the timing; the file goes
// outside it. The store's way is the reference the others must beat.
//
//   StoreBlockWrite        ZDataCache::AppendValueArray into a fresh store
//   FallocatePwriteOnce    the records in one pwrite after posix_fallocate
//   FallocatePwriteSlices  the same in slices of 2 MiB (the store's writes)
//   SparsePwriteSlices     slices of 2 MiB into a file only ftruncate sized
//   PopulateThenCopy       MADV_POPULATE_WRITE over the range, then one memcpy
//   CopyThroughFreshPages  one memcpy into the mapping, faulting page by page
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Settings/ZApplicationPaths.h"

#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

constexpr uint32_t kRows = 1000000;
constexpr size_t kBytes = size_t(kRows) * ZDataValue::RecordSize;
// The store asks for twice the records of its first block.
constexpr size_t kFileBytes = 2 * kBytes;
constexpr size_t kSlice = (size_t(2) << 20) / ZDataValue::RecordSize * ZDataValue::RecordSize;

QTemporaryDir& Staging()
{
    static QTemporaryDir staging;
    return staging;
}

std::vector<ZDataValue> Rows()
{
    std::vector<ZDataValue> rows(kRows);
    for (uint32_t i = 0; i < kRows; ++i)
        rows[i] = ZDataValue(0.5 * i);
    return rows;
}

void BM_StoreBlockWrite(benchmark::State& state)
{
    SetExperimentStagingPath(QDir(Staging().path()));
    const std::vector<ZDataValue> rows = Rows();
    for (auto _ : state) {
        auto store = std::make_unique<ZDataCache>(true);
        if (store->AppendValueArray(rows.data(), kRows) != ZData::DataError::NoError)
            state.SkipWithError("the block write failed");
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_StoreBlockWrite)->Unit(benchmark::kMillisecond);

enum class Way
{
    FallocatePwriteOnce,
    FallocatePwriteSlices,
    SparsePwriteSlices,
    PopulateThenCopy,
    CopyThroughFreshPages,
};

bool WriteAll(int fd, const uchar* from, size_t bytes, size_t slice)
{
    for (size_t done = 0; done < bytes;) {
        const size_t n = std::min(slice, bytes - done);
        const ssize_t written = pwrite(fd, from + done, n, off_t(done));
        if (written <= 0)
            return false;
        done += size_t(written);
    }
    return true;
}

void WriteFreshFile(benchmark::State& state, Way way)
{
    const std::vector<ZDataValue> rows = Rows();
    const auto* bytes = reinterpret_cast<const uchar*>(rows.data());
    const std::string path = Staging().path().toStdString() + "/fresh-page-write.tmp";
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool sized =
            fd >= 0 && (way == Way::SparsePwriteSlices ? ftruncate(fd, off_t(kFileBytes)) == 0
                                                       : posix_fallocate(fd, 0, off_t(kFileBytes)) == 0);
        void* mapped =
            sized ? mmap(nullptr, kFileBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
        bool written = mapped != MAP_FAILED;
        auto* mapping = static_cast<uchar*>(mapped);
        if (written) {
            switch (way) {
            case Way::FallocatePwriteOnce:
                written = WriteAll(fd, bytes, kBytes, kBytes);
                break;
            case Way::FallocatePwriteSlices:
            case Way::SparsePwriteSlices:
                written = WriteAll(fd, bytes, kBytes, kSlice);
                break;
            case Way::PopulateThenCopy:
                written = madvise(mapping, kBytes, MADV_POPULATE_WRITE) == 0;
                std::memcpy(mapping, bytes, kBytes);
                break;
            case Way::CopyThroughFreshPages:
                std::memcpy(mapping, bytes, kBytes);
                break;
            }
        }
        state.PauseTiming();
        if (!written || std::memcmp(mapping + kBytes - 4096, bytes + kBytes - 4096, 4096) != 0)
            state.SkipWithError("the records did not reach the file");
        if (mapped != MAP_FAILED)
            munmap(mapped, kFileBytes);
        if (fd >= 0)
            close(fd);
        unlink(path.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void BM_FallocatePwriteOnce(benchmark::State& state)
{
    WriteFreshFile(state, Way::FallocatePwriteOnce);
}
BENCHMARK(BM_FallocatePwriteOnce)->Unit(benchmark::kMillisecond);

void BM_FallocatePwriteSlices(benchmark::State& state)
{
    WriteFreshFile(state, Way::FallocatePwriteSlices);
}
BENCHMARK(BM_FallocatePwriteSlices)->Unit(benchmark::kMillisecond);

void BM_SparsePwriteSlices(benchmark::State& state)
{
    WriteFreshFile(state, Way::SparsePwriteSlices);
}
BENCHMARK(BM_SparsePwriteSlices)->Unit(benchmark::kMillisecond);

void BM_PopulateThenCopy(benchmark::State& state)
{
    WriteFreshFile(state, Way::PopulateThenCopy);
}
BENCHMARK(BM_PopulateThenCopy)->Unit(benchmark::kMillisecond);

void BM_CopyThroughFreshPages(benchmark::State& state)
{
    WriteFreshFile(state, Way::CopyThroughFreshPages);
}
BENCHMARK(BM_CopyThroughFreshPages)->Unit(benchmark::kMillisecond);

} // namespace
