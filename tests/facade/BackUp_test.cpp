// Backup files: records of 1001 main blocks, each a block-batch buffer with
// its length, written whole or not at all.
#include <gtest/gtest.h>

#include <cerrno>

#include "FacadeFixture.h"
#include "facade/BackUpRestoreBlockChain.h"
#include "facade/MemoryChains.h"
#include "platform/File.h"

namespace {

// The int32 length prefix as read from the file, and the header decoded from the bytes behind it.
// With length 0 there are no such bytes, and the header stays empty.
struct TRecord {
    int32_t length = 0;
    TBuferHeader header;
};

// The main chain holds blocks 0 to 2500: the genesis block and the 2500 written here. So kLast is
// the number of the last block, one less than how many are stored.
struct BackUpTest : FacadeFixture {
    static constexpr uint64_t kLast = 2500;

    BackUpTest() {
        // Main blocks 1 to 2500, each naming no block of another chain, in
        // one batch.
        TMainChain& main = *link.MainChain;
        for (uint64_t n = 1; n <= kLast; ++n) {
            TMainTrxV0 t;
            t.MainInfo.IDBlock = static_cast<int32_t>(n);
            TMainBlockV0 b(t, THash{});
            // Each block is hashed onto the tip as it stands, so it has to be written before the
            // next one is hashed.
            b.HashBlock(1, main.GetLastBlockHash(), main.GetLastBlockID());
            EXPECT_TRUE(main.WriteApprovedBlock(b));
        }
        EXPECT_TRUE(main.Flush());
    }

    std::string Target() const { return dir.File("chains.bak"); }

    // The records of a backup file; every buffer's body read back whole.
    static std::vector<TRecord> Records(const TLinkChain& ALink, const TBytes& AFile) {
        std::vector<TRecord> records;
        ByteReader r(AFile);
        // Stops at the end of the file or at the first failed read, so a damaged file cannot keep
        // the loop going.
        while (r.Ok() && !r.AtEnd()) {
            TRecord rec;
            rec.length = r.Read<int32_t>();
            // A negative length would turn into a count near 2^64, more than a file can hold; the
            // check below is there to report such a read.
            const TBytes buffer = r.ReadBytes(static_cast<uint64_t>(rec.length));
            EXPECT_TRUE(r.Ok());
            rec.header = TBuferHeader::FromBytes(buffer);
            // A record of length 0 has no body to parse but is still listed, so the caller can
            // check its place.
            if (!buffer.empty()) {
                TMemoryChains batch(ALink);
                batch.ParseBufer2(buffer, true);
                // Both ends of the interval are included: 0 to 1000 gives 1001 main blocks.
                EXPECT_EQ(static_cast<uint64_t>(batch.CountMainBlocks()),
                          rec.header.IDIntervalEnd - rec.header.IDIntervalBegin + 1);
            }
            records.push_back(rec);
        }
        return records;
    }
};

}  // namespace

TEST_F(BackUpTest, RecordsHoldChunksOf1001MainBlocks) {
    struct TInterval {
        uint64_t begin, end;  // a record of length 0 when begin > end
    };
    struct Case {
        // The number of the last main block wanted, not how many: 1000 fills one record with
        // blocks 0 to 1000, and 1001 opens a second one for a single block. For 2501 the third
        // chunk would be 2002 to 2501, but the chain ends at 2500, so that record is empty.
        uint64_t count;
        std::vector<TInterval> records;
    } cases[] = {
        {0, {{0, 0}}},
        {1000, {{0, 1000}}},
        {1001, {{0, 1000}, {1001, 1001}}},
        {2002, {{0, 1000}, {1001, 2001}, {2002, 2002}}},
        {2500, {{0, 1000}, {1001, 2001}, {2002, 2500}}},
        {2501, {{0, 1000}, {1001, 2001}, {1, 0}}},  // the last chunk ends past the last block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        TBackUpRestoreBlockChain backup(link, "chains.bak", "");
        testing::internal::CaptureStdout();
        const int64_t written = backup.BackUp(c.count, dir.path.string());
        testing::internal::GetCapturedStdout();
        const TBytes file = ReadFileBytes(Target());
        const std::vector<TRecord> records = Records(link, file);
        // Has to stop the test here, since the loop below indexes both lists with the same k.
        ASSERT_EQ(records.size(), c.records.size());
        int64_t sum = 0;
        for (size_t k = 0; k < records.size(); ++k) {
            sum += records[k].length;
            if (c.records[k].begin > c.records[k].end) {
                EXPECT_EQ(records[k].length, 0);
                continue;
            }
            EXPECT_EQ(records[k].header.IDIntervalBegin, c.records[k].begin);
            EXPECT_EQ(records[k].header.IDIntervalEnd, c.records[k].end);
            EXPECT_EQ(records[k].header.CountBlocksMain, kLast);
        }
        // The result counts the buffers without their 4-byte prefixes, so three records make the
        // file 12 bytes longer. The cases share one target: the 2501 file is shorter than the 2500
        // file before it, and leftover bytes would show in the size.
        EXPECT_EQ(written, sum);
        EXPECT_EQ(file.size(), static_cast<size_t>(sum) + 4 * records.size());
    }
}

TEST_F(BackUpTest, AnExistingFileIsReplacedWholeAndNoTemporaryFileStays) {
    // Far larger than the backup of blocks 0 to 5, so a file overwritten in place without being
    // cut would fail the size check.
    WriteFileBytes(Target(), TBytes(1000000, 0xEE));
    TBackUpRestoreBlockChain backup(link, "chains.bak", "");
    testing::internal::CaptureStdout();
    const int64_t written = backup.BackUp(5, dir.path.string());
    const std::string console = testing::internal::GetCapturedStdout();
    ASSERT_GT(written, 0);
    EXPECT_EQ(FileSize(Target()), static_cast<uint64_t>(written) + 4);
    // rfind with position 0 tests for a prefix; the text after it holds the time of the run and is
    // not compared.
    EXPECT_EQ(console.rfind("lenbuf: " + std::to_string(written) + "\nBuferHeader: {Size: 69; TimeStamp: ", 0), 0u);
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
}

TEST_F(BackUpTest, AFailedWriteLeavesTheOldFileAndNothingElse) {
    const TBytes old(300, 0x11);
    WriteFileBytes(Target(), old);
    int writes = 0;
    // The counter moves only for writes reported under the target's path, because && stops earlier
    // for the rest. The first two writes pass and the third fails with ENOSPC.
    platform::SetFileFaultHook([&](platform::FileOp op, const std::string& path) {
        return op == platform::FileOp::Write && path == Target() && ++writes == 3 ? ENOSPC : 0;
    });
    TBackUpRestoreBlockChain backup(link, "chains.bak", "");
    testing::internal::CaptureStdout();
    const int64_t written = backup.BackUp(2002, dir.path.string());
    testing::internal::GetCapturedStdout();
    // The hook holds references to locals of this test, so it must be gone before they are.
    platform::SetFileFaultHook({});
    EXPECT_EQ(written, 0);
    EXPECT_EQ(ReadFileBytes(Target()), old);
    size_t files = 0;
    // The iterator does not descend, and folders add 0: only files lying directly in the backup
    // folder count.
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
    const std::string log = ReadFileText(Paths.load()->GetPathLog() + "/BlockChain.BackUpRestore.log");
    EXPECT_NE(log.find("[TBackUpRestoreBlockChain.BackUp][lsError][Error: Count: "), std::string::npos);
}

TEST_F(BackUpTest, WithoutAFileNameTheNameTellsTheTimeAndTheCount) {
    clock.Set(1797674400000);  // 2026-12-19 10:00:00, UTC in the tests
    TBackUpRestoreBlockChain backup(link, "", "");
    testing::internal::CaptureStdout();
    EXPECT_GT(backup.BackUp(3, dir.path.string()), 0);
    testing::internal::GetCapturedStdout();
    // The last part is the number passed to BackUp, although the file covers four blocks, 0 to 3.
    EXPECT_EQ(backup.FileName(), "20261219_100000_3.bak");
    EXPECT_TRUE(std::filesystem::exists(dir.path / "20261219_100000_3.bak"));
}
