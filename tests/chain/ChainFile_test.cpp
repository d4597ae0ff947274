#include "chain/ChainFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChainFixture.h"
#include "FaultInjection.h"
#include "chain/StorageNotice.h"
#include "support/FileSizeLimit.h"

namespace {

constexpr size_t kImage = 226;  // a transfer block image

// Image n of a test chain of transfer blocks: header with IDBlock n, record
// bytes that tell the images apart.
TBytes Image(uint64_t n, uint8_t version = 0) {
    THeader h;
    h.IDBlock = n;
    h.TypeBlock = TTypesChain::Transfers;
    h.VersionData = version;
    // The fill is taken modulo 256: block 1 gets 8, block 3 gets 22. Fills repeat after 256
    // blocks, but the number in the header still tells such images apart.
    TBytes rec(kImage - THeader::Size, static_cast<uint8_t>(n * 7 + 1));
    return h + TByteView(rec);
}

// Writes `bytes` over the file's bytes from `offset` on.
void OverwriteFileBytes(const std::string& path, uint64_t offset, const TBytes& bytes) {
    // Opening for both reading and writing keeps the present content, while output alone would
    // truncate it. It creates nothing, so the file must exist.
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TBytes Prefix(const TBytes& b, size_t n) { return TBytes(b.begin(), b.begin() + n); }

THeader HeaderOf(const TBytes& image) { return *THeader::FromBytes(image); }

struct ChainFileTest : ChainFixture {
    std::string path = ChainFile("TransfersChain");
    std::string index = path + "Index";

    // Block 0 comes from the image passed here: a missing or unusable data file is started with
    // it.
    std::unique_ptr<TChainFile> Open() { return std::make_unique<TChainFile>(path, Image(0)); }

    // A chain file of blocks 0..last, flushed and closed.
    void MakeChain(uint64_t last) {
        auto f = Open();
        // Starts at 1 because the constructor has written block 0. A failed ASSERT leaves just
        // this helper, not the calling test.
        for (uint64_t n = 1; n <= last; ++n) ASSERT_TRUE(f->TryWrite(Image(n), HeaderOf(Image(n))));
        ASSERT_TRUE(f->Flush());
    }

    // Every image of the chain reads back as written.
    void ExpectChain(TChainFile& f, uint64_t last) {
        ASSERT_EQ(f.GetLastBlockNumber(), last);
        for (uint64_t n = 0; n <= last; ++n) {
            TBytes data;
            ASSERT_TRUE(f.TryRead(static_cast<int64_t>(n), data)) << n;
            EXPECT_EQ(data, Image(n)) << n;
        }
        // Exact sizes catch leftovers that reading by number would miss: for last = 2 the files
        // must have 678 and 42 bytes.
        EXPECT_EQ(FileSize(path), (last + 1) * kImage);
        EXPECT_EQ(FileSize(index), (last + 1) * TIndexData::RecordSize);
    }
};

TEST_F(ChainFileTest, NewFileHoldsTheGenesisImageAndOneRecord) {
    auto f = Open();
    EXPECT_EQ(f->GetLastBlockNumber(), 0u);
    EXPECT_EQ(ReadFileBytes(path), Image(0));
    EXPECT_EQ(ReadFileBytes(ChainFile("TransfersChainIndex")),
              ToBytesOf(TIndexData{kImage, TTypesChain::Transfers, 0, 0}));
    uint64_t size = 0;
    EXPECT_TRUE(f->CheckFileSize(size));
    EXPECT_EQ(size, kImage);
}

TEST_F(ChainFileTest, ReadsByNumberLastAndPastTheEnd) {
    MakeChain(3);
    auto f = Open();
    TBytes data;
    EXPECT_TRUE(f->TryRead(-1, data));
    EXPECT_EQ(data, Image(3));
    EXPECT_TRUE(f->TryRead(2, data));
    EXPECT_EQ(data, Image(2));
    // 4 is one past the end, and 1 << 32 would turn into block 0 if the number were narrowed to 32
    // bits.
    for (int64_t bad : {int64_t{4}, int64_t{-2}, int64_t{1} << 32}) {
        // Filled beforehand so that the check sees a failed read empty the caller's buffer.
        data = {1, 2, 3};
        EXPECT_FALSE(f->TryRead(bad, data)) << bad;
        EXPECT_TRUE(data.empty()) << bad;
    }
}

TEST_F(ChainFileTest, AppendsAreReadableAtOnceAndReachTheFilesOnFlush) {
    auto f = Open();
    // Enough images to pass through the write buffer several times.
    const uint64_t last = 12000;
    for (uint64_t n = 1; n <= last; ++n) ASSERT_TRUE(f->TryWrite(Image(n), HeaderOf(Image(n))));
    for (uint64_t n : {uint64_t{1}, uint64_t{4000}, last}) {
        TBytes data;
        ASSERT_TRUE(f->TryRead(static_cast<int64_t>(n), data));
        EXPECT_EQ(data, Image(n));
    }
    // Nothing of the batch is indexed on disk before the flush.
    EXPECT_EQ(FileSize(index), TIndexData::RecordSize);
    ASSERT_TRUE(f->Flush());
    ExpectChain(*f, last);
    f.reset();
    f = Open();
    ExpectChain(*f, last);
}

TEST_F(ChainFileTest, ClosingFlushesPendingAppends) {
    {
        // The inner scope ends without a Flush call, so the destructor has to write both the image
        // and its record.
        auto f = Open();
        ASSERT_TRUE(f->TryWrite(Image(1), HeaderOf(Image(1))));
    }
    auto f = Open();
    ExpectChain(*f, 1);
}

TEST_F(ChainFileTest, RebuiltIndexEqualsTheWrittenOne) {
    TBytes v1 = Image(2, 1);  // version-1 transfer images have a size too
    {
        auto f = Open();
        ASSERT_TRUE(f->TryWrite(Image(1), HeaderOf(Image(1))));
        ASSERT_TRUE(f->TryWrite(v1, HeaderOf(v1)));
        ASSERT_TRUE(f->TryWrite(Image(3), HeaderOf(Image(3))));
    }
    // Read after the scope has closed the file, when the appended records are on disk. The rebuild
    // has to work out the lengths from the headers and still give the same bytes.
    const TBytes written = ReadFileBytes(index);
    std::filesystem::remove(index);
    auto f = Open();
    EXPECT_EQ(ReadFileBytes(index), written);
    EXPECT_EQ(f->GetLastBlockNumber(), 3u);
    TBytes data;
    ASSERT_TRUE(f->TryRead(2, data));
    EXPECT_EQ(data, v1);
}

TEST_F(ChainFileTest, RebuildRefusesAnImageOfUnknownSize) {
    MakeChain(1);
    TBytes bad = Image(2);
    // Byte 8 is the kind. With no index to give a length and none known for this kind, the end of
    // the image cannot be found, so opening throws.
    bad[8] = static_cast<uint8_t>(TTypesChain::VoteRequest);
    AppendFileBytes(path, bad);
    std::filesystem::remove(index);
    EXPECT_THROW(Open(), std::runtime_error);
}

// What a crash can leave behind, and what opening makes of it.
TEST_F(ChainFileTest, OpenRepairsTornAppends) {
    struct Case {
        const char* what;
        std::function<void(const std::string& data, const std::string& index)> damage;
        // A block number: 2 means images 0, 1 and 2 remain. It exceeds 2 where whole images past
        // the index are taken in.
        uint64_t last;  // blocks left
    } cases[] = {
        {"image without index record", [](auto& d, auto&) { AppendFileBytes(d, Image(3)); }, 3},
        {"half of an image without index record",
         [](auto& d, auto&) { AppendFileBytes(d, Prefix(Image(3), 100)); }, 2},
        {"indexed image cut short",
         [](auto& d, auto&) { std::filesystem::resize_file(d, 2 * kImage + 100); }, 1},
        {"partial index record", [](auto&, auto& i) { AppendFileBytes(i, TBytes(5, 0x11)); }, 2},
        {"index record of an image never written",
         [&](auto&, auto& i) { AppendFileBytes(i, ToBytesOf(TIndexData{kImage, TTypesChain::Transfers, 0, 3 * kImage})); },
         2},
        {"index of an older, longer chain beside a new data file",
         [&](auto& d, auto& i) {
             // This record starts at byte 678, right after blocks 0 to 2. With the data file gone
             // the records describe nothing, and opening starts again from block 0.
             AppendFileBytes(i, ToBytesOf(TIndexData{kImage, TTypesChain::Transfers, 0, 3 * kImage}));
             std::filesystem::remove(d);
         },
         0},
        {"missing index and half of an image",
         [](auto& d, auto& i) {
             // Three whole images end at byte 678; the 130 bytes after them are cut.
             AppendFileBytes(d, Prefix(Image(3), 130));
             std::filesystem::remove(i);
         },
         2},
        {"empty index", [](auto&, auto& i) { std::filesystem::resize_file(i, 0); }, 2},
        // Records that lie inside the data file but break the append rule
        // never decide where the data ends.
        {"all-zero record after the last", [](auto&, auto& i) { AppendFileBytes(i, TBytes(14, 0)); }, 2},
        {"record of a short span at byte 0 after the last",
         [](auto&, auto& i) { AppendFileBytes(i, ToBytesOf(TIndexData{10, TTypesChain::Transfers, 0, 0})); }, 2},
        {"last record zeroed", [](auto&, auto& i) { OverwriteFileBytes(i, 2 * 14, TBytes(14, 0)); }, 2},
        {"middle record with the start of another",
         [](auto&, auto& i) {
             // Record 1 now starts at 452, though the image before it ends at 226. The images
             // themselves still give the right records, so block 2 survives.
             OverwriteFileBytes(i, 14, ToBytesOf(TIndexData{kImage, TTypesChain::Transfers, 0, 2 * kImage}));
         },
         2},
        {"middle record zeroed and an image without record",
         [](auto& d, auto& i) {
             OverwriteFileBytes(i, 14, TBytes(14, 0));
             AppendFileBytes(d, Image(3));
         },
         3},
        {"images without records and half of one",
         [](auto& d, auto&) {
             // Two whole images are taken in, up to byte 5 * 226 = 1130, and the 200 bytes of
             // block 5 are cut.
             AppendFileBytes(d, Image(3));
             AppendFileBytes(d, Image(4));
             AppendFileBytes(d, Prefix(Image(5), 200));
         },
         4},
        {"a data file shorter than its first block, without index",
         [](auto& d, auto& i) {
             WriteFileBytes(d, TBytes(1, 0));
             std::filesystem::remove(i);
         },
         0},
        {"a data file cut inside its first block",
         [](auto& d, auto&) { std::filesystem::resize_file(d, 100); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        std::filesystem::remove(index);
        MakeChain(2);
        c.damage(path, index);
        {
            auto f = Open();
            ExpectChain(*f, c.last);
            // The next append lands where the index expects it.
            ASSERT_TRUE(f->TryWrite(Image(c.last + 1), HeaderOf(Image(c.last + 1))));
        }
        // The second opening would expose a repair that left the index and the data out of step
        // for the append.
        auto f = Open();
        ExpectChain(*f, c.last + 1);
    }
}

// Whole bytes past the last record that are no image of the chain are not a
// torn append: opening fails and cuts nothing.
TEST_F(ChainFileTest, ForeignBytesPastTheLastRecordFailTheOpen) {
    struct Case {
        const char* what;
        // A whole 226 bytes in each case, which sets it apart from the partial images that opening
        // cuts.
        TBytes tail;
    } cases[] = {
        {"an image of another kind", [] {
             TBytes b = Image(3);
             b[8] = static_cast<uint8_t>(TTypesChain::Accounts);
             return b;
         }()},
        {"an image numbered out of turn", Image(7)},
        {"zeros", TBytes(kImage, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        std::filesystem::remove(index);
        MakeChain(2);
        AppendFileBytes(path, c.tail);
        // Copied after the tail was added, so the comparison covers those bytes too.
        const TBytes data = ReadFileBytes(path);
        EXPECT_THROW(Open(), std::runtime_error);
        EXPECT_EQ(ReadFileBytes(path), data);
    }
}

// Opening writes no log line for files it creates; a repair writes one.
TEST_F(ChainFileTest, CreatingLogsNothingAndARepairOneLine) {
    const LogCapture log(BlockChainLogs, dir.path);
    Open().reset();
    EXPECT_EQ(log.Text(), "");
    std::filesystem::remove(index);
    // One byte is too short for block 0, so opening writes that image again and logs the former
    // size.
    WriteFileBytes(path, TBytes(1, 0));
    auto f = Open();
    ExpectChain(*f, 0);
    const TStrings lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u) << log.Text();
    EXPECT_NE(lines[0].find("of 1 bytes holds no whole first block; wrote block 0 again"), std::string::npos)
        << lines[0];
}

TEST_F(ChainFileTest, AppendPastTheSignedOffsetLimitIsRefused) {
    // A sparse data file that ends 100 bytes short of 2^31 - 1, indexed as
    // the genesis image and one large image.
    const uint64_t limit = 2147483647;
    MakeChain(0);
    std::filesystem::resize_file(path, limit - 100);
    // Block 1 claims bytes 226 to 2147483546. Its content is no valid image, yet opening accepts
    // it, because the record follows on from block 0 and ends with the file.
    AppendFileBytes(index, ToBytesOf(TIndexData{limit - 100 - kImage, TTypesChain::Transfers, 0, kImage}));
    auto f = Open();
    ASSERT_EQ(f->GetLastBlockNumber(), 1u);
    // 226 bytes do not fit in the 100 that remain, and a refused append must not advance the last
    // block number.
    EXPECT_FALSE(f->TryWrite(Image(2), HeaderOf(Image(2))));
    EXPECT_EQ(f->GetLastBlockNumber(), 1u);
    const TBytes last(100, 0x5A);  // ends exactly at byte 2^31 - 1
    EXPECT_TRUE(f->TryWrite(last, HeaderOf(Image(2))));
    ASSERT_TRUE(f->Flush());
    EXPECT_EQ(FileSize(path), limit);
    EXPECT_FALSE(f->TryWrite(TBytes(1, 0), HeaderOf(Image(3))));
    TBytes data;
    ASSERT_TRUE(f->TryRead(2, data));
    EXPECT_EQ(data, last);
    uint64_t size = 0;
    // CheckFileSize turns false at the limit itself, yet still reports the size.
    EXPECT_FALSE(f->CheckFileSize(size));
    EXPECT_EQ(size, limit);

    // A data file that already ends past the limit takes nothing more.
    f.reset();
    std::filesystem::resize_file(path, limit + 10);
    std::filesystem::resize_file(index, 14);
    AppendFileBytes(index, ToBytesOf(TIndexData{limit + 10 - kImage, TTypesChain::Transfers, 0, kImage}));
    f = Open();
    ASSERT_EQ(f->GetLastBlockNumber(), 1u);
    EXPECT_FALSE(f->TryWrite(TBytes(1, 0), HeaderOf(Image(2))));
    EXPECT_EQ(f->GetLastBlockNumber(), 1u);
}

TEST_F(ChainFileTest, RewriteReplacesAnImageInPlace) {
    const std::string fast = ChainFile("Balances");
    const TBytes changed(kImage, 0xC3);
    {
        TFastIndexFile f(fast, Image(0));
        ASSERT_TRUE(f.TryWrite(Image(1), HeaderOf(Image(1))));
        ASSERT_TRUE(f.Flush());
        // Left unflushed, so that block 2 is replaced in the buffer and block 1 in the file.
        ASSERT_TRUE(f.TryWrite(Image(2), HeaderOf(Image(2))));
        EXPECT_TRUE(f.Rewrite(1, changed));  // on disk
        EXPECT_TRUE(f.Rewrite(2, changed));  // still buffered
        // A replacement must have the old length, here 226 and not 225, because later images keep
        // their starts. Block 3 in the next line does not exist.
        EXPECT_FALSE(f.Rewrite(1, TBytes(kImage - 1, 0)));
        EXPECT_FALSE(f.Rewrite(3, changed));
    }
    TFastIndexFile f(fast, Image(0));
    TBytes data;
    ASSERT_TRUE(f.TryRead(0, data));
    EXPECT_EQ(data, Image(0));
    for (int64_t n : {1, 2}) {
        ASSERT_TRUE(f.TryRead(n, data));
        EXPECT_EQ(data, changed);
    }
}

TEST_F(ChainFileTest, RewriteOfARunSpansTheFileAndTheBuffer) {
    const std::string fast = ChainFile("Balances");
    TBytes run;
    for (uint8_t b : {0xA1, 0xA2, 0xA3}) {
        const TBytes image(kImage, b);
        run.insert(run.end(), image.begin(), image.end());
    }
    {
        TFastIndexFile f(fast, Image(0));
        for (uint64_t n = 1; n <= 4; ++n) ASSERT_TRUE(f.TryWrite(Image(n), HeaderOf(Image(n))));
        ASSERT_TRUE(f.Flush());
        ASSERT_TRUE(f.TryWrite(Image(5), HeaderOf(Image(5))));
        // Images 3 and 4 are in the file, image 5 still in the buffer.
        EXPECT_TRUE(f.Rewrite(3, 3, run));
        // Refused as a whole: had blocks 4 and 5 been written first, block 4 would read back as A1
        // instead of A2.
        EXPECT_FALSE(f.Rewrite(4, 3, run));  // image 6 does not exist
        EXPECT_FALSE(f.Rewrite(1, 2, run));  // three images' bytes for two
        EXPECT_TRUE(f.Rewrite(1, 0, {}));
    }
    TFastIndexFile f(fast, Image(0));
    TBytes data;
    ASSERT_EQ(f.GetLastBlockNumber(), 5u);
    for (uint64_t n = 0; n <= 5; ++n) {
        ASSERT_TRUE(f.TryRead(static_cast<int64_t>(n), data));
        // Blocks 0 to 2 keep their images; block 3 maps to A1 and block 5 to A3.
        EXPECT_EQ(data, n < 3 ? Image(n) : TBytes(kImage, static_cast<uint8_t>(0xA1 + n - 3))) << n;
    }
}

TEST_F(ChainFileTest, MissingFolderFailsCreation) {
    // The constructor creates files but no folders.
    EXPECT_THROW(TChainFile(ChainFile("no/such/folder/MainChain"), Image(0)), std::runtime_error);
}

// The operator's lines of a chain file that cannot be written, collected.
struct StorageNoticeTest : ChainFileTest {
    std::vector<std::string> lines;
    StorageNoticeTest() {
        SetStorageNoticeSink([this](const std::string& ALine) { lines.push_back(ALine); });
    }
    ~StorageNoticeTest() override { SetStorageNoticeSink({}); }
    // One block appended and flushed; the flush's answer.
    bool WriteBlock(TChainFile& f, uint64_t n) { return f.TryWrite(Image(n), HeaderOf(Image(n))) && f.Flush(); }
};

// A write or a sync that fails for a storage reason shows one line for the
// episode, naming the chain and the system's error; the next successful flush
// ends the episode, so the next failure shows a line again.
TEST_F(StorageNoticeTest, OneLinePerEpisodeOfFailedWrites) {
    const struct {
        platform::FileOp op;
        int err;
    } cases[] = {{platform::FileOp::Write, ENOSPC}, {platform::FileOp::Sync, EROFS}};
    uint64_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.err));
        lines.clear();
        auto f = Open();
        const std::string line = "System: ERROR, chain TransfersChain not written: " + std::string(std::strerror(c.err)) +
                                 " (" + path + ")";
        {
            FaultInjection full(path, c.op, 1, true, c.err);
            EXPECT_FALSE(WriteBlock(*f, n + 1));
            EXPECT_FALSE(WriteBlock(*f, n + 1));
            EXPECT_GE(full.Failed(), 2);
        }
        EXPECT_EQ(lines, std::vector<std::string>{line});
        ASSERT_TRUE(WriteBlock(*f, ++n));
        EXPECT_EQ(lines.size(), 1u);
        {
            FaultInjection full(path, c.op, 1, true, c.err);
            EXPECT_FALSE(WriteBlock(*f, n + 1));
        }
        EXPECT_EQ(lines, (std::vector<std::string>{line, line}));
        // The refused blocks left nothing behind.
        f.reset();
        f = Open();
        ExpectChain(*f, n);
    }
}

// A disk that is really full: the system's own error reaches the line.
TEST_F(StorageNoticeTest, AFullDiskIsShownWithTheSystemsError) {
    auto f = Open();
    ASSERT_TRUE(WriteBlock(*f, 1));
    {
        FileSizeLimit full(FileSize(path));
        EXPECT_FALSE(WriteBlock(*f, 2));
        EXPECT_FALSE(WriteBlock(*f, 2));
    }
    EXPECT_EQ(lines, std::vector<std::string>{"System: ERROR, chain TransfersChain not written: " +
                                              std::string(std::strerror(EFBIG)) + " (" + path + ")"});
}

}  // namespace
