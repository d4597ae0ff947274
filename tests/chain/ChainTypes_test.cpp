/*
 * Checks the byte and text forms of block headers, the block size table and the names of block
 * types. Most expectations are spelled out as literal bytes, sizes or strings, so a change to the
 * stored layout fails here even if writing and reading still agree with each other. The header
 * tests share one filled header, whose fields are serialized, cut out by offset, parsed back and
 * joined to other bytes.
 */
#include "chain/ChainTypes.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The multi-byte values have bytes that all differ within a field, so a reversed or shifted field
// shows up. The negative time also covers the sign bytes.
THeader FilledHeader() {
    THeader h;
    h.IDBlock = 0x0102030405060708ull;
    h.TypeBlock = TTypesChain::Transfers;
    h.VersionData = 1;
    for (size_t i = 0; i < 32; ++i) h.CurrentHash.data[i] = static_cast<uint8_t>(0xA0 + i);
    h.UnixTime = -2;
    h.WitnessID = 0x1112131415161718ull;
    for (size_t i = 0; i < 64; ++i) h.Sign.data[i] = static_cast<uint8_t>(0x40 + i);
    return h;
}

// The caller must keep from + n within b.size(), as nothing here checks it.
TBytes Slice(const TBytes& b, size_t from, size_t n) { return TBytes(b.begin() + from, b.begin() + from + n); }

}  // namespace

TEST(THeader, FieldsStandAtTheirOffsetsLittleEndian) {
    const TBytes b = FilledHeader().ToBytes();
    // An ASSERT, because the slices below would run past a shorter buffer: the last one ends at 58
    // + 64 = 122.
    ASSERT_EQ(b.size(), 122u);
    TBytes hash(32), sign(64);
    for (size_t i = 0; i < 32; ++i) hash[i] = static_cast<uint8_t>(0xA0 + i);
    for (size_t i = 0; i < 64; ++i) sign[i] = static_cast<uint8_t>(0x40 + i);
    struct Case {
        const char* field;
        size_t offset;
        TBytes bytes;
    } cases[] = {
        {"IDBlock", 0, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"TypeBlock", 8, {3}},
        {"VersionData", 9, {1}},
        {"CurrentHash", 10, hash},
        {"UnixTime", 42, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"WitnessID", 50, {0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11}},
        {"Sign", 58, sign},
    };
    for (const auto& c : cases) EXPECT_EQ(Slice(b, c.offset, c.bytes.size()), c.bytes) << c.field;
}

TEST(THeader, FromBytesNeedsHeaderLengthAndTakesTheFirst122Bytes) {
    const THeader h = FilledHeader();
    TBytes b = h.ToBytes();
    EXPECT_EQ(THeader::FromBytes(b), std::optional<THeader>(h));
    b.push_back(0x77);  // a record after the header is ignored
    EXPECT_EQ(THeader::FromBytes(b), std::optional<THeader>(h));
    // One byte short of a header gives no value, not a partly filled one.
    EXPECT_EQ(THeader::FromBytes(TByteView(b).first(121)), std::nullopt);
    EXPECT_EQ(THeader::FromBytes({}), std::nullopt);
}

TEST(THeader, ConcatenationPutsOperandsInOrder) {
    const THeader h = FilledHeader();
    const TBytes rec = {1, 2, 3};
    TBytes expect = h.ToBytes();
    expect.insert(expect.end(), rec.begin(), rec.end());
    EXPECT_EQ(h + TByteView(rec), expect);
    TBytes mirrored = rec;
    const TBytes hb = h.ToBytes();
    mirrored.insert(mirrored.end(), hb.begin(), hb.end());
    // The view stands on the left here, so this takes a separate operator from the one above.
    EXPECT_EQ(TByteView(rec) + h, mirrored);
}

TEST(THeader, TextForms) {
    THeader h;
    h.IDBlock = 7;
    h.TypeBlock = TTypesChain::Tokens;
    // The largest unsigned value; printed as signed it would read -1.
    h.WitnessID = 18446744073709551615ull;
    // One day plus 1 h 1 min 1 s, hence 01:01:01 on 2 January.
    h.UnixTime = 86400 + 3661;
    h.CurrentHash.data[31] = 0xAB;
    EXPECT_EQ(h.ToString(), "IDBlock: 7 TypeBlock: 2 VersionData: 0 WitnessID: 18446744073709551615 UnixTime: "
                            "1970.01.02 01:01:01 CurrentHash: " +
                                h.CurrentHash.ToHexStr());
    EXPECT_EQ(h.LogText(), "Header: IDBlock :7, TypeBlock:2, VersionData: 0, CurrentHash:" +
                               h.CurrentHash.ToString() + ", UnixTime: 02.01.1970 01:01:01, WitnessID: "
                               "18446744073709551615, Sign:" + h.Sign.ToString());
    // The two hash texts must differ, or the checks above could not tell which one each form uses.
    EXPECT_NE(h.CurrentHash.ToString(), h.CurrentHash.ToHexStr());
}

TEST(THeader, TimeTexts) {
    struct Case {
        // Negative times count back from 1970, so -1 is the last second of 1969. The last
        // printable second ends year 9999.
        int64_t unixTime;
        const char* utc;
    } cases[] = {
        {0, "1970.01.01 00:00:00"},
        {-1, "1969.12.31 23:59:59"},
        {253402300799, "9999.12.31 23:59:59"},
        {253402300800, ""},                     // no calendar date
        {INT64_MIN, ""},
    };
    for (const auto& c : cases) {
        THeader h;
        h.UnixTime = c.unixTime;
        EXPECT_EQ(h.UnixTimeToStr(), c.utc) << c.unixTime;
    }
    THeader far;
    far.UnixTime = INT64_MAX;
    const std::string log = far.LogText();
    // The log text ends at this 12-character label when the time has no date, so WitnessID and
    // Sign do not appear.
    EXPECT_EQ(log.substr(log.size() - 12), ", UnixTime: ");
    EXPECT_EQ(FormatUnixTime(0), "1970.01.01 00:00:00");
    // Read as signed this would be -1, which the table above prints as a 1969 date.
    EXPECT_EQ(FormatUnixTime(UINT64_MAX), "");
}

TEST(ChainTypes, BlockSizeByType) {
    struct Case {
        uint8_t kind, version;
        // Sizes include the 122-byte header; -1 marks a pair of type and version without a size.
        // Type 9 changes size with its version.
        int64_t size;
    } cases[] = {
        {0, 0, 223},  {0, 1, 223},  {0, 2, -1},  {1, 0, 314},  {1, 1, -1},   {2, 0, 256},  {3, 0, 226},
        {3, 1, 226},  {3, 2, -1},   {4, 0, 562}, {5, 0, 219},  {6, 0, 234},  {7, 0, -1},   {8, 0, 194},
        {9, 0, 162},  {9, 1, 138},  {9, 2, 146}, {9, 3, 162},  {9, 4, -1},   {10, 0, 234}, {11, 0, 302},
        {12, 0, 210}, {12, 1, -1},  {13, 0, -1}, {255, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlockSizeByType(static_cast<TTypesChain>(c.kind), c.version), c.size)
            << int(c.kind) << "/" << int(c.version);
}

TEST(ChainTypes, KindNames) {
    EXPECT_EQ(TypesChainToStr(TTypesChain::Main), "Main");
    EXPECT_EQ(TypesChainToStr(TTypesChain::VotingResults), "VotingResults");
    EXPECT_EQ(TypesChainToStr(TTypesChain::Mined), "Mined");
    // A value without a name comes back as its decimal number.
    EXPECT_EQ(TypesChainToStr(static_cast<TTypesChain>(13)), "13");
}

TEST(TIndexData, FourteenBytes) {
    const TIndexData r{226, TTypesChain::Transfers, 1, -2};
    // Little-endian without padding: 8 bytes for 226, one each for type and version, then -2 in 4
    // bytes.
    EXPECT_EQ(ToBytesOf(r), (TBytes{226, 0, 0, 0, 0, 0, 0, 0, 3, 1, 0xFE, 0xFF, 0xFF, 0xFF}));
    TIndexData back;
    EXPECT_TRUE(FromBytesExact(ToBytesOf(r), back));
    EXPECT_EQ(back, r);
}
