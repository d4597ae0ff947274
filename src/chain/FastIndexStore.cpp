/*
 * Stores fixed-size index records as block images in a chain file, each behind a header that names
 * the index version. Reads check that header and strip it, while appends and rewrites put it in
 * front. ChainFile owns the open file, and FRewriteFile is a second, typed pointer to the same
 * object, set only for rewritable stores.
 */
#include "chain/FastIndexStore.h"

#include <filesystem>
#include <stdexcept>

#include "AppCore/Paths.h"
#include "chain/ChainTypes.h"

TFastIndexStore::TFastIndexStore(const std::string& AName, const std::string& AFolder, uint8_t version,
                                 size_t recordSize, bool rewritable)
    : FPath((std::filesystem::path(AFolder) / AName).string()),
      FVersion(version),
      FRecordSize(recordSize),
      FRewritable(rewritable) {
    std::error_code ec;
    std::filesystem::create_directories(AFolder, ec);
    Open();
}

TFastIndexStore::~TFastIndexStore() {
    // ChainFile is null here when Reset released the old file and Open then threw.
    if (ChainFile) ChainFile->DropPending();
}

std::string TFastIndexStore::DefaultFolder() {
    const std::shared_ptr<IBasePaths> paths = Paths.load();
    if (!paths) throw std::runtime_error("the data folders of the network are not set");
    const std::string folder = paths->GetPathFastIndex();
    if (folder.empty()) throw std::runtime_error("there is no fast-index folder");
    return folder;
}

THeader TFastIndexStore::ImageHeader() const {
    THeader h;
    h.TypeBlock = TTypesChain::FastIndex;
    h.VersionData = FVersion;
    return h;
}

void TFastIndexStore::Open() {
    const TBytes genesis = Image(TBytes(FRecordSize, 0));
    if (FRewritable) {
        auto file = std::make_unique<TFastIndexFile>(FPath, genesis);
        FRewriteFile = file.get();
        ChainFile = std::move(file);
    } else {
        ChainFile = std::make_unique<TChainFile>(FPath, genesis);
    }
}

bool TFastIndexStore::ReadRecord(uint64_t pos, TBytes& record) {
    record.clear();
    if (pos > static_cast<uint64_t>(INT32_MAX)) return false;
    TBytes image;
    if (!ChainFile->TryRead(static_cast<int64_t>(pos), image)) return false;
    const auto h = THeader::FromBytes(image);
    // The version check matters because sizes can coincide: account and service records are both
    // 40 bytes, but carry versions 0 and 3.
    if (!h || image.size() != THeader::Size + FRecordSize || h->TypeBlock != TTypesChain::FastIndex ||
        h->VersionData != FVersion)
        return false;
    record.assign(image.begin() + THeader::Size, image.end());
    return true;
}

bool TFastIndexStore::Append(TByteView record) {
    const THeader h = ImageHeader();
    return ChainFile->TryWrite(h + record, h);
}

bool TFastIndexStore::Rewrite(uint64_t pos, TByteView record) {
    if (!FRewriteFile || pos > static_cast<uint64_t>(INT32_MAX)) return false;
    return FRewriteFile->Rewrite(static_cast<int64_t>(pos), Image(record));
}

bool TFastIndexStore::RewriteRun(uint64_t first, TByteView records) {
    const size_t count = FRecordSize == 0 ? 0 : records.size() / FRecordSize;
    // Only whole records are accepted: with 24-byte records, 72 bytes make a run of 3, while 80
    // bytes are refused. The range test subtracts from the limit, so it cannot overflow.
    if (!FRewriteFile || count * FRecordSize != records.size() || first > static_cast<uint64_t>(INT32_MAX) ||
        count > static_cast<uint64_t>(INT32_MAX) - first)
        return false;
    const THeader h = ImageHeader();
    ByteWriter w(count * (THeader::Size + FRecordSize));
    for (size_t k = 0; k < count; ++k) {
        w.Put(h);
        w.PutBytes(records.subspan(k * FRecordSize, FRecordSize));
    }
    return FRewriteFile->Rewrite(static_cast<int64_t>(first), count, w.Bytes());
}

void TFastIndexStore::Reset() {
    // This points into the object ChainFile owns, so it is cleared before that object is
    // destroyed; Open sets it again for a rewritable store.
    FRewriteFile = nullptr;
    ChainFile->DropPending();
    ChainFile.reset();
    std::error_code ec;
    std::filesystem::remove(FPath + "Index", ec);
    std::filesystem::remove(FPath, ec);
    Open();
}
