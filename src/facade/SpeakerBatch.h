// The blocks an initial speaker's approval writes, in every chain it touches,
// as one unit: a chain block and the main block naming it count both or
// neither. The other chains' batches go on the disk first and the main
// chain's last, then all of them count; when any sync fails, all of them are
// cut off again (also those already synced), so a sender is never told
// refused for a block that stays. A crash between the syncs can leave a chain
// block that no main block names; the speaker's next approval names it.
#pragma once

#include <vector>

class TBaseChain;

class TSpeakerBatch {
public:
    explicit TSpeakerBatch(TBaseChain& AMain) : FMain(AMain) {}
    // Drops whatever was not committed.
    ~TSpeakerBatch();
    TSpeakerBatch(const TSpeakerBatch&) = delete;
    TSpeakerBatch& operator=(const TSpeakerBatch&) = delete;

    // Names a chain (not the main chain) whose open batch belongs to this one.
    void Touch(TBaseChain& AChain);
    // Puts every batch on the disk and makes it count; false when one could
    // not be put on the disk, every batch then dropped.
    bool Commit();
    // Drops every batch.
    void Drop();
    // Whether Drop was called since the last time this was asked.
    bool TakeDropped() {
        const bool was = FDropped;
        FDropped = false;
        return was;
    }

private:
    TBaseChain& FMain;
    std::vector<TBaseChain*> FChains;  // in the order first touched
    bool FDropped = false;
};
