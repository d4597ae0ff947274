/*
 * Builds, signs, writes, reads and checks the frame around a consensus message. A sender calls
 * SetPacket, then SignPacket if the frame needs a signature, then ToBytes; SetPacket clears the
 * frame, so an IDIter or signature set before it is lost. FromBytes proves only the structure and
 * the checksum. The signature and the age are separate questions, answered by CheckSignPacket or
 * CheckSignRequired and by Timeout.
 */
#include "consensus/NetPacket.h"

#include <algorithm>
#include <stdexcept>

#include "AppCore/CryptoCore/Sha256.h"
#include "AppCore/Types.h"
#include "consensus/ValueHelpers.h"

namespace {

[[noreturn]] void Fail(const std::string& reason) { throw std::runtime_error("TBytes to TNetPacket ERROR: " + reason); }

// Fails the frame unless n more bytes lie inside the input.
void Need(const ByteReader& r, uint64_t n, size_t len) {
    // Comparing with the bytes that remain, instead of adding n to the position first, keeps a
    // huge declared length from wrapping past the test.
    if (n > r.Remaining())
        Fail("ERROR: Bad packet (TNetPacket). pos > len, len: " + std::to_string(len) +
             " pos: " + std::to_string(static_cast<uint64_t>(r.Position()) + n));
}

}  // namespace

void TNetPacket::Clear() {
    // The assignment would reset DataSize to 0, so it is carried across. Equality compares
    // DataSize, so a cleared frame that had carried 5 bytes does not read as empty.
    const uint32_t keep = DataSize;
    *this = TNetPacket{};
    DataSize = keep;
}

void TNetPacket::SetPacket(uint16_t APacketType, TByteView AData) {
    Clear();
    PacketType = APacketType;
    TimeCreate = TUnixTime::Now();
    Data.assign(AData.begin(), AData.end());
    DataSize = static_cast<uint32_t>(Data.size());
    CheckSumm.SetCheckSumm(Data);
    // Size leaves out its own four bytes: 10 payload bytes and a signature Size of 0 give Len 42
    // and Size 38.
    Size = Len() - 4;
}

// Signing and checking both take their input from here, so the two sides hash the same bytes in
// the same order. Changing TimeCreate or Data after signing makes the signature fail.
TBytes TNetPacket::SignedContent() const {
    Sha256Stream sha;
    const TBytes time = TimeCreate.ToBytes();
    sha.Update(time);
    sha.Update(Data);
    const TDigest digest = sha.Final();
    ByteWriter w(1 + digest.size());
    // The length byte 32 goes before the 32 digest bytes, which makes the 33 bytes that are
    // signed.
    w.Put(static_cast<uint8_t>(digest.size()));
    w.Put(digest);
    return w.Take();
}

void TNetPacket::SignPacket(uint64_t AIDPrK, const TPrivKey& APrK) {
    Sign.Clear();
    try {
        Sign.SetSign(SignedContent(), AIDPrK, APrK);
    } catch (const std::exception& e) {
        // Drops whatever SetSign had stored before it raised, so that Size and the signature block
        // again describe an unsigned frame.
        Sign.Clear();
        Size = Len() - 4;
        throw std::runtime_error(std::string("TNetPacket.SignPacket ERROR: ") + e.what());
    }
    // The signature's length is known only now; the Size from SetPacket did not count it.
    Size = Len() - 4;
}

bool TNetPacket::CheckSignPacket(const TPubKey2& APbK) const {
    if (Sign.IsEmpty()) return true;
    return Sign.CheckSign(SignedContent(), APbK);
}

bool TNetPacket::CheckSignRequired(const TPubKey2& APbK) const {
    // Both emptiness tests run before CheckSign, which accepts an empty signature under an empty
    // key; here that pair must fail.
    return !Sign.IsEmpty() && !APbK.IsEmpty() && Sign.CheckSign(SignedContent(), APbK);
}

bool TNetPacket::Timeout() const {
    // A difference of exactly 300 seconds is still in time; 301 is stale.
    return SecondsBetweenUnix(TUnixTime::Now(), TimeCreate) > static_cast<int64_t>(TimeoutSeconds);
}

TBytes TNetPacket::ToBytes() {
    // Both lengths are refreshed before writing because they precede the payload in the byte form.
    // The checksum is not, so Data changed after SetPacket produces a frame that FromBytes
    // refuses.
    DataSize = static_cast<uint32_t>(Data.size());
    Size = Len() - 4;
    return WriteFields(*this, static_cast<size_t>(Len()));
}

TNetPacket TNetPacket::FromBytes(TByteView AData) {
    TNetPacket p;
    const size_t len = AData.size();
    if (len < static_cast<size_t>(MinLen)) return p;
    ByteReader r(AData);
    // The 28 bytes of the fixed fields lie inside any input of 32 bytes.
    r(p.Size);
    // Size serves only for this test. The field positions below come from DataSize and the
    // signature's own length.
    if (static_cast<int64_t>(p.Size) > static_cast<int64_t>(len))
        Fail("PacketSize > Length(AData). Packet size: " + std::to_string(p.Size));
    r(p.Version);
    if (p.Version != VERSION_PACKET)
        Fail("ERROR: Bad packet (TNetPacket). Version <> VERSION_PACKET, Version: " + std::to_string(p.Version) +
             " VERSION_PACKET: " + std::to_string(VERSION_PACKET));
    r(p.IDIter, p.PacketType, p.TimeCreate, p.DataSize);
    // With 40 bytes of input, 12 remain after the fixed fields, so a DataSize of 13 fails with pos
    // 41.
    Need(r, p.DataSize, len);
    p.Data = r.ReadBytes(p.DataSize);
    Need(r, 2, len);
    r(p.CheckSumm);
    TCheckSumm computed;
    computed.SetCheckSumm(p.Data);
    if (computed != p.CheckSumm) Fail("Bad CheckSumm or bad packet. Packet size: " + std::to_string(p.Size));
    Need(r, 2, len);
    // The block's start is kept because TSign::FromBytes is given the block with its two length
    // bytes, which the next read steps over.
    const size_t signAt = r.Position();
    const uint16_t signSize = r.Read<uint16_t>();
    Need(r, signSize, len);
    bool malformed = false;
    p.Sign = TSign::FromBytes(AData.subspan(signAt, 2 + size_t{signSize}), malformed);
    if (malformed) Fail("ERROR: Bad packet (TNetPacket). Sign size: " + std::to_string(signSize));
    return p;
}

bool operator==(const TNetPacket& a, const TNetPacket& b) {
    if (a.Size != b.Size || a.Version != b.Version || a.PacketType != b.PacketType || a.TimeCreate != b.TimeCreate ||
        a.DataSize != b.DataSize || a.CheckSumm != b.CheckSumm || a.Sign != b.Sign)
        return false;
    // The first DataSize bytes; a payload shorter than that compares whole.
    const size_t n = a.DataSize;
    // Reached when DataSize is larger than the payload, as after Clear; comparing n bytes would
    // then run past the end.
    if (a.Data.size() < n || b.Data.size() < n) return a.Data == b.Data;
    return std::equal(a.Data.begin(), a.Data.begin() + static_cast<std::ptrdiff_t>(n), b.Data.begin());
}

// This covers fewer types than PacketCatalogue: type 2 has a name there but gives "2" here.
std::string PacketTypeName(uint16_t APacketType) {
    switch (APacketType) {
        case 0: return "tpNope";
        case 1: return "tpNodeConnect";
        case 3: return "tpNodeEnable";
        case 4: return "tpGetNodeEnable";
        case 7: return "tpGetNodeInfo";
        case 8: return "tpNodeInfo";
        case 9: return "tpNodeInfoID";
        case 10: return "tpGetOratorInfo";
        case 11: return "tpOratorInfo";
        case 20: return "tpGetIDIteration";
        case 21: return "tpIDIteration";
        case 22: return "tpGetIterationInfo";
        case 23: return "tpIterationInfo";
        case 24: return "tpNextIteration";
        case 40: return "tpGetValList";
        case 41: return "tpValList";
        case 42: return "tpGetEnableValList";
        case 43: return "tpEnableValList";
        case 51: return "tpGetTransaction";
        case 52: return "tpTransaction";
        case 53: return "tpGetBlock";
        case 54: return "tpBlock";
        case 90: return "tpBadValidator";
        case 100: return "tpPing";
        case 150: return "tpGetDefaultOratorInfo";
        case 151: return "tpDefaultOratorInfo";
        case 222: return "tpMessage";
        default: return std::to_string(APacketType);
    }
}

std::string TNetPacket::PacketTypeToStr() const { return PacketTypeName(PacketType); }

std::string TNetPacket::ToString() const {
    return "{Packet: {PacketSize: " + std::to_string(Size) + ";" + "Version: " + std::to_string(Version) + ";" +
           "IDIter: " + UInt64ToStr(IDIter) + ";" + "PacketType: " + PacketTypeToStr() + ";" +
           "CreateDate: " + TimeCreate.ToString() + ";" + "Data: " + "0x" + BytesToHex(Data) + ";" +
           "CheckSumm: " + CheckSumm.ToString() + ";" + "Sign: " + Sign.ToString() + "}}";
}
